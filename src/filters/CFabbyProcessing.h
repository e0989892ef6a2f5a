#pragma once
// CFabbyProcessing: turns the raw person mask of the segmentation network into the
// smooth mask (and, on request, its inverse) that background effects read.
//
// Chain, all at 480 x 480 whatever the network's mask size (readers sample through
// texture coordinates): blur (radius 9), threshold at 80/255, blur (radius 7), and when
// asked the inverse. The results are the passes' own output textures: valid until the
// next run or the destruction of the object; a failing pass leaves 0 for that frame.
// Without a run the results of the last run stay; the inverse stays as it was on runs
// that do not ask for it.
//
// Process draws the chain through PackedMaskChain (six draws over packed rows, results
// equal within one level); ProcessByPasses, also the fallback when those programs do not
// build or a draw fails, runs the three passes one by one.
//
// UseProcessed takes a mask smoothed elsewhere (MaskChainCPU) in place of a run.
//
// Initialize() creates the passes (context current). When another program pool has
// been installed since, ProcessByPasses takes the programs of the new pool first.
#include <GL/glew.h>

#include <cstdint>
#include <memory>

namespace Orvix {

class SVFilterFabbyThresholding;
class SVFilterFabbyGaussian;
class SVFilterReverse;
class PackedMaskChain;

class CFabbyProcessing {
public:
    static constexpr int kWorkSize = 480;
    static constexpr int kFirstRadius = 9;
    static constexpr int kSecondRadius = 7;

    CFabbyProcessing();
    virtual ~CFabbyProcessing();
    CFabbyProcessing(const CFabbyProcessing&) = delete;
    CFabbyProcessing& operator=(const CFabbyProcessing&) = delete;

    void Initialize();
    // The network's mask of this frame and the size it came with (the chain does not
    // use the size; readers check it).
    void SetInput(GLuint maskTexture, int width, int height);
    void Process(GLuint maskTexture, bool wantInverted);
    void ProcessByPasses(GLuint maskTexture, bool wantInverted);
    // Takes a mask that has been through the chain already (kWorkSize x kWorkSize, e.g. by
    // MaskChainCPU next to the network; the caller keeps it alive while it is in use) as
    // this run's result; the inverse, when asked, is drawn from it.
    void UseProcessed(GLuint processedMask, bool wantInverted);

    GLuint InputTexture() const { return mInputTexture; }
    int MaskWidth() const { return mMaskWidth; }
    int MaskHeight() const { return mMaskHeight; }
    GLuint MaskTexture() const { return mMaskTexture; }
    GLuint InvertedMaskTexture() const { return mInvertedTexture; }
    const SVFilterFabbyGaussian* Gaussian() const { return mGaussian.get(); }

private:
    GLuint mInputTexture = 0;
    int mMaskWidth = 0;
    int mMaskHeight = 0;
    GLuint mMaskTexture = 0;
    GLuint mInvertedTexture = 0;
    std::unique_ptr<SVFilterFabbyThresholding> mThreshold;
    std::unique_ptr<SVFilterFabbyGaussian> mGaussian;
    std::unique_ptr<SVFilterReverse> mReverse;
    std::unique_ptr<PackedMaskChain> mPacked;
    uint64_t mPoolSerial = 0;
};

}  // namespace Orvix
