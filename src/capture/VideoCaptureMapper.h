#pragma once
// VideoCaptureMapper: the frame source of the live view, a video file or the camera.
// ReadFrame gives RGBA rows of GetWidth() x 4 bytes, valid until the next ReadFrame, or null
// (the end of a file: the caller calls Restart and reads again, so files loop).
#include <cstdint>
#include <vector>

namespace Orvix {

class VideoCaptureMapper {
public:
    virtual ~VideoCaptureMapper() = default;
    virtual int Open(const char* path) = 0;
    virtual int Restart() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual const uint8_t* ReadFrame() = 0;
    // Hands the last ReadFrame's pixels over without a copy: *buffer receives them (the
    // pointer ReadFrame gave now lives in *buffer) and the source keeps *buffer's old vector
    // for its next frame. False (nothing exchanged) for a source that cannot.
    virtual bool TakeFrame(std::vector<uint8_t>* /*buffer*/) { return false; }
    virtual float GetFrameInterval() = 0;  // seconds
    virtual double GetFrameTime() = 0;     // seconds
    virtual int Close() = 0;
};

}  // namespace Orvix
