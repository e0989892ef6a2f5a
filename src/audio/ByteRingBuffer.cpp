/*
 * Moves bytes through a circular array: Write advances one index, Read the other, and Recount
 * derives the used and free counts from both. Neither call waits; each handles what fits or is
 * there and returns that number, possibly 0.
 */
#include "audio/ByteRingBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace SOLVANE {

std::unique_ptr<ByteRingBuffer> ByteRingBuffer::Create(int size) {
    if (size < 0) return nullptr;
    std::unique_ptr<ByteRingBuffer> ring(new (std::nothrow) ByteRingBuffer());
    if (!ring) return nullptr;
    ring->mCapacity = size == 0 ? 4097 : size + 1;
    try {
        ring->mStorage.resize(static_cast<size_t>(ring->mCapacity));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ring->mFree = ring->mCapacity - 1;
    return ring;
}

void ByteRingBuffer::Recount() {
    // Equal indices mean empty. A completely full ring would look the same, which is why one byte
    // stays unused.
    if (mReadIndex == mWriteIndex) {
        mUsed = 0;
    } else {
        mUsed = mWriteIndex - mReadIndex;
        // With capacity 9, read index 7 and write index 2, the difference -5 becomes 4 used,
        // leaving 4 free.
        if (mUsed < 0) mUsed += mCapacity;
    }
    mFree = mCapacity - mUsed - 1;
}

int ByteRingBuffer::Write(const uint8_t* source, int count) {
    if (!source || count <= 0) return 0;
    const int total = std::min(mFree, count);
    int done = 0;
    while (done < total) {
        // Stops at the end of the storage: 5 bytes at index 7 of 9 go in as 2, then 3 from index
        // 0.
        const int chunk = std::min(total - done, mCapacity - mWriteIndex);
        std::memcpy(mStorage.data() + mWriteIndex, source + done, static_cast<size_t>(chunk));
        mWriteIndex = (mWriteIndex + chunk) % mCapacity;
        done += chunk;
    }
    Recount();
    return total;
}

int ByteRingBuffer::Read(uint8_t* destination, int count) {
    if (!destination || count <= 0) return 0;
    const int total = std::min(mUsed, count);
    int done = 0;
    while (done < total) {
        const int chunk = std::min(total - done, mCapacity - mReadIndex);
        std::memcpy(destination + done, mStorage.data() + mReadIndex, static_cast<size_t>(chunk));
        mReadIndex = (mReadIndex + chunk) % mCapacity;
        done += chunk;
    }
    Recount();
    return total;
}

}  // namespace SOLVANE
