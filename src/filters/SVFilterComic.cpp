/*
 * Supplies a pooled shader with the source frame and four fixed images. Initialize takes the
 * program and loads the images into the material slots, and BindTexture later puts them on texture
 * units for the draw.
 */
#include "filters/SVFilterComic.h"

#include <string>

#include "filters/FilterResources.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFilterComic::Initialize() {
    mProgram = TakeProgram(96);
    for (int slot = 0; slot < 4; ++slot) {
        const std::string path = FilterResources::ResolveResourcePath(kImages[slot]);
        LoadMaterialFile(path.c_str(), slot);
    }
}

void SVFilterComic::BindTexture() {
    if (!mProgram) {
        OV_LOGE("Not initialized!");
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    mProgram->SetUniform1i("inputTexture", 0);
    static const char* const kSamplers[4] = {"ov_mask_0", "ov_mask_1", "ov_mask_2", "ov_mask_3"};
    for (int slot = 0; slot < 4; ++slot) {
        // Unit 0 holds the source, so each slot sits one unit higher: slot 3 is bound to unit 4,
        // and its sampler is set to 4.
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE1 + slot));
        glBindTexture(GL_TEXTURE_2D, mMaterials[static_cast<size_t>(slot)]);
        mProgram->SetUniform1i(kSamplers[slot], slot + 1);
    }
    glActiveTexture(GL_TEXTURE0);
    mProgram->SetUniform1f("alpha", 1.0f);
}

}  // namespace Orvix
