#pragma once
// The frame view every player hands out, always held by std::shared_ptr.
//
// The view does not own its pixels: they belong to the player and stay valid until the
// player is closed (whole and threaded sequences) or until the player's next frame
// request, Reset or close (cached sequences). Holders must drop the view by then.
#include <memory>

#include "movie/OVAVFrame.h"

namespace Orvix {

struct OVBufferFrame : OVAVFrame {
    // A view of RGBA pixels of the given size, format 0.
    static std::shared_ptr<OVBufferFrame> MakeRGBA(uint8_t* pixels, int32_t width, int32_t height) {
        auto frame = std::make_shared<OVBufferFrame>();
        frame->data[0] = pixels;
        frame->width = width;
        frame->height = height;
        frame->format = 0;
        return frame;
    }
};

}  // namespace Orvix
