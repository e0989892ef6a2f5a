/*
 * Holds one mask processor with the outcome of its last run and decides on each update whether a
 * new run is needed. UpdateSegmentation records the input, compares it with the last run, then
 * either adopts a mask processed elsewhere or runs the chain, and gives the result a new serial.
 * The Usable functions ask GL about the textures on every call, so a texture deleted in the
 * meantime turns their answer into 0 or null. The installed pointer is shared by the whole process
 * and does not own its object.
 */
#include "segmentation/SegmentationState.h"

#include <atomic>

#include "engine/GlobalStateService.h"
#include "filters/CFabbyProcessing.h"

namespace Orvix {
namespace {

std::atomic<SegmentationState*> sInstalled{nullptr};
// Shared by all states, so a reader that switches from one state to another cannot take new
// contents for old ones. It is raised before use, which leaves 0 for "no run yet".
std::atomic<uint64_t> sMaskSerials{0};

// glIsTexture is also false for a name that was generated but never bound.
bool LiveTexture(GLuint texture) { return texture != 0 && glIsTexture(texture) == GL_TRUE; }

}  // namespace

SegmentationState::SegmentationState() = default;

SegmentationState::~SegmentationState() {
    SegmentationState* self = this;
    // Clears the pointer only if it still names this object, so a state installed later stays. The
    // exchange overwrites its first argument on failure, hence the local copy of this.
    sInstalled.compare_exchange_strong(self, nullptr);
    mProcessing.reset();
}

void SegmentationState::Install(SegmentationState* state) { sInstalled.store(state); }

SegmentationState* SegmentationState::Installed() { return sInstalled.load(); }

void SegmentationState::UpdateSegmentation(const GlobalStateService& state, GLuint maskTexture,
                                           int width, int height, uint64_t maskVersion, GLuint processedMask,
                                           const uint8_t* processedPixels, const SignedDistanceGrid* processedGrid) {
    if (!mProcessing) {
        mProcessing = std::make_unique<CFabbyProcessing>();
        mProcessing->Initialize();
    }
    mProcessing->SetInput(maskTexture, width, height);
    if (!state.needsMask) return;
    // A run without the inverse cannot serve an update that wants it, while a run with it serves
    // both. When the last run made an inverse, that texture has to be alive as well, even if it is
    // not wanted now.
    const bool unchanged = maskVersion != 0 && maskTexture == mLastTexture && maskVersion == mLastVersion &&
                           processedMask == mLastProcessed && (mLastInverse || !state.needsInverseMask) &&
                           IsUsable() && (!mLastInverse || LiveTexture(mProcessing->InvertedMaskTexture()));
    if (unchanged) return;
    // Dropped before the new run: the processed texture may keep its name while its contents
    // change, and the name alone would then make old pixels look current.
    mMaskPixelsOf = 0;
    mMaskGridKept = false;
    if (processedMask != 0) {
        mProcessing->UseProcessed(processedMask, state.needsInverseMask);
        if (processedPixels != nullptr) {
            // Four bytes per texel; the first factor is widened so the product is computed in
            // size_t.
            const size_t bytes = static_cast<size_t>(CFabbyProcessing::kWorkSize) * CFabbyProcessing::kWorkSize * 4;
            mMaskPixels.assign(processedPixels, processedPixels + bytes);
            mMaskPixelsOf = processedMask;
            // A grid is taken only along with pixels, since it describes them.
            if (processedGrid != nullptr && !processedGrid->values.empty()) {
                mMaskGrid = *processedGrid;  // the vectors keep their storage
                mMaskGridKept = true;
            }
        }
    } else {
        mProcessing->Process(maskTexture, state.needsInverseMask);
    }
    ++mProcessCount;
    mMaskSerial = ++sMaskSerials;
    // Reached only after a run, so updates that are skipped or need no mask leave the comparison
    // values of the last run in place.
    mLastTexture = maskTexture;
    mLastProcessed = processedMask;
    mLastVersion = maskVersion;
    // The inverse of an earlier run stays, but it is only current when this run made it.
    mLastInverse = state.needsInverseMask;
}

void SegmentationState::UpdateSegmentation(GLuint maskTexture, int width, int height, uint64_t maskVersion,
                                           GLuint processedMask, const uint8_t* processedPixels,
                                           const SignedDistanceGrid* processedGrid) {
    // The shared pointer keeps the global state alive during the call; without one the update does
    // nothing.
    const std::shared_ptr<GlobalStateService> state = GlobalStateService::getInstance();
    if (state)
        UpdateSegmentation(*state, maskTexture, width, height, maskVersion, processedMask, processedPixels,
                           processedGrid);
}

bool SegmentationState::IsUsable() const {
    return mProcessing && LiveTexture(mProcessing->InputTexture()) && mProcessing->MaskWidth() >= 1 &&
           mProcessing->MaskHeight() >= 1 && LiveTexture(mProcessing->MaskTexture());
}

GLuint SegmentationState::UsableMask() const { return IsUsable() ? mProcessing->MaskTexture() : 0; }

GLuint SegmentationState::UsableInverseMask() const {
    return IsUsable() && LiveTexture(mProcessing->InvertedMaskTexture()) ? mProcessing->InvertedMaskTexture() : 0;
}

const uint8_t* SegmentationState::UsableMaskPixels() const {
    const GLuint mask = UsableMask();
    // The kept pixels count only while the usable mask is the very texture they came with. After a
    // run of the chain itself mMaskPixelsOf is 0, which no usable mask equals.
    return mask != 0 && mask == mMaskPixelsOf ? mMaskPixels.data() : nullptr;
}

const SignedDistanceGrid* SegmentationState::UsableDistanceGrid() const {
    // Goes through the pixel test, so the grid is withdrawn together with its pixels.
    return mMaskGridKept && UsableMaskPixels() != nullptr ? &mMaskGrid : nullptr;
}

bool SegmentationState::InstalledUsable() {
    const SegmentationState* state = Installed();
    return state && state->IsUsable();
}

}  // namespace Orvix
