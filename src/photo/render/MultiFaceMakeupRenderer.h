#pragma once
// MultiFaceMakeupRenderer: the still-image tool's GPU makeup engine.
//
// Inputs:  the dense face of the photo (up to 5 faces, 106 landmarks each), the photo's
//          beautification data (MakeupBeautySource), the photo texture and the
//          beautified photo texture; per face and position (MakeupPositions.h) a record
//          with the makeup alpha and the parts of the chosen material (the renderer keeps
//          clones and owns them).
// Output:  Render builds the picture in its double buffer, starting each call from the
//          beautified photo, in the fixed order of positions, and reads it back into the
//          caller's result storage (RGBA, photo size, rows in texture order).
// Routing: a part is drawn by its kind, and a static part by "MUType" and "Operation"
//          (DispatchPosition); strength = trunc(min + (max - min) x alpha / 100) x
//          opacity / 100 with (min, max) = "MakeUpAlphaRange".
// Fitted 3D face: a static part of makeup type 8 with operation 1 or 2 paints its
//          material (in the face model's texture layout, docs/face_model_uv.png) on the
//          face model fitted to the current face's landmarks (nuvik::Fit3DFaceModel,
//          made on first use, one fit per face), drawn by the part's pass through
//          FilterMixColor (depth tested, back faces culled); both operations draw the
//          model's own triangles (898).
// GL thread only; the context of the view must be current for every call but the
// record operations of GL-free data.
#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "catalogue/MakeupPositionRecord.h"
#include "face/CalFaceMask.h"
#include "face/DenseFace.h"
#include "face/TriangleMeshRequest.h"
#include "nuvik/MorphableModel.h"
#include "photo/render/MakeupPositions.h"

namespace Orvix {

class CInterFacePoint;
class DoubleBufferTarget;
class DoubleBuffer;
class MakeupPart;
class MakeupStaticPart;
class SVFilterBase;
class SVFilterPoint;
class SVFilterEraser;
class BeautyAlphaMixPass;
class SVFilterMaskMix;
class CGLFaceLiftPreview;

// What the renderer reads of the photo's beautification object. Masks are 8-bit at the
// work size; the working image is RGBA at the photo size (the mix of the beauty slider
// is written back into it).
class MakeupBeautySource {
public:
    virtual ~MakeupBeautySource() = default;
    virtual int WorkWidth() const = 0;
    virtual int WorkHeight() const = 0;
    virtual const uint8_t* SkinMask() const = 0;
    virtual const uint8_t* BlurredSkinMask() const = 0;
    virtual const uint8_t* FaceSkinMask(int face) const = 0;
    virtual uint8_t* WorkingImage() = 0;
    // Size of the working image; the renderer uses it only when it is the photo's size.
    virtual int ImageWidth() const = 0;
    virtual int ImageHeight() const = 0;
};

// One dispatch seen by the probe (tests and diagnostics).
struct MakeupDispatchEvent {
    int pass = 0;        // 0 foundation, 1..4 the passes, 5 the closing steps
    int face = 0;
    int position = 0;
    int partIndex = 0;
    const char* routine = "";
};

class MultiFaceMakeupRenderer {
public:
    MultiFaceMakeupRenderer();
    ~MultiFaceMakeupRenderer();
    MultiFaceMakeupRenderer(const MultiFaceMakeupRenderer&) = delete;
    MultiFaceMakeupRenderer& operator=(const MultiFaceMakeupRenderer&) = delete;

    // False for a null dense face or an empty size (the size stays stored). The records
    // stay: makeup chosen before applies to the new photo.
    bool SetInput(CInterFacePoint* denseFace, MakeupBeautySource* beautifier, int width,
                  int height);
    // The buffer must hold width x height RGBA pixels of the renderer's size; another size
    // is refused (logged) and no storage is kept.
    bool SetResultStorage(uint8_t* rgba, int width, int height);
    // Clones the record's parts into the position of the face (face 0 for position 12),
    // with its alpha and eyebrow shape; the caller keeps its own parts.
    void SetMakingUpPart(const MakeupPositionRecord& record, int face, int position);
    void ClearPosition(int face, int position);
    bool SetPositionColour(int position, int face, float r, float g, float b, float a,
                           float opacity);
    // New 106 landmarks of a face: its dense points and the renderer's copies follow.
    void UpdateFacePoints(const float* landmarks106, int face);
    void Render(GLuint photoTexture, GLuint beautifiedTexture);

    // Hair mask (1 channel, or the first byte of 4-channel pixels); the first mask after
    // SetInput is refined. Other channel counts are refused (logged). SetInput drops the mask
    // of the previous photo; until a mask is set a hair colour dyes nothing.
    bool SetHairMask(const uint8_t* data, int width, int height, int channels);
    // Where each face's hair can be (one w x h mask per face, 255 inside; the hair mask's
    // size): a face's hair colour dyes the hair mask only inside its own region, never the
    // hair of a neighbour. No regions (the default, and after SetInput): the whole mask is
    // every face's, as for a mask painted by hand.
    void SetHairRegions(std::vector<std::vector<uint8_t>> regions);
    // The hair mask as the face's hair colour reads it (restricted to its region).
    std::vector<uint8_t> FaceHairMask(int face) const;
    // The face whose hair the photo's one hair colour dyes: the face it was last set for
    // (SetMakingUpPart at the hair position); 0 after SetInput. Clearing the hair position
    // of another face leaves it alone.
    int HairFace() const { return mHairFace; }
    // The beauty slider: mix of the beautified (0) and tuned (1) photo, written back into
    // the beautification's working image. Returns the mixed texture (owned by the pass).
    GLuint MixBeautyAlpha(GLuint texture0, GLuint texture1, int width, int height, int alpha);
    // Half-face view of a face: after the passes the photo shows again on one half.
    void SetHalfFace(int face, bool on);
    void MixOriginalInFace(GLuint photoTexture, int face);

    // The picture as it was just before the hair colour was drawn (last render), read
    // into the result storage; null (and 0 x 0) before a hair part was drawn.
    uint8_t* ReadPreHairImage(int* width, int* height);
    // Natural eyebrows of a face removed before its makeup: adds (or removes) the two
    // wipe markers of the face's brows position. Face -1 changes nothing.
    void SetEyebrowRemoval(bool enable, int face);
    bool EyebrowRemoval() const { return mEyebrowRemoval; }
    // Drops the cached wiped-brow patches (the base picture changed).
    void ClearEyebrowPatches();
    // Teeth whitening before the makeup (on by default).
    void SetTeethWhitening(bool on) { mTeethWhitenOn = on; }
    void SetShowPoints(bool on) { mShowPoints = on; }
    // The watermark (a static part of makeup type 12 at position 14 or 17) is drawn at
    // the end of a render only while the language mark is on (off by default).
    void SetLanguageMark(bool on) { mLanguageMarkOn = on; }
    bool HasWatermarkPart() const;
    void SetEraserMaskTexture(GLuint texture) { mEraserMaskTexture = texture; }

    const MakeupPositionRecord& Record(int face, int position) const {
        return mRecords[MakeupRecordIndex(face, position)];
    }
    int FaceCount() const { return mFaceCount; }
    int CurrentFace() const { return mCurrentFace; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const uint8_t* ResultStorage() const { return mResultStorage; }
    // The picture being built (the double buffer's front texture), 0 before SetInput.
    GLuint PictureTexture() const;
    const std::vector<uint8_t>& HairMask() const { return mHairMask; }
    int HairMaskWidth() const { return mHairMaskWidth; }
    int HairMaskHeight() const { return mHairMaskHeight; }
    const float* HairCentre(int face = 0) const { return mHairCentre[face < 0 || face >= kMakeupFaceCount ? 0 : face]; }
    // Strength a static part gets at a makeup alpha (see the header comment).
    static float PartStrength(const MakeupStaticPart& part, int makeupAlpha);

    using DispatchProbe = std::function<void(const MakeupDispatchEvent&)>;
    void SetDispatchProbe(DispatchProbe probe) { mProbe = std::move(probe); }

private:
    // The mesh of the part being drawn (renderer storage, valid until the next build).
    struct PartMesh {
        std::vector<FacePoint> positions, normalised, material, mask;
        std::vector<uint16_t> indices;
        int vertexCount = 0;
        int indexCount = 0;
        void SetQuad(const float* pos, const float* src, const float* mat, const float* msk,
                     int vertices, const uint16_t* idx, int count);
    };

    void SelectFace(int face, bool withCopies);
    void RefreshMaskCopies(int face);
    void Probe(int position, int partIndex, const char* routine);
    void RenderFoundation();
    void ApplyEraser();
    void ReadBack();
    void DrawPointOverlay();
    void DispatchPosition(int face, int position, GLuint photoTexture);
    void DispatchStatic(MakeupStaticPart& part, int partIndex, GLuint photoTexture);
    void BuildPartMesh(MakeupStaticPart& part);
    void PreparePartMesh(MakeupStaticPart& part);
    void DrawMesh(SVFilterBase* filter);  // pass through mMesh, then copy into the buffer
    void DrawMeshWithMask(SVFilterBase* filter, const FacePoint* maskCoords);
    void SimpleMesh(MakeupStaticPart& part, int muType, int operation);
    void DrawFullFrameMaterial(MakeupStaticPart& part, int index);
    void LipRoutine(MakeupStaticPart& part, GLuint photoTexture);
    void CheekRoutine(MakeupStaticPart& part);
    void EyeRoutine(MakeupStaticPart& part, bool mirror, int operation);
    void EyebrowRoutine(MakeupStaticPart& part);
    void HairRoutine(MakeupStaticPart& part, int operation);
    void DrawEyeRegionPatches(MakeupStaticPart& part);
    bool DrawPlacedOverlay(MakeupStaticPart& part);
    void ProcWipeEyeBrow();
    void ShiftEyebrows();
    void ShiftEyebrow(MakeupStaticPart& part);
    void ApplyFaceLift(MakeupPart& part);
    bool RenderLipstickPart(MakeupPart* part, GLuint photoTexture);
    void Render3DPart(MakeupPart* part);
    void DrawFitted3DFace(MakeupStaticPart& part);
    // The whole back texture over the front texture.
    void CopyBackToFront();
    void DrawWatermark();
    bool WhitenTeeth(GLuint photoTexture);
    void DyeHairPass(MakeupStaticPart& part);
    // Loads a real mask into a filter (recorded, see FilterHasMask).
    void LoadMask(SVFilterBase* filter, const uint8_t* mask, int width, int height);
    // A mask of a box of the photo (lips, cheeks, eyes, brows): reads 0 outside the box.
    void LoadCutOutMask(SVFilterBase* filter, const uint8_t* mask, int width, int height);
    bool FilterHasMask(const SVFilterBase* filter) const {
        return mMaskedFilters.count(filter) != 0;
    }
    void ForgetFilters(MakeupPositionRecord& record);
    void BindToBuffer(SVFilterBase* filter);  // source = front, target = back
    void CutOutCoords(int x0, int y0, int w, int h);
    void LogOnce(int what, const char* message);

    CInterFacePoint* mDenseFace = nullptr;
    std::unique_ptr<DoubleBufferTarget> mTarget;
    MakeupPositionRecord mRecords[kMakeupRecordCount];
    int mCurrentFace = -1;
    int mFaceCount = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::unique_ptr<SVFilterPoint> mReadbackFilter;
    uint8_t* mResultStorage = nullptr;
    CCalFaceMask mFaceMask;
    MakeupBeautySource* mBeautifier = nullptr;
    int mCurrentMaskWidth = 0;
    int mCurrentMaskHeight = 0;
    int mCurrentAlpha = 0;
    std::unique_ptr<SVFilterPoint> mPointOverlayFilter;
    bool mShowPoints = false;
    bool mLanguageMarkOn = false;
    int mLanguageIndex = 0;
    int mOutlineMaskWork[2] = {0, 0};  // work size the face-outline masks were made at
    std::unique_ptr<CGLFaceLiftPreview> mFaceLiftPreview;
    static constexpr const char* kFitModelFolder = "Bins/";
    std::unique_ptr<nuvik::Fit3DFaceModel> mFit3DFaceModel;
    GLuint mEraserMaskTexture = 0;
    GLuint mBeforeMakeupTexture = 0;
    GLuint mAfterHairTexture = 0;
    std::unique_ptr<SVFilterEraser> mEraserFilter;
    // Per face: the hair's centre, and the dye's box t, b, l, r and split line.
    float mHairCentre[kMakeupFaceCount][2];
    float mHairDyeState[kMakeupFaceCount][8];
    std::vector<std::vector<uint8_t>> mHairRegions;  // per face, empty: no restriction
    int mHairFace = 0;
    void ResetHairState();
    void ReloadHairMasks();
    std::unique_ptr<BeautyAlphaMixPass> mAlphaMixFilter;
    GLuint mHairTexture = 0;
    std::vector<uint8_t> mHairMask;
    int mHairMaskWidth = 0;
    int mHairMaskHeight = 0;
    std::unique_ptr<SVFilterMaskMix> mMaskMixFilter;
    std::unique_ptr<SVFilterBase> mTeethFilter;
    bool mTeethWhitenOn = true;
    uint8_t mEyebrowWipedFlags[kMakeupFaceCount] = {};
    struct EyebrowPatch {
        int top = 0, left = 0, width = 0, height = 0;
        std::vector<uint8_t> pixels;  // empty: no cached patch
    };
    EyebrowPatch mEyebrowPatches[kMakeupFaceCount];
    bool mEyebrowRemoval = false;
    FacePoint mMeshCorners[4];
    bool mOverlayDrawn = false;
    bool mOverlayDrawnThisFace = false;
    bool mFullFrameDone13 = false;
    bool mFullFrameDone14 = false;
    int mCurrentPosition = kPositionBeforeMakeup;
    bool mHalfFace[kMakeupFaceCount] = {};
    GLuint mFaceMaskTextures[kMakeupFaceCount] = {};

    PartMesh mMesh;
    std::set<const SVFilterBase*> mMaskedFilters;
    int mPass = 0;
    unsigned mLoggedOnce = 0;
    DispatchProbe mProbe;
};

}  // namespace Orvix
