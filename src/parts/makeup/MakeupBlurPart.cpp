#include "parts/makeup/MakeupBlurPart.h"

#include <algorithm>
#include <vector>

#include "config/OVPugiDict.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "filters/BackgroundLayer.h"
#include "filters/BlurMixCPU.h"
#include "filters/COVFilterGaussian.h"
#include "filters/MaskTiles.h"
#include "filters/SVFilterFabbyMaskMix.h"
#include "parts/makeup/MakeupKeyReader.h"
#include "render/GLUtils.h"
#include "segmentation/SegmentationState.h"

namespace Orvix {

struct MakeupBlurPart::ProcessorRoad {
    BlurMixCPU mix;
    std::vector<uint8_t> frame;
    std::vector<uint8_t> blurred;
    GLuint framebuffer = 0;
    ~ProcessorRoad() {
        if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    }
};

MakeupBlurPart::MakeupBlurPart() {
    mTypeCode = kPartTypeBlur;
    mOverwritesBack = true;  // the mix below covers the whole frame
}

MakeupBlurPart::~MakeupBlurPart() { ReleaseRuntime(); }

void MakeupBlurPart::ReleaseRuntime() {
    delete mGaussian;
    mGaussian = nullptr;
    delete mMaskMix;
    mMaskMix = nullptr;
    delete mLayer;
    mLayer = nullptr;
    delete mTiles;
    mTiles = nullptr;
    delete mProcessor;
    mProcessor = nullptr;
}

void MakeupBlurPart::ClearRuntimeHandles() {
    mGaussian = nullptr;
    mMaskMix = nullptr;
    mLayer = nullptr;
    mTiles = nullptr;
    mProcessor = nullptr;
}

std::unique_ptr<MakeupPart> MakeupBlurPart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupBlurPart(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupBlurPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    const MakeupKeyReader read(dict, "MakeupBlurPart");
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "Degree") {
            mDegree = read.Float("Degree", value) * 0.01f;
        } else if (key == "Level") {
            mLevel = read.Int("Level", value);
        }
    }
    return true;
}

void MakeupBlurPart::Prepare() {
    ReleaseRuntime();
    mGaussian = new COVFilterGaussian();
    mGaussian->Initialize();
    mMaskMix = new SVFilterFabbyMaskMix();
    mMaskMix->Initialize();
    mLayer = new BackgroundLayer();
    mTiles = new MaskTiles();
    mProcessor = new ProcessorRoad();
    mMixOnProcessor = IsSoftwareRenderer();
    mProcessorMixes = 0;
}

bool MakeupBlurPart::BlurSize(int width, int height, int level, int* blurWidth, int* blurHeight) {
    *blurWidth = 0;
    *blurHeight = 0;
    if (width <= 0 || height <= 0) return false;
    const int size = kSizeTable[std::clamp(level, 1, 10)];
    if (width <= height) {
        *blurWidth = static_cast<int>(static_cast<float>(width) / static_cast<float>(height) * size);
        *blurHeight = size;
    } else {
        *blurWidth = size;
        *blurHeight = static_cast<int>(static_cast<float>(height) / static_cast<float>(width) * size);
    }
    // A sliver of a frame still blurs at least one pixel wide.
    *blurWidth = std::max(*blurWidth, 1);
    *blurHeight = std::max(*blurHeight, 1);
    return true;
}

GLuint MakeupBlurPart::BlurSource(GLuint texture, int width, int height) {
    int bw = 0, bh = 0;
    if (!mGaussian || !BlurSize(width, height, mLevel, &bw, &bh)) return 0;
    mGaussian->BindSource(texture, bw, bh, 0);
    return mGaussian->FilterToFBO();
}

void MakeupBlurPart::UpdateFace(SuitFace* face) {
    if (!face) return;
    if (!IsVisible()) {
        const FaceMeshBuffers b = face->MeshBuffers();
        if (b.indexCount) *b.indexCount = 0;
        mQuad.indexCount = 0;
        return;
    }
    const float rect[4] = {0.0f, 0.0f, static_cast<float>(face->FrameWidth()),
                           static_cast<float>(face->FrameHeight())};
    BuildQuad(face, rect);
}

void MakeupBlurPart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    const SegmentationState* segmentation = SegmentationState::Installed();
    if (!segmentation || !segmentation->IsUsable()) return;
    if (!IsVisible() || !mMaskMix || !target) return;
    const GLuint source = target->FrontTexture();
    const int w = target->Width(), h = target->Height();
    if (source == 0 || w <= 0 || h <= 0) return;
    const GLuint blurred = BlurSource(source, w, h);
    if (blurred == 0) return;
    const GLuint mask = segmentation->UsableMask();
    glDisable(GL_BLEND);  // every pixel of the back is the frame or the mix alone
    if (LayBlurOver(target, blurred, mask, segmentation->MaskSerial(), segmentation->UsableMaskPixels())) return;
    mMaskMix->BindSource(source, w, h, 0);
    mMaskMix->BindSource(blurred, w, h, 1);
    mMaskMix->BindSource(mask, w, h, 2);
    mMaskMix->alpha = mDegree;
    mMaskMix->SetTargetFrameBuffer(target->FrameBuffer());
    mMaskMix->SetTargetTexture(target->BackTexture());
    if (mMaskMix->FilterToFBO() != 0) target->NoteBackOverwritten();
}

bool MakeupBlurPart::LayBlurOver(SuitRenderTarget* target, GLuint blurred, GLuint mask, uint64_t maskSerial,
                                 const uint8_t* maskTexels) {
    // A strength outside 0..1 mixes beyond the two pictures, which a layer cannot hold.
    if (!mLayer || !mTiles || !(mDegree >= 0.0f && mDegree <= 1.0f)) return false;
    int maskWidth = 0, maskHeight = 0;
    if (!TextureSize(mask, &maskWidth, &maskHeight) || maskWidth <= 0 || maskHeight <= 0) return false;
    const int w = target->Width(), h = target->Height();
    // Where the mask is all person the layer adds nothing: no pass draws those tiles. Where
    // it is all background the layer is the blurred picture at the strength, laid without
    // one; the layer is made for the mixed tiles only, with a margin that holds what the
    // linear reads at their edges take in. All tiles are mixed when the mask cannot be read.
    const bool tiled = mTiles->Update(mask, maskSerial, maskTexels) && mTiles->MaskWidth() == maskWidth &&
                       mTiles->MaskHeight() == maskHeight;
    std::vector<int> mixedRects, backgroundRects;
    if (tiled) {
        mixedRects = mTiles->Rects(w, h, MaskTiles::kMixed);
        backgroundRects = mTiles->Rects(w, h, MaskTiles::kBackground);
    }
    // Under a software renderer the tiles are mixed on the processor (the layer unneeded).
    if (tiled && mMixOnProcessor) {
        const uint8_t* texels = maskTexels ? maskTexels : mTiles->ReadTexels();
        if (texels && MixTilesOnProcessor(target, blurred, texels, maskWidth, maskHeight, backgroundRects, mixedRects)) {
            target->NoteBackOverwritten();
            return true;
        }
    }
    GLuint layer = 0;
    if (!tiled || !mixedRects.empty()) {
        std::vector<int> layerRects;
        if (tiled) layerRects = mTiles->Rects(maskWidth, maskHeight, MaskTiles::kMixed, MaskTiles::kApron);
        layer = mLayer->MakeLayer(blurred, mask, maskWidth, maskHeight, mDegree, tiled ? &layerRects : nullptr);
        if (layer == 0) return false;
    }
    target->FillBackFromFront();
    // A draw that fails (logged) leaves the mix pass to write the back.
    const GLuint framebuffer = target->FrameBuffer(), back = target->BackTexture();
    if (!tiled) {
        if (!mLayer->LayOver(layer, framebuffer, back, w, h)) return false;
    } else {
        if (!backgroundRects.empty() &&
            !mLayer->LayFadedOver(blurred, mDegree, framebuffer, back, w, h, backgroundRects))
            return false;
        if (!mixedRects.empty() && !mLayer->LayOver(layer, framebuffer, back, w, h, &mixedRects)) return false;
    }
    target->NoteBackOverwritten();
    return true;
}

bool MakeupBlurPart::MixTilesOnProcessor(SuitRenderTarget* target, GLuint blurred, const uint8_t* maskTexels,
                                         int maskWidth, int maskHeight, const std::vector<int>& backgroundRects,
                                         const std::vector<int>& mixedRects) {
    int blurWidth = 0, blurHeight = 0;
    if (!mProcessor || !TextureSize(blurred, &blurWidth, &blurHeight) || blurWidth <= 0 || blurHeight <= 0)
        return false;
    const int w = target->Width(), h = target->Height();
    ProcessorRoad& road = *mProcessor;
    if (road.framebuffer == 0) glGenFramebuffers(1, &road.framebuffer);
    road.blurred.resize(static_cast<size_t>(blurWidth) * blurHeight * 4);
    // BGRA: the order the textures keep, so the reads and the uploads are plain copies. A
    // band that cannot be read leaves the rest of the back unwritten: the GL road then draws
    // the whole of it.
    if (!ReadTexturePixels(road.framebuffer, blurred, blurWidth, blurHeight, GL_BGRA, road.blurred.data())) return false;
    road.mix.Begin(w, h, road.blurred.data(), blurWidth, blurHeight, maskTexels, maskWidth, maskHeight, mDegree);
    if (!road.mix.MixTextures(road.framebuffer, target->FrontTexture(), target->BackTexture(), &road.frame,
                              backgroundRects, mixedRects))
        return false;
    ++mProcessorMixes;
    return true;
}

}  // namespace Orvix
