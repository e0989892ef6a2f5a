#pragma once
// CHairColor: dyes the hair of a still image on the GPU, or through the CPU hair dye.
//
// Inputs:  the image and its hair mask (RGBA pixels, CreateTextures / UpdateHairMask); the
//          hair record (Record(): its default alpha is the dye strength in percent, its
//          parts the hair items, static parts owned by the record); an optional extra hair
//          mask texture; the face data of the CPU dye (310 dense points, face rectangle).
// Items:   filter type 52 (4x4 lookup dye, additional map "AdditionalTexture", loaded
//          again with mipmaps at each dye) or 20
//          (colour dye, material "Path"), with "Operation" the mode: 0 the whole image
//          (needs the hair mask), 1 a mesh of eight triangles round the centre point, 2 the
//          CPU dye of the working texture. Items of other filter types run only mode 2.
//          Opacity of a dye = strength x item opacity / 100.
// Output:  Dye() draws into the dyed texture (and consumes the working texture: the next
//          Dye needs CreateTextures again); Compose(source, destination, mask, frame
//          buffer) writes into destination the source with the dyed image laid in through
//          the mask (merged with the extra hair mask when there is one).
// Brush:   the select and clear brushes edit the two hair-mask textures (BrushScale,
//          ToolMode: 1 paint, 2 erase), with the brush image "EarserMask/3.jpg".
// Errors:  "cannot create OriginalTextureID ", "cannot create HairMask "; a missing
//          brush image is logged with its path and the brushes stamp nothing.
// GL thread only; Init once with the context current.
#include <GL/glew.h>

#include <map>
#include <memory>
#include <vector>

#include "catalogue/MakeupPositionRecord.h"

namespace Orvix {

class COVMaskSelect;
class COVMaskClear;
class CHairColorFilterBase;
class HairColorFilterEraser;
class CHairColorFilterMaskMix;
class CHairColorDyePass;
class MakeupStaticPart;

class CHairColor {
public:
    static constexpr const char* kBrushImage = "EarserMask/3.jpg";
    static constexpr const char* kDyeTable = "BeautyResource/LUT64.bmp";

    CHairColor();
    virtual ~CHairColor();
    CHairColor(const CHairColor&) = delete;
    CHairColor& operator=(const CHairColor&) = delete;

    virtual void Init();
    virtual void CreateTextures(const uint8_t* image, int width, int height, const uint8_t* mask,
                                int maskWidth, int maskHeight);
    virtual void UpdateHairMask(const uint8_t* mask, int maskWidth, int maskHeight);
    virtual void Dye();
    virtual void Compose(GLuint source, GLuint destination, GLuint mask, GLuint frameBuffer);

    MakeupPositionRecord& Record() { return mRecord; }
    void SetCentre(float x, float y) { mCentre[0] = x, mCentre[1] = y; }
    // Takes the texture over (deleted with the pipeline or by the next call).
    void SetExtraHairMask(GLuint texture);
    // 310 dense points (x, y pairs) and the face rectangle of the CPU dye.
    void SetFaceData(const float* points310, const float rect[4]);
    float* SplitLine() { return mSplitLine; }
    float BrushScale() const { return mBrushScale; }
    void SetBrushScale(float scale) { mBrushScale = scale; }
    int ToolMode() const { return mToolMode; }
    void SetToolMode(int mode) { mToolMode = mode; }

    GLuint ImageTexture() const { return mImageTexture; }
    GLuint WorkingTexture() const { return mWorkingTexture; }
    GLuint DyedTexture() const { return mDyedTexture; }
    GLuint SelectedMask() const { return mSelectedMask; }
    GLuint ClearedMask() const { return mClearedMask; }
    GLuint BrushTexture() const { return mEraserTexture; }
    COVMaskSelect* MaskSelect() const { return mMaskSelect.get(); }
    COVMaskClear* MaskClear() const { return mMaskClear.get(); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int MaskWidth() const { return mMaskWidth; }
    int MaskHeight() const { return mMaskHeight; }

private:
    void DeleteImageTextures();
    void RunMode(MakeupStaticPart& item, CHairColorDyePass* pass, int mode);
    void DyeOnCpu(MakeupStaticPart& item);
    // Whether the item's 4x4 lookup map can be read by a dye of the kind; logged when not.
    static bool LookupMapUsable(const MakeupStaticPart& item, int kind);
    void CopyInto(GLuint source, GLuint target);

    GLuint mImageTexture = 0;
    GLuint mWorkingTexture = 0;
    GLuint mDyedTexture = 0;
    GLuint mSpareTexture = 0;
    GLuint mEraserTexture = 0;
    GLuint mFrameBuffer = 0;
    GLuint mSelectedMask = 0;
    GLuint mClearedMask = 0;
    std::vector<uint8_t> mPixels;
    int mWidth = 0, mHeight = 0, mMaskWidth = 0, mMaskHeight = 0;
    float mBrushScale = 20.0f;
    int mToolMode = 1;
    std::unique_ptr<CHairColorFilterBase> mCopyPass;
    std::unique_ptr<HairColorFilterEraser> mEraserPass;
    std::unique_ptr<COVMaskSelect> mMaskSelect;
    std::unique_ptr<COVMaskClear> mMaskClear;
    MakeupPositionRecord mRecord;
    float mCentre[2] = {0.0f, 0.0f};
    std::map<int, std::unique_ptr<CHairColorDyePass>> mDyePasses;  // by filter type
    std::unique_ptr<CHairColorFilterMaskMix> mMaskMixPass;
    GLuint mExtraHairMask = 0;  // owned
    float mSplitLine[4] = {0, 0, 0, 0};
    std::vector<float> mFacePoints = std::vector<float>(310 * 2, 0.0f);
    float mFaceRect[4] = {0, 0, 0, 0};
};

}  // namespace Orvix
