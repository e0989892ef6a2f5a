#pragma once
// The hand-tracker calls of the live view (our own API in place of the outside hand
// tracker): create a handle, track hands in a frame, destroy the handle.
//
//   ht_handle_t handle = nullptr;
//   int rc = ht_mobile_tracker_hand_create("models", 0, &handle);   // 0 on success
//   Orvix::HandRecord* hands = nullptr; int count = 0;
//   rc = ht_mobile_tracker_hand_track(handle, rgba, HT_PIX_FMT_RGBA8888, w, h, w * 4, 0,
//                                     &hands, &count);
//   ht_mobile_tracker_frame_shown(handle);   // after the frame is drawn (optional)
//   ht_mobile_tracker_hand_destroy(handle);
//
// create: modelPath is the folder that holds palm_detection_lite.onnx and
//   hand_landmark_lite.onnx (scripts/fetch puts them in models/); config must be 0. A
//   missing network is logged with its file name and gives HT_E_MODEL; the handle stays
//   null.
// track: pixelFormat HT_PIX_FMT_RGBA8888 (6) only, orientation 0 only, stride at least
//   width x 4. On success *results points at count records (HandTracker.h says what they
//   hold; at most 2 hands) owned by the handle and valid until its next track or destroy.
//   On any error the result is the error code, *count is 0 and *results null.
// frame_shown: the frame of the last track has been drawn. Once a host calls it, palm
//   searches wait for it, so they run between frames (HandTracker.h).
// destroy: frees the handle (null is accepted; an unknown or destroyed handle gives
//   HT_E_HANDLE, as does tracking with one).
// A handle serves one thread at a time.
#include <cstdint>

#include "engine/HandRecord.h"

using ht_handle_t = void*;

enum : int {
    HT_OK = 0,
    HT_E_INVALID_ARGUMENT = -1,
    HT_E_MODEL = -2,
    HT_E_PIXEL_FORMAT = -3,
    HT_E_HANDLE = -4,
};

constexpr int HT_PIX_FMT_RGBA8888 = 6;

int ht_mobile_tracker_hand_create(const char* modelPath, unsigned int config, ht_handle_t* handle);
int ht_mobile_tracker_hand_track(ht_handle_t handle, const uint8_t* image, int pixelFormat, int width, int height,
                                 int stride, int orientation, Orvix::HandRecord** results, int* count);
int ht_mobile_tracker_frame_shown(ht_handle_t handle);
int ht_mobile_tracker_hand_destroy(ht_handle_t handle);
