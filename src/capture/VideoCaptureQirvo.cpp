/*
 * Forwards the frame source calls to one decoder, which is created with the adapter and kept for
 * its whole life, so no method checks for null. Results and frame pointers pass through unchanged.
 */
#include "capture/VideoCaptureQirvo.h"

namespace Orvix {

VideoCaptureQirvo::VideoCaptureQirvo() : mDecoder(std::make_shared<CVideoDecoder>()) {}

VideoCaptureQirvo::~VideoCaptureQirvo() { mDecoder->Close(); }

// Success is 0 here, while the camera source returns 1.
int VideoCaptureQirvo::Open(const char* path) { return mDecoder->Open(path); }

int VideoCaptureQirvo::Restart() { return mDecoder->Rewind(); }

int VideoCaptureQirvo::GetWidth() { return mDecoder->OutputWidth(); }

int VideoCaptureQirvo::GetHeight() { return mDecoder->OutputHeight(); }

const uint8_t* VideoCaptureQirvo::ReadFrame() { return mDecoder->ReadFrame(); }

bool VideoCaptureQirvo::TakeFrame(std::vector<uint8_t>* buffer) { return mDecoder->TakeFrame(buffer); }

float VideoCaptureQirvo::GetFrameInterval() { return mDecoder->FrameInterval(); }

double VideoCaptureQirvo::GetFrameTime() { return mDecoder->FrameTime(); }

int VideoCaptureQirvo::Close() { return mDecoder->Close(); }

}  // namespace Orvix
