#pragma once
// A byte queue of fixed capacity between one decoder thread and the mixer. One byte of
// the capacity always stays empty, so Create(size) holds `size` usable bytes (4096 for
// size 0). Not synchronised: its users lock around it.
#include <cstdint>
#include <memory>
#include <vector>

namespace SOLVANE {

class ByteRingBuffer {
public:
    // Null when the storage cannot be allocated or size is negative.
    static std::unique_ptr<ByteRingBuffer> Create(int size);

    // Copies min(free, count) bytes in; null source or count <= 0 write nothing.
    int Write(const uint8_t* source, int count);
    // Copies min(used, count) bytes out.
    int Read(uint8_t* destination, int count);

    int Capacity() const { return mCapacity; }
    int FreeBytes() const { return mFree; }
    int UsedBytes() const { return mUsed; }

private:
    ByteRingBuffer() = default;
    void Recount();

    std::vector<uint8_t> mStorage;
    int mCapacity = 0;
    int mFree = 0;
    int mUsed = 0;
    int mReadIndex = 0;
    int mWriteIndex = 0;
};

}  // namespace SOLVANE
