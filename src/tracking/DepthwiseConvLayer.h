#pragma once
// A depthwise convolution layer for OpenCV DNN, for kernels larger than 3 x 3.
//
// OpenCV 4.6 runs 3 x 3 depthwise convolutions on a vectorised path and larger ones on a
// generic path that costs about ten times as much. scripts/convert_tflite.py writes the
// larger depthwise convolutions of the tuned networks as the node "OrvixDepthwiseConv"
// (attributes ov_kernel [kh, kw], ov_stride [sh, sw], ov_pads [top, left, bottom, right];
// inputs x [N, C, H, W], weights [C, 1, kh, kw], bias [C]); this layer runs them in one
// pass per plane with the padding applied in cache.
namespace Orvix {

// The ONNX node type the layer is registered under.
extern const char* const kDepthwiseConvLayerType;

// Registers the layer with OpenCV's layer factory (once; safe from any thread).
void RegisterDepthwiseConvLayer();

}  // namespace Orvix
