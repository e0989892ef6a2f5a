#pragma once
// JPEG snapshots of a rendered frame through libjpeg-turbo (quality 100, baseline).
//
// The RGBA rows are written in buffer order: row 0 becomes the top row of the JPEG.
// Read-backs of our passes already hold the picture's top row first (see
// render/GLUtils.h), so they are written unflipped. Alpha is dropped.
#include <cstdint>

namespace Orvix {

// 0 on success; -1 (logged, no file left behind) when the data or size is refused
// (null data, sizes outside 1..65500), the file cannot be created or written, or the
// encoder fails. The process always goes on.
int saveGLToJPEG(const char* path, const uint8_t* rgba, int width, int height);

}  // namespace Orvix
