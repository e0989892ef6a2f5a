#pragma once
// DynamicPartPathInfo: one frame sequence of a dynamic part (a path, its decoder
// parameters, a decoder lent by the movie pool and a play position).
//
// The sequence is move-only: the decoder it holds is given back to the pool exactly once
// (by Open, by the destructor or by CopyConfigFrom). CopyConfigFrom takes another
// sequence's path, parameters, loop flag and frame count without its decoder.
// Frame index i shows frame i of the sequence; a once sequence has nothing to show from
// i = frame count on, a loop sequence wraps its index.
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Orvix {

class DynamicPartStruct;
class MVideoDecoder;

class DynamicPartPathInfo {
public:
    DynamicPartPathInfo() = default;
    virtual ~DynamicPartPathInfo();
    DynamicPartPathInfo(const DynamicPartPathInfo&) = delete;
    DynamicPartPathInfo& operator=(const DynamicPartPathInfo&) = delete;
    DynamicPartPathInfo(DynamicPartPathInfo&& other) noexcept;
    DynamicPartPathInfo& operator=(DynamicPartPathInfo&& other) noexcept;

    // Path, info, loop flag and frame count of other; the decoder held is given back and
    // the position rewound (frame index 0, nothing decoded).
    void CopyConfigFrom(const DynamicPartPathInfo& other);

    // Stores owner and loop flag; with a path, opens a decoder through the movie pool
    // (video type and frame rate of the owner's part) and takes its frame count.
    virtual void Open(DynamicPartStruct* owner, bool loop);
    // Writes frame `frame index` into the owner's texture; false when there is nothing to
    // show (no decoder, no frames, index outside 0..frame count - 1).
    virtual bool DecodeFrame();
    virtual const std::string& GetPath() const { return mPath; }
    virtual void Advance(int64_t frames);
    virtual void Reset();

    void SetPath(const std::string& path) { mPath = path; }
    void SetInfo(const std::vector<int32_t>& info) { mInfo = info; }
    const std::vector<int32_t>& Info() const { return mInfo; }
    MVideoDecoder* Decoder() const { return mDecoder; }
    int32_t FrameIndex() const { return mFrameIndex; }
    int32_t LastDecoded() const { return mLastDecoded; }
    int64_t FrameCount() const { return mFrameCount; }
    bool Loop() const { return mLoop; }

private:
    void ReleaseDecoder();

    DynamicPartStruct* mOwner = nullptr;
    std::string mPath;
    std::vector<int32_t> mInfo;
    MVideoDecoder* mDecoder = nullptr;  // lent by the movie pool
    int32_t mFrameIndex = 0;
    int32_t mLastDecoded = -1;
    int64_t mFrameCount = 0;
    bool mLoop = false;
};

}  // namespace Orvix
