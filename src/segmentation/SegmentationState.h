#pragma once
// SegmentationState: the segmentation-mask processing object of the global engine state
// and its per-frame update, kept outside the GL-free engine core.
//
// The view creates one after its GL context is ready, installs it with Install, calls
// UpdateSegmentation with the network's mask texture on every processed frame and
// destroys it with the context current (which uninstalls it). Parts that read the
// person mask take Installed() and draw nothing unless IsUsable() holds.
//
// UpdateSegmentation(state, mask, width, height):
//   1. the chain (CFabbyProcessing) is created and initialised on the first update,
//      whatever the need flags;
//   2. the mask texture and its size are stored in it;
//   3. the chain runs only when state.needsMask is set, producing the inverse too when
//      state.needsInverseMask is set; otherwise the results of the last run stay.
//      A caller that numbers its mask contents (maskVersion above 0, a new number
//      whenever the texture's pixels change) spares the work on an unchanged mask: the
//      chain is skipped when texture and version are those of the last run, the results
//      of that run are still usable and they hold the inverse when it is wanted.
//      Version 0 runs the chain on every update.
//   4. processedMask, when not 0, is the mask already smoothed by the same chain
//      (MaskChainCPU, kWorkSize x kWorkSize, owned by the caller and kept alive while in
//      use): a run then takes it as its result (drawing only the inverse when wanted)
//      instead of running the chain; it counts as a run like any other. With it the
//      caller may give processedPixels, the texture's contents (RGBA rows as uploaded,
//      row 0 first, kWorkSize x kWorkSize): they are kept (copied) as the usable mask's
//      pixels (UsableMaskPixels), so readers that want the mask on the processor need no
//      read-back; and with them processedGrid, the distance grid of those pixels' red
//      channel for a target of the frame's size, made on another thread: kept (copied) as
//      UsableDistanceGrid.
// Everything runs on the thread that owns the GL context.
#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/MaskDistanceField.h"

namespace Orvix {

class CFabbyProcessing;
class GlobalStateService;

class SegmentationState {
public:
    SegmentationState();
    ~SegmentationState();
    SegmentationState(const SegmentationState&) = delete;
    SegmentationState& operator=(const SegmentationState&) = delete;

    // The process-wide object the parts read (null when none is installed).
    static void Install(SegmentationState* state);
    static SegmentationState* Installed();

    void UpdateSegmentation(const GlobalStateService& state, GLuint maskTexture, int width, int height,
                            uint64_t maskVersion = 0, GLuint processedMask = 0,
                            const uint8_t* processedPixels = nullptr,
                            const SignedDistanceGrid* processedGrid = nullptr);
    // The same for the process-wide global state.
    void UpdateSegmentation(GLuint maskTexture, int width, int height, uint64_t maskVersion = 0,
                            GLuint processedMask = 0, const uint8_t* processedPixels = nullptr,
                            const SignedDistanceGrid* processedGrid = nullptr);
    // Chain runs so far (each update that processed the mask).
    uint64_t ProcessCount() const { return mProcessCount; }
    // Numbers the contents of the processed masks: a new number, unique in the process, on
    // every chain run; 0 before the first. Readers that derive work from the mask keep
    // their result while it stays the same.
    uint64_t MaskSerial() const { return mMaskSerial; }

    // Null until the first update.
    CFabbyProcessing* Processing() const { return mProcessing.get(); }

    // The processing object exists, its input mask is a live texture, the mask size is
    // at least 1 x 1 and the smoothed mask is a live texture.
    bool IsUsable() const;
    // The smoothed and the inverse mask when usable, else 0.
    GLuint UsableMask() const;
    GLuint UsableInverseMask() const;
    // The usable mask's texels as RGBA rows (row 0 first; UsableMask's size, kWorkSize
    // square) when the update that made it gave them, else null.
    const uint8_t* UsableMaskPixels() const;
    // The distance grid of UsableMaskPixels when the update that gave them gave it, else null.
    const SignedDistanceGrid* UsableDistanceGrid() const;

    // True when a state is installed and usable.
    static bool InstalledUsable();

private:
    std::unique_ptr<CFabbyProcessing> mProcessing;
    GLuint mLastTexture = 0;
    GLuint mLastProcessed = 0;
    uint64_t mLastVersion = 0;
    bool mLastInverse = false;
    std::vector<uint8_t> mMaskPixels;
    GLuint mMaskPixelsOf = 0;  // the processed texture mMaskPixels hold, or 0
    SignedDistanceGrid mMaskGrid;
    bool mMaskGridKept = false;  // mMaskGrid is that of mMaskPixels
    uint64_t mProcessCount = 0;
    uint64_t mMaskSerial = 0;
};

}  // namespace Orvix
