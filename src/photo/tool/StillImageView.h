#pragma once
// StillImageView: the still-image tool's view without any GUI toolkit. It owns what belongs
// to the open photo (pixels, dense face, beautification, textures, point-edit state) and
// the makeup renderer, which lives as long as the view (makeup chosen earlier applies to the
// next photo).
//
// Road of one photo (OpenImage):
//   decode (RGBA) -> fit into 1000 x 1500 (bilinear) -> detect faces and 106 landmarks on
//   blue-green-red-alpha bytes (the first kMakeupFaceCount faces are kept) -> dense face of
//   every face, eyes refined -> face info -> automatic tone of the first face (nuvik::COVtune,
//   not in the overseas style) -> beautification -> renderer input and result
//   storage -> textures (unprocessed; "beautified": the photo after the beautifier's
//   pre-process pipeline alone; "tuned": the fully retouched photo) -> beauty alpha =
//   trunc(suggested level x 0.7) and the beauty mix: 0 shows the pipeline-only photo,
//   100 the full retouch.
// A file that does not decode is refused ("无效的文件:%s", logged) and the open photo stays.
// Render() runs the renderer when the view is dirty; every change marks it dirty.
// GL: Create, OpenImage, Render, the makeup and beauty operations and Destroy need the
// view's context current; Create installs the view's own program pool as the global pool.
#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/MakeupPositionRecord.h"
#include "face/InterFacePoint.h"
#include "photo/render/MakeupPositions.h"
#include "photo/tool/MakeupCatalogue.h"
#include "photo/tool/PointEditState.h"
#include "render/GLObjects.h"

namespace Orvix {

class CCommonControl;
class CGLProgramPool;
class FaceBeautyMakeupV3_1;
class FaceBeautyMakeupSource;
class MultiFaceMakeupRenderer;
class SVFilterBase;
class SVFilterPoint;

// One face found on a photo: box (x, y, width, height), 106 landmarks, pupil radii.
struct StillFace {
    float box[4] = {0, 0, 0, 0};
    float landmarks[212] = {};
    float firstRadius = 0.0f;
    float secondRadius = 0.0f;
};

// Finds the faces of a photo given as blue-green-red-alpha bytes.
using StillFaceSource = std::function<std::vector<StillFace>(const uint8_t* bgra, int width, int height)>;

// One thing the view could not do, for the window to word: what kind, the makeup position it
// concerns (0 for none), the file it names and, for a refused face-points file, the reason.
// text is the English line the log and solvane_look show.
struct StillProblem {
    enum class Kind {
        Other = 0,
        PartFileMissing,   // file: the part file
        PartFileEmpty,     // file: the part file
        PictureMissing,    // file: the picture; the part drawing with it is left out
        NoHair,            // file: the photo; the hair colour dyes nothing
        NoHairNetwork,     // file: the segmentation network that is missing
        NoFaceNetwork,     // file: the face network that is missing
        FacePointsRefused  // file: the face-points file; detail: why
    };
    Kind kind = Kind::Other;
    int position = 0;
    std::string file;
    std::string detail;
    std::string text;
};

class StillImageView {
public:
    static constexpr int kMaxWidth = 1000;
    static constexpr int kMaxHeight = 1500;

    StillImageView();
    ~StillImageView();
    StillImageView(const StillImageView&) = delete;
    StillImageView& operator=(const StillImageView&) = delete;

    // Folder of the networks: one holding "models/" or the networks' folder itself (default:
    // DefaultPhotoModelRoot(), $OV_MODEL_ROOT or the program's own models folder, where the
    // live view looks).
    const std::string& ModelRoot() const { return mModelRoot; }
    void SetModelRoot(const std::string& root) { mModelRoot = root; }
    // Folder of the beautification's resource images (default: the engine's resource root,
    // FilterResources::ResourceRoot()).
    void SetResourceRoot(const std::string& root) { mResourceRoot = root; }
    // Replaces the face detector (tests, scripted faces).
    void SetFaceSource(StillFaceSource source) { mFaceSource = std::move(source); }

    // GL objects of the view; false (logged) when the renderer cannot be made.
    bool Create();
    void Destroy();
    bool IsCreated() const { return mCreated; }
    // Installs the view's program pool as the global pool again (another window may have
    // installed its own since).
    void MakePoolCurrent();

    // The fitted size of a w0 x h0 photo.
    static void FitSize(int w0, int h0, int* width, int* height);

    bool OpenImage(const std::string& path);
    bool HasPhoto() const { return !mResult.empty(); }
    const std::string& PhotoPath() const { return mPhotoPath; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    float Scale() const { return mScale; }
    // Faces the detector reported and faces kept (at most kMakeupFaceCount).
    int DetectedFaceCount() const { return mDetectedFaces; }
    int FaceCount() const { return mDense ? mDense->FaceCount() : 0; }
    int FaceIndex() const { return mFaceIndex; }
    void SetFaceIndex(int face);
    const CInterFacePoint* DenseFace() const { return mDense.get(); }
    MultiFaceMakeupRenderer* Renderer() { return mRenderer.get(); }
    // The open photo's beautifier (its pipeline-only and retouched images); null without one.
    const FaceBeautyMakeupV3_1* Beautifier() const { return mBeauty.get(); }

    // Beauty slider (0..100) and the overseas style of the next photo.
    int BeautyAlpha() const { return mBeautyAlpha; }
    void SetBeautyAlpha(int alpha) { mBeautyAlpha = alpha; }
    void ApplyBeautyAlpha();
    void SetOverseas(bool on) { mOverseas = on; }
    bool Overseas() const { return mOverseas; }
    void SetShowOriginal(bool on) { mShowOriginal = on; }
    bool ShowOriginal() const { return mShowOriginal; }

    // Makeup of a face and position (see MultiFaceMakeupRenderer). Face < 0 changes nothing.
    void SetMakingUpPart(const MakeupPositionRecord& record, int face, int position);
    void ClearPosition(int face, int position);
    void SetPositionAlpha(int face, int position, int alpha);
    void SetPositionColour(int position, int face, float r, float g, float b, float a, float opacity);
    void SetShowPoints(bool on);
    void SetEyebrowRemoval(bool on, int face);
    void SetHalfFace(int face, bool on);

    // The part, colour and whole-look lists the dialog offers.
    MakeupCatalogue& Catalogue() { return mCatalogue; }
    const MakeupCatalogue& Catalogue() const { return mCatalogue; }
    // Item of the position's part list for a face (item < 0 clears the position). A hair
    // colour (chosen here, in a whole look, or kept from the previous photo at the next
    // Render) classifies the open photo's hair once for the renderer (ClassifyPhotoHair with
    // the model root) unless a hair mask was painted; each face's hair colour then dyes only
    // the hair in its own head region (HairRegionOfFace), never a neighbour's; a painted mask
    // is every face's. When no mask can be made the hair colour dyes nothing and a problem
    // names the photo (and the missing network).
    void ApplyLocalMakeup(int face, int position, int item);
    // Colour entry of the position's colour list, or for the lipstick the lip type of the
    // last chosen lipstick file.
    void ApplyColour(int position, int face, int colour);
    // Whole look number look (0 = none clears positions 1..17). selections: 18 chosen items
    // then 18 chosen colours (left -1 where nothing matches); alphas: the look's makeup alpha,
    // then the alpha of each position.
    void ApplyWholeLook(int face, int look, int selections[36], int alphas[18]);
    // What went wrong since the last call (a part file that is missing or holds no part,
    // named with its path), oldest first; the list is emptied. The texts (English, as logged)
    // or the records a window words in its own language.
    std::vector<std::string> TakeProblems();
    std::vector<StillProblem> TakeProblemRecords();

    void MarkDirty() { mDirty = true; }
    bool Dirty() const { return mDirty; }
    // Renders the makeup when dirty; false without a photo.
    bool Render();
    // What the window shows: the unprocessed photo when show original is set, else the
    // finished picture (result pixels, rows top first). Null without a photo.
    const uint8_t* DisplayPixels() const;
    const std::vector<uint8_t>& ResultPixels() const { return mResult; }
    const std::vector<uint8_t>& OriginalPixels() const { return mOriginal; }

    // Writes the result: ".png" and ".bmp" in their format, anything else as JPEG. False
    // (logged, naming the file; the reason in *error) without a photo, when the folder does
    // not exist or when writing fails.
    bool SavePicture(const std::string& path, std::string* error = nullptr) const;

    // Face-points file of a model photo into face 0 (coordinates scaled by the fit);
    // false, faces unchanged, when the file is refused.
    bool LoadFacePointsFile(const std::string& path);
    // Opens a model photo and its face-points file (the photo path without extension;
    // none when the name has no '.').
    bool OpenModelFigure(const std::string& path);

    // Hair painting. On: the painter takes the rendered picture and the renderer's hair mask
    // (an empty mask when there is none yet), the hair colour of the current face dyes its copy, the
    // view shows the dye laid in through the painted mask and the mouse paints (daub mode 1)
    // or erases (2) with a soft brush instead of panning. Off: the painted mask becomes the
    // renderer's hair mask (4 channels) and the painter goes. Needs a photo.
    void SetHairDaubMode(bool on);
    bool HairDaubMode() const { return mPaint != nullptr; }
    // 2 erases, anything else paints; applies at once while painting and to the next start.
    void SetDaubMode(int mode);
    int DaubMode() const { return mDaubMode; }
    CCommonControl* Painter() const { return mPaint.get(); }

    // Landmark editing (the state's display points are photo pixels).
    PointEditState* PointEdit() { return mPointEdit.get(); }
    void SetPointEditMode(bool on) { mPointEditMode = on; mDirty = true; }
    bool PointEditMode() const { return mPointEditMode; }
    // Window side: letter-boxed photo rectangle in a viewport, painting into the view's
    // framebuffer (GLPlatform::ViewFramebuffer) with zoom and pan, and the mouse (window
    // pixels, top-left origin): a press near an editable landmark in point-edit mode drags
    // it, otherwise the photo pans; the wheel zooms by 0.1 a notch (never below 0.1).
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static Rect LetterBox(int viewWidth, int viewHeight, int photoWidth, int photoHeight);
    void Paint(int viewWidth, int viewHeight);
    void MouseDown(float x, float y);
    void MouseMove(float x, float y);
    void MouseUp(float x, float y);
    void MouseWheel(int delta);
    float Zoom() const { return mZoom; }
    float PanX() const { return mPanX; }
    float PanY() const { return mPanY; }
    const Rect& DisplayRect() const { return mDisplay; }

    // The editable landmarks of the current face drawn over a texture of the photo size as
    // points (eyes and pupils green, brows yellow, mouth cyan, contour white); returns the
    // marked copy (owned by the view), or texture itself without a face.
    GLuint DrawEditPoints(GLuint texture);

    // Ends a drag: the edited landmarks (the hidden lip points beside the moved one carried
    // along, CarryHiddenLipPoints) go to the renderer, which re-interpolates the face.
    bool CommitPointEdit();

private:
    void ReleasePhotoTextures();
    void ReleasePainter();
    // The photo point (photo pixels) under a window point.
    void PhotoPoint(float x, float y, float* px, float* py) const;
    // A hair-painting stroke at a window point: phase 0 begins, 1 continues, 2 ends it.
    void Daub(int phase, float x, float y);
    // A part file read into a record; a missing file or one without parts is a problem.
    MakeupPositionRecord ReadPart(const std::string& path, int lipType, int position);
    std::vector<StillFace> DetectFaces(uint8_t* bgra, int width, int height) const;
    // The hair mask of the open photo when a hair colour is set and none was made or painted.
    void ClassifyHair();

    bool mCreated = false;
    std::unique_ptr<CGLProgramPool> mPool;
    uint64_t mPoolSerial = 0;
    std::unique_ptr<MultiFaceMakeupRenderer> mRenderer;
    std::unique_ptr<CInterFacePoint> mDense;
    std::unique_ptr<FaceBeautyMakeupV3_1> mBeauty;
    std::unique_ptr<FaceBeautyMakeupSource> mBeautySource;
    std::unique_ptr<PointEditState> mPointEdit;
    MakeupCatalogue mCatalogue;
    std::string mLipstickPath;
    StillFaceSource mFaceSource;
    std::string mModelRoot;
    std::string mResourceRoot;
    std::string mPhotoPath;
    std::vector<StillProblem> mProblems;
    void AddProblem(StillProblem problem);

    std::vector<uint8_t> mOriginal;  // the fitted photo, RGBA
    std::vector<uint8_t> mResult;    // the finished picture, RGBA
    int mWidth = 0;
    int mHeight = 0;
    float mScale = 1.0f;
    int mDetectedFaces = 0;
    int mFaceIndex = -1;

    ScopedTexture mPhotoTexture;
    ScopedTexture mRetouchedTexture;  // the photo after the whole beautification
    ScopedTexture mPipelineTexture;   // the photo after the pre-process pipeline alone
    GLuint mMixedTexture = 0;  // owned by the renderer's mix pass

    int mBeautyAlpha = 70;
    bool mOverseas = false;
    bool mShowOriginal = false;
    bool mPointEditMode = false;
    bool mDirty = false;
    bool mHairMaskDone = false;  // hair classified for the open photo
    std::unique_ptr<CCommonControl> mPaint;
    int mDaubMode = 1;
    bool mDaubPressed = false;
    ScopedTexture mDaubPreview;
    ScopedFramebuffer mDaubFrameBuffer;

    std::unique_ptr<SVFilterBase> mDisplayPass;
    std::unique_ptr<SVFilterPoint> mPointPass;
    Rect mDisplay;
    int mViewWidth = 0, mViewHeight = 0;
    float mZoom = 1.0f, mPanX = 0.0f, mPanY = 0.0f;
    float mPanStartX = 0.0f, mPanStartY = 0.0f, mPressX = 0.0f, mPressY = 0.0f;
    bool mPanning = false;
};

}  // namespace Orvix
