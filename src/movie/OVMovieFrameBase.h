#pragma once
// The interface of every frame-sequence and movie player.
//
// The caller opens a source with loadfile, then asks for frames by 0-based index and gets
// an RGBA view (OVBufferFrame) or an empty pointer when there is no frame. close releases
// everything and leaves the player ready for another loadfile. Players log their own
// failures; nothing is thrown.
#include <cstdint>
#include <memory>
#include <string>

#include "movie/OVBufferFrame.h"

namespace Orvix {

class OVMovieFrameBase {
public:
    OVMovieFrameBase() = default;
    virtual ~OVMovieFrameBase() = default;
    OVMovieFrameBase(const OVMovieFrameBase&) = delete;
    OVMovieFrameBase& operator=(const OVMovieFrameBase&) = delete;

    // Opens the source at path. The facade passes 5 and the type number in the two
    // integers; image-sequence players ignore both. True when the source was opened.
    virtual bool loadfile(const std::string& path, int32_t option, int32_t type) = 0;
    // Releases everything loaded; returns 0.
    virtual int close() = 0;
    virtual std::shared_ptr<OVBufferFrame> getFrameByFrameIndex(int32_t frameIndex) = 0;
    virtual void Reserved() {}
    // Number of frame indexes the source spans (0 when nothing is loaded).
    virtual int64_t GetFrameCount() = 0;
    // The stored frame last handed out, -1 before the first.
    virtual int64_t GetCurrentIndex() { return mCurrentIndex; }
    virtual int32_t GetWidth() { return 0; }
    virtual int32_t GetHeight() { return 0; }
    virtual float GetFrameRate() { return 0.0f; }
    virtual void Reset() {}

protected:
    int64_t mCurrentIndex = -1;
};

}  // namespace Orvix
