#pragma once
// Hand results of the live view: the outline of a hand drawn into the frame pixels, the
// hand type of a gesture word and the log text of the known gestures. No GL.
#include <cstdint>

namespace Orvix {

// Sets the red byte of a 3-pixel band along the inside of the rectangle (left, top,
// right, bottom inclusive) in RGBA rows of stride bytes. The rectangle is clamped to the
// frame; band pixels outside the frame are skipped, so nothing outside is written.
void DrawHandRect(uint8_t* pixels, int left, int top, int right, int bottom, int width, int height,
                  int stride);

// The smallest i in 1..15 whose bit (1 << (i + 8)) is set in the gesture word, or -1.
int HandTypeOfGesture(uint32_t gesture);

// The log text of a gesture word that names exactly one known gesture, else null.
const char* GestureLogText(uint32_t gesture);

}  // namespace Orvix
