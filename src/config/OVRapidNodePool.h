#pragma once
// The memory pool of one json object tree: nodes, their containers and their texts are
// carved out of 64 KiB blocks and freed all at once by Release (or the destructor).
// Deallocating a single allocation does nothing. Not thread-safe: one document, one
// thread.
#include <cstddef>
#include <memory_resource>
#include <vector>

namespace Orvix {

class OVRapidNodePool : public std::pmr::memory_resource {
public:
    static constexpr size_t kBlockBytes = 64 * 1024;

    OVRapidNodePool() = default;
    ~OVRapidNodePool() override;
    OVRapidNodePool(const OVRapidNodePool&) = delete;
    OVRapidNodePool& operator=(const OVRapidNodePool&) = delete;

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
