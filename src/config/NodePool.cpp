#include "config/NodePool.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace Orvix {
namespace {

// The blocks the pools of this thread released, kept for its next pools.
struct SpareBlocks {
    struct Entry {
        void* memory;
        size_t bytes;
    };
    std::vector<Entry> blocks;
    size_t bytes = 0;
    ~SpareBlocks();
};

// Set once the thread's spare list is gone (a pool released later frees its blocks).
thread_local bool tSparesGone = false;

SpareBlocks::~SpareBlocks() {
    for (const Entry& block : blocks) ::operator delete(block.memory);
    tSparesGone = true;
}

SpareBlocks* Spares() {
    static thread_local SpareBlocks spares;
    return tSparesGone ? nullptr : &spares;
}

}  // namespace

NodePool::~NodePool() { Release(); }

void NodePool::Release() {
    SpareBlocks* kept = Spares();
    for (const Block& block : mBlocks) {
        if (kept) {
            kept->blocks.push_back({block.memory, block.bytes});
            kept->bytes += block.bytes;
        } else {
            ::operator delete(block.memory);
        }
    }
    mBlocks.clear();
    mCursor = nullptr;
    mEnd = nullptr;
    if (!kept || kept->bytes <= kSpareBytes) return;
    SpareBlocks& spares = *kept;
    // Over the limit: the smallest blocks go back to the heap first (a large one would be
    // a fresh mapping again).
    std::sort(spares.blocks.begin(), spares.blocks.end(),
              [](const SpareBlocks::Entry& a, const SpareBlocks::Entry& b) { return a.bytes > b.bytes; });
    while (spares.bytes > kSpareBytes) {
        spares.bytes -= spares.blocks.back().bytes;
        ::operator delete(spares.blocks.back().memory);
        spares.blocks.pop_back();
    }
}

NodePool::Block NodePool::TakeBlock(size_t bytes) {
    mBlocks.reserve(mBlocks.size() + 1);
    if (SpareBlocks* spares = Spares()) {
        // The smallest spare block that is large enough.
        auto best = spares->blocks.end();
        for (auto it = spares->blocks.begin(); it != spares->blocks.end(); ++it)
            if (it->bytes >= bytes && (best == spares->blocks.end() || it->bytes < best->bytes)) best = it;
        if (best != spares->blocks.end()) {
            const Block block{best->memory, best->bytes};
            spares->bytes -= best->bytes;
            *best = spares->blocks.back();
            spares->blocks.pop_back();
            mBlocks.push_back(block);
            return block;
        }
    }
    const Block block{::operator new(bytes), bytes};
    mBlocks.push_back(block);
    return block;
}

void* NodePool::do_allocate(size_t bytes, size_t alignment) {
    if (bytes == 0) bytes = 1;
    const auto alignUp = [alignment](char* p) {
        const auto address = reinterpret_cast<uintptr_t>(p);
        return reinterpret_cast<char*>((address + alignment - 1) & ~(uintptr_t(alignment) - 1));
    };
    if (mCursor) {
        char* start = alignUp(mCursor);
        if (start <= mEnd && static_cast<size_t>(mEnd - start) >= bytes) {
            mCursor = start + bytes;
            return start;
        }
    }
    if (bytes + alignment > kBlockBytes / 4) {
        // Large requests get a block of their own; the current block stays in use.
        return alignUp(static_cast<char*>(TakeBlock(bytes + alignment).memory));
    }
    const Block block = TakeBlock(kBlockBytes);
    char* start = alignUp(static_cast<char*>(block.memory));
    mEnd = static_cast<char*>(block.memory) + block.bytes;
    mCursor = start + bytes;
    return start;
}

}  // namespace Orvix
