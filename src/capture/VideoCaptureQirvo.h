#pragma once
// VideoCaptureQirvo: the video-file frame source, a thin adapter over CVideoDecoder.
// Open: the decoder's code (0 ready, negative failure). Restart: rewinds to the first frame.
// ReadFrame: null at the end of the file. Width and height are the decoder's (upright) output.
#include <memory>

#include "capture/VideoCaptureMapper.h"
#include "media/CVideoDecoder.h"

namespace Orvix {

class VideoCaptureQirvo : public VideoCaptureMapper {
public:
    VideoCaptureQirvo();
    ~VideoCaptureQirvo() override;

    int Open(const char* path) override;
    int Restart() override;
    int GetWidth() override;
    int GetHeight() override;
    const uint8_t* ReadFrame() override;
    bool TakeFrame(std::vector<uint8_t>* buffer) override;
    float GetFrameInterval() override;
    double GetFrameTime() override;
    int Close() override;

private:
    std::shared_ptr<CVideoDecoder> mDecoder;
};

}  // namespace Orvix
