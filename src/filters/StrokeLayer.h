#pragma once
// StrokeLayer: what the stroke pass reads of one outline layer of the stroke part. The
// part's per-layer configuration (CStrokeConfig1) carries these three fields and hands
// the pass an array of pointers to them.
#include <GL/glew.h>

namespace Orvix {

struct StrokeLayer {
    // The person mask swollen by the layer's width this frame (its swell pass output).
    GLuint swellTexture = 0;
    // The layer's image or video frame; 0 when the layer is a plain colour.
    GLuint materialTexture = 0;
    // Red, green, blue, alpha in 0..1, used when there is no material.
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Orvix
