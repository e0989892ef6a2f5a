#pragma once
// EditorPreview: the live preview of the particle-system editor, without a window
// toolkit. It renders the parts the editor hands it (through a MakeupSuit) into an
// offscreen picture of a chosen resolution, shows that picture fitted into the window's
// framebuffer, and turns the camera when the user drags with the left button. The
// camera's view matrix is published to the engine's global state as the device rotation,
// which the 3D scene and sky-box parts follow.
//
// GL: Create, Paint, SetParts, SetResolution and Destroy run with the window's context
// current (GLPlatform::ViewFramebuffer() is the window's framebuffer). Create installs
// the preview's own program pool as the process-wide pool; Destroy removes it again.
//
//   EditorPreview preview;
//   preview.Create(600, 500);          // client size in pixels
//   preview.SetParts(parts);           // owned by the caller
//   preview.Paint();                   // every 40 ms
//
// Paint tries the scene mutex and skips the frame when the editor holds it.
#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/ParticleEditorController.h"
#include "engine/FrameTimer.h"
#include "nuvik/Matrix4.h"

namespace Orvix {

class CGLProgramPool;
class MakeupSuit;
class SVFilterBase;

struct PreviewResolution {
    int width;
    int height;
    const char* name;
};

class EditorPreview : public EditorPreviewSink {
public:
    static constexpr int kInitialResolution = 1;

    EditorPreview();
    ~EditorPreview() override;
    EditorPreview(const EditorPreview&) = delete;
    EditorPreview& operator=(const EditorPreview&) = delete;

    // "540x960", "720x1280", "1080x1920", "960x540", "1280x720", "1920x1080".
    static const std::vector<PreviewResolution>& Resolutions();
    // The size (w, h) of the picture fitted into the window: full width, or full height
    // when the width-fitted height would not fit.
    static void FitSize(int clientWidth, int clientHeight, int renderWidth, int renderHeight, int* w, int* h);
    // The camera pose gluLookAt builds (row order).
    static nuvik::Matrix4 LookAt(const float eye[3], const float target[3], const float up[3]);

    bool Create(int clientWidth, int clientHeight);
    void Destroy();
    // Installs the preview's own program pool as the process-wide one when another was
    // installed since (the real-time view installs its own while it plays): the parts the
    // editor builds and draws take their programs from the pool of the preview's context.
    // Paint and SetParts call it; so does the window before each call it runs with the
    // context current.
    void UsePool();
    bool IsCreated() const { return mCreated; }
    void SetClientSize(int width, int height);

    // EditorPreviewSink.
    void SetParts(const std::vector<MakeupPart*>& parts) override;
    std::mutex& SceneMutex() override { return mSceneMutex; }
    void Repaint() override {
        if (mRepaint) mRepaint();
    }
    void ResetView() override;
    void SetResolution(int index) override;

    // The window's request to be drawn again.
    void SetRepaintCallback(std::function<void()> repaint) { mRepaint = std::move(repaint); }
    // How the window makes its context current (true when it then is); without one the
    // caller's context is taken to be current (tests on an offscreen context).
    void SetMakeCurrentCallback(std::function<bool()> makeCurrent) { mMakeCurrent = std::move(makeCurrent); }
    bool MakeCurrent() override;

    // One frame with the time since the previous one; false when skipped.
    bool Paint();
    // The next Paint steps the scene by the time from now, not by the time since the last
    // paint (the window was hidden in between: the particles go on from where they were).
    void RestartClock() { mTimer.NowMs(); }
    // One frame with a given time step (tests).
    bool PaintFrame(float dtMs);

    // Mouse in window pixels (y down).
    void MouseDown(float x, float y);
    void MouseMove(float x, float y);
    void MouseUp(float x, float y);
    // Turns the camera by a drag from (x0, y0) to (x1, y1) (centred, y up).
    void OrbitCamera(bool commit, float x0, float y0, float x1, float y1);

    const nuvik::Matrix4& ViewMatrix() const { return mView; }
    int RenderWidth() const { return mRenderWidth; }
    int RenderHeight() const { return mRenderHeight; }
    // The last rendered picture (RGBA rows, row 0 first), read back from the suit.
    std::vector<uint8_t> ReadPicture() const;
    MakeupSuit* Suit() const { return mSuit.get(); }

private:
    void Present(GLuint texture);
    void CreateTextures();
    void DeleteTextures();

    std::mutex mSceneMutex;
    std::mutex mRenderMutex;
    std::unique_ptr<MakeupSuit> mSuit;
    std::unique_ptr<CGLProgramPool> mPool;
    uint64_t mPoolSerial = 0;
    std::unique_ptr<SVFilterBase> mOutputFilter;
    FrameTimer mTimer;
    std::vector<uint8_t> mPixels;
    int mRenderWidth = 720;
    int mRenderHeight = 1280;
    GLuint mInputTexture = 0;
    GLuint mOutputTexture = 0;
    int mClientWidth = 0;
    int mClientHeight = 0;
    bool mCreated = false;
    nuvik::Matrix4 mView;
    bool mDragging = false;
    float mDragStart[2] = {0, 0};
    float mPitchAxis[3] = {1, 0, 0};
    float mYawAxis[3] = {0, 0, 1};
    float mEye[3] = {0, 0, 0};
    float mTarget[3] = {0, 1, 0};
    float mUp[3] = {0, 0, -1};
    std::function<void()> mRepaint;
    std::function<bool()> mMakeCurrent;
};

}  // namespace Orvix
