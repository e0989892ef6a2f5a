#pragma once
// The memory pool of one object tree (plist or json): nodes, their containers and texts are
// carved out of 64 KiB blocks and freed all at once by Release (or the destructor).
// Deallocating a single allocation does nothing. Not thread-safe: one document, one
// thread.
//
// Released blocks are kept for the next pool of the same thread (up to kSpareBytes in
// all, the smallest first given back to the heap), so loading one document after another
// takes no fresh memory from the system: with the C library's default heap a fresh large
// block is a new mapping whose pages are cleared again on every load. The spare blocks of
// a thread are freed when it ends.
#include <cstddef>
#include <memory_resource>
#include <vector>

namespace Orvix {

class NodePool : public std::pmr::memory_resource {
public:
    static constexpr size_t kBlockBytes = 64 * 1024;
    static constexpr size_t kSpareBytes = 64 * 1024 * 1024;

    NodePool() = default;
    ~NodePool() override;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    void Release();

private:
    struct Block {
        void* memory;
        size_t bytes;
    };
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    // A block of at least bytes, a spare one of this thread when there is one.
    Block TakeBlock(size_t bytes);

    std::vector<Block> mBlocks;
    char* mCursor = nullptr;
    char* mEnd = nullptr;
};

}  // namespace Orvix
