/*
 * Supplies the plain texture program with which the shared mesh filter draws triangles unaltered.
 */
#include "reshape/COVPreviewDrawTriangle.h"

#include "render/GLProgram.h"

namespace Orvix {

void COVPreviewDrawTriangle::Initialize() {
    Release();
    mProgram = TakeProgram(0);
}

bool COVPreviewDrawTriangle::IsReady() const {
    return mProgram != nullptr && mProgram->Program() != 0;
}

}  // namespace Orvix
