#pragma once
// The memory pool of one object tree (plist or json): nodes, their containers and texts are
// carved out of 64 KiB blocks and freed all at once by Release (or the destructor).
// Deallocating a single allocation does nothing. Not thread-safe: one document, one
// thread.
#include <cstddef>
#include <memory_resource>
#include <vector>

namespace Orvix {

class NodePool : public std::pmr::memory_resource {
public:
    static constexpr size_t kBlockBytes = 64 * 1024;

    NodePool() = default;
    ~NodePool() override;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    void Release();

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::vector<void*> mBlocks;
    char* mCursor = nullptr;
    char* mEnd = nullptr;
};

}  // namespace Orvix
