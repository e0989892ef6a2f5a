#include "config/NodePool.h"

#include <cstdint>
#include <new>

namespace Orvix {

NodePool::~NodePool() { Release(); }

void NodePool::Release() {
    for (void* block : mBlocks) ::operator delete(block);
    mBlocks.clear();
    mCursor = nullptr;
    mEnd = nullptr;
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
        mBlocks.reserve(mBlocks.size() + 1);
        void* block = ::operator new(bytes + alignment);
        mBlocks.push_back(block);
        return alignUp(static_cast<char*>(block));
    }
    mBlocks.reserve(mBlocks.size() + 1);
    char* block = static_cast<char*>(::operator new(kBlockBytes));
    mBlocks.push_back(block);
    mEnd = block + kBlockBytes;
    char* start = alignUp(block);
    mCursor = start + bytes;
    return start;
}

}  // namespace Orvix
