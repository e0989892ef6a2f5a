#pragma once
// SVFilterCenter: draws a picture centred and letterboxed into the target.
//
// Inputs:  source 0 the picture; the pass size (source 0's bound size) is the target size.
// Output:  the target cleared to opaque black, the picture of nWidth x nHeight scaled to
//          the target's width (or, when that is too tall, to its height) and centred.
// Program: pool type 0 ("OVFilter_Base"), taken at the first draw and kept.
// Errors:  a size <= 0, no source or no frame buffer: logged, 0 returned.
//
//   SVFilterCenter centre;
//   centre.BindSource(picture, targetWidth, targetHeight, 0);
//   centre.SetTargetFrameBuffer(fbo); centre.SetTargetTexture(texture);
//   centre.FilterCenterToFBO(720, 1280);   // a 720 x 1280 picture into the target
#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterCenter : public SVFilterBase {
public:
    GLuint FilterCenterToFBO(int nWidth, int nHeight);
};

}  // namespace Orvix
