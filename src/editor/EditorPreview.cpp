/*
 * Draws the edited particle scene into an offscreen picture and shows that picture centred in the
 * window. Create sets up the program pool, output filter and textures, SetParts fills the suit,
 * and Paint measures the time step for PaintFrame, which renders the suit and calls Present. Mouse
 * drags pass through OrbitCamera into mView, which the next frame publishes as the rotation
 * matrix. PaintFrame tries the scene mutex first and skips the frame when it is busy, then takes
 * the render mutex, which SetResolution and Destroy also hold while they replace GL objects.
 */
#include "editor/EditorPreview.h"

#include <cmath>

#include "engine/DoubleBufferTarget.h"
#include "engine/GlobalStateService.h"
#include "engine/MakeupSuit.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "render/SVFilterBase.h"

namespace Orvix {

namespace {

// Multiplies by the upper left 3x3 part in row order and leaves out the translation, so a point at
// the origin stays there.
void Apply3(const nuvik::Matrix4& m, const float in[3], float out[3]) {
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[1] * y + m[2] * z;
    out[1] = m[4] * x + m[5] * y + m[6] * z;
    out[2] = m[8] * x + m[9] * y + m[10] * z;
}

}  // namespace

EditorPreview::EditorPreview() { ResetView(); }

EditorPreview::~EditorPreview() {
    // GL objects need the context: the window calls Destroy while it is current.
    if (mCreated) OV_LOGW("EditorPreview::~EditorPreview(): destroyed without Destroy()");
}

const std::vector<PreviewResolution>& EditorPreview::Resolutions() {
    static const std::vector<PreviewResolution> kTable = {
        {540, 960, "540x960"},   {720, 1280, "720x1280"}, {1080, 1920, "1080x1920"},
        {960, 540, "960x540"},   {1280, 720, "1280x720"}, {1920, 1080, "1920x1080"}};
    return kTable;
}

// Truncates to whole pixels. A 600x500 window with a 720x1280 picture first gives a height of
// 1066, which is over 500, so the width becomes 600 * 500 / 1066 = 281 and the result is 281x500.
// A render width of 0 gives height 0 instead of a division by zero.
void EditorPreview::FitSize(int clientWidth, int clientHeight, int renderWidth, int renderHeight, int* w, int* h) {
    int fw = clientWidth;
    int fh = renderWidth > 0 ? static_cast<int>(static_cast<double>(clientWidth) / renderWidth * renderHeight) : 0;
    if (fh > clientHeight && fh > 0) {
        fw = static_cast<int>(clientWidth * (static_cast<double>(clientHeight) / fh));
        fh = clientHeight;
    }
    *w = fw;
    *h = fh;
}

// Builds an orthonormal basis from the forward vector f, the side vector s = f x up and the true
// up vector u = s x f. The rows are s, u and -f, and the last column moves the eye to the origin.
// `up` need not be perpendicular to f, but it must not be parallel to it, or s has no direction.
nuvik::Matrix4 EditorPreview::LookAt(const float eye[3], const float target[3], const float up[3]) {
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    auto normalise = [](float v[3]) {
        const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A zero vector is left as it is, which avoids dividing by zero.
        if (n > 0.0f)
            for (int i = 0; i < 3; ++i) v[i] /= n;
    };
    auto cross = [](const float a[3], const float b[3], float out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    normalise(f);
    float s[3], u[3];
    cross(f, up, s);
    normalise(s);
    cross(s, f, u);
    const float values[16] = {s[0],  s[1],  s[2],  -dot(s, eye), u[0], u[1], u[2], -dot(u, eye),
                              -f[0], -f[1], -f[2], dot(f, eye),  0,    0,    0,    1};
    return nuvik::Matrix4(values);
}

void EditorPreview::CreateTextures() {
    // Four zero bytes per pixel, 3686400 bytes for 720x1280. PaintFrame uploads this buffer as the
    // suit's input, so its size has to match the textures made below.
    mPixels.assign(static_cast<size_t>(mRenderWidth) * static_cast<size_t>(mRenderHeight) * 4, 0);
    mInputTexture = CreateTexture(mRenderWidth, mRenderHeight);
    mOutputTexture = CreateTexture(mRenderWidth, mRenderHeight);
}

void EditorPreview::DeleteTextures() {
    if (mInputTexture) glDeleteTextures(1, &mInputTexture);
    if (mOutputTexture) glDeleteTextures(1, &mOutputTexture);
    // Zeroed ids and an empty mPixels make PaintFrame return false until CreateTextures has run
    // again, and a second call deletes nothing.
    mInputTexture = mOutputTexture = 0;
    mPixels.clear();
}

// A repeated call returns true and ignores the new client size; SetClientSize is the way to change
// that.
bool EditorPreview::Create(int clientWidth, int clientHeight) {
    if (mCreated) return true;
    mPool = std::make_unique<CGLProgramPool>();
    CGLProgramPool::SetProgramPool(mPool.get());
    // Read after the installation, so that UsePool can tell a later installation by someone else
    // from this one.
    mPoolSerial = CGLProgramPool::InstallSerial();
    mOutputFilter = std::make_unique<SVFilterBase>();
    mOutputFilter->Initialize();
    mClientWidth = clientWidth;
    mClientHeight = clientHeight;
    CreateTextures();
    ResetView();
    mCreated = true;
    return true;
}

// Frees the suit and the filter while the pool still exists, and the pool last. A call before
// Create, or a second one, does nothing.
void EditorPreview::Destroy() {
    if (!mCreated) return;
    std::lock_guard<std::mutex> render(mRenderMutex);
    if (mSuit) mSuit->Clear();
    mSuit.reset();
    if (mOutputFilter) mOutputFilter->Release();
    mOutputFilter.reset();
    DeleteTextures();
    // Another owner may have installed its pool in the meantime; that one is left in place.
    if (CGLProgramPool::GetProgramPool() == mPool.get()) CGLProgramPool::SetProgramPool(nullptr);
    mPool.reset();
    mCreated = false;
}

void EditorPreview::UsePool() {
    if (!mPool || CGLProgramPool::InstallSerial() == mPoolSerial) return;
    CGLProgramPool::SetProgramPool(mPool.get());
    // Taken again after installing, so that the next call does not mistake the preview's own
    // installation for a foreign one.
    mPoolSerial = CGLProgramPool::InstallSerial();
}

bool EditorPreview::MakeCurrent() {
    if (!mCreated) return false;  // no GL objects can be made before the preview is
    // A failed callback returns before UsePool, so the process-wide pool stays untouched when the
    // context could not be made current.
    if (mMakeCurrent && !mMakeCurrent()) return false;
    UsePool();
    return true;
}

void EditorPreview::SetClientSize(int width, int height) {
    mClientWidth = width;
    mClientHeight = height;
}

// Creates the suit and its render target on first use and reuses them afterwards. No mutex is
// taken here; a caller that holds SceneMutex() makes Paint skip its frames meanwhile.
void EditorPreview::SetParts(const std::vector<MakeupPart*>& parts) {
    UsePool();
    if (!mSuit) {
        mSuit = std::make_unique<MakeupSuit>();
        mSuit->SetRenderTarget(std::make_unique<DoubleBufferTarget>());
    }
    mSuit->Clear();
    mSuit->SetParts(parts, SuitFlags{});
    // Restarts the clock, so that the time spent on building and setting the parts does not enter
    // the first time step.
    mTimer.NowMs();
}

// At rest the eye is at the origin, looks along +Y and has -Z as up. The drag axes go back too,
// pitch to X and yaw to Z, because OrbitCamera turns them along with the pose.
void EditorPreview::ResetView() {
    const float eye[3] = {0, 0, 0}, target[3] = {0, 1, 0}, up[3] = {0, 0, -1};
    mView = LookAt(eye, target, up);
    for (int i = 0; i < 3; ++i) {
        mEye[i] = eye[i];
        mTarget[i] = target[i];
        mUp[i] = up[i];
    }
    mPitchAxis[0] = 1, mPitchAxis[1] = 0, mPitchAxis[2] = 0;
    mYawAxis[0] = 0, mYawAxis[1] = 0, mYawAxis[2] = 1;
}

// An index outside the table is ignored. Before Create just the size is stored, and Create then
// allocates the textures for it.
void EditorPreview::SetResolution(int index) {
    if (index < 0 || index >= static_cast<int>(Resolutions().size())) return;
    std::lock_guard<std::mutex> render(mRenderMutex);
    const PreviewResolution& r = Resolutions()[static_cast<size_t>(index)];
    if (r.width == mRenderWidth && r.height == mRenderHeight && mInputTexture) return;
    if (mCreated) DeleteTextures();
    mRenderWidth = r.width;
    mRenderHeight = r.height;
    if (mCreated) CreateTextures();
}

bool EditorPreview::Paint() {
    if (!mCreated) return false;
    std::unique_lock<std::mutex> scene(mSceneMutex, std::try_to_lock);
    // A skipped frame leaves the clock alone, so the next painted frame's step covers the skipped
    // time as well.
    if (!scene.owns_lock()) return false;
    mTimer.NowMs();
    const float dtMs = static_cast<float>(mTimer.DeltaMs());
    // PaintFrame tries the same mutex, which is not recursive, so it has to be released before the
    // call.
    scene.unlock();
    return PaintFrame(dtMs);
}

bool EditorPreview::PaintFrame(float dtMs) {
    if (!mCreated || !mOutputFilter || mPixels.empty() || !mInputTexture || !mOutputTexture) return false;
    std::unique_lock<std::mutex> scene(mSceneMutex, std::try_to_lock);
    if (!scene.owns_lock()) return false;
    std::lock_guard<std::mutex> render(mRenderMutex);
    UsePool();
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glViewport(0, 0, mClientWidth, mClientHeight);
    // Light grey, 240 / 255 = 0.9411765, which stays visible around the fitted picture.
    glClearColor(0.9411765f, 0.9411765f, 0.9411765f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    UpdateTexture(mInputTexture, mPixels.data(), mRenderWidth, mRenderHeight);
    // The plain input is shown when there is no suit or its target has no front texture.
    GLuint shown = mInputTexture;
    if (mSuit) {
        auto state = GlobalStateService::getInstance();
        // mView is in row order; the transpose puts it in column order for the global state.
        state->SetRotationMatrix(mView.getTranspose());
        state->useFirstReferencePair = true;
        state->frameRect = RectF{0.0f, 0.0f, static_cast<float>(mRenderWidth), static_cast<float>(mRenderHeight)};
        mSuit->SetInputTexture(mInputTexture);
        mSuit->SetOutputTexture(mOutputTexture);
        mSuit->SetSize(mRenderWidth, mRenderHeight);
        mSuit->SetBorrowInput(true);
        mSuit->Render(0, nullptr, 1.0f, dtMs);
        if (SuitRenderTarget* target = mSuit->RenderTarget())
            if (target->FrontTexture() != 0) shown = target->FrontTexture();
    }
    Present(shown);
    return true;
}

// Draws a quad centred on the origin and moves it to the window's centre. A 281x500 picture in a
// 600x500 window covers x from 159.5 to 440.5. The projection has y up and the top corners take v
// = 0, so row 0 of the texture appears at the top.
void EditorPreview::Present(GLuint texture) {
    int w = 0, h = 0;
    FitSize(mClientWidth, mClientHeight, mRenderWidth, mRenderHeight, &w, &h);
    const float hw = static_cast<float>(w) / 2.0f, hh = static_cast<float>(h) / 2.0f;
    const float positions[8] = {-hw, hh, hw, hh, -hw, -hh, hw, -hh};
    const float texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0.0f, static_cast<float>(mClientWidth), 0.0f,
                                                             static_cast<float>(mClientHeight), -1.0f, 1.0f);
    nuvik::Matrix4 model;
    model.translate(static_cast<float>(mClientWidth) / 2.0f, static_cast<float>(mClientHeight) / 2.0f, 0.0f);
    const nuvik::Matrix4 mvp = projection * model;
    // Bound again because the suit has rendered to its own target since PaintFrame bound it.
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    mOutputFilter->BindSource(texture, mRenderWidth, mRenderHeight, 0);
    mOutputFilter->RenderSourceToScreen(mvp.getTranspose(), positions, texcoords, mClientWidth, mClientHeight);
}

// Attaches the suit's front texture to a temporary framebuffer, reads it and binds the window's
// framebuffer again. The result is empty before anything was rendered, and the context must be
// current.
std::vector<uint8_t> EditorPreview::ReadPicture() const {
    std::vector<uint8_t> out;
    if (!mSuit || !mSuit->RenderTarget() || mSuit->RenderTarget()->FrontTexture() == 0) return out;
    out.resize(static_cast<size_t>(mRenderWidth) * static_cast<size_t>(mRenderHeight) * 4);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mSuit->RenderTarget()->FrontTexture(),
                           0);
    glReadPixels(0, 0, mRenderWidth, mRenderHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteFramebuffers(1, &fbo);
    return out;
}

// Stores the start relative to the window's centre with y up. In a 600x500 window the point (450,
// 100) becomes (150, 150).
void EditorPreview::MouseDown(float x, float y) {
    mDragging = true;
    mDragStart[0] = x - static_cast<float>(mClientWidth) / 2.0f;
    mDragStart[1] = static_cast<float>(mClientHeight) / 2.0f - y;
}

void EditorPreview::MouseMove(float x, float y) {
    if (!mDragging) return;
    // Each move is measured from the start of the drag and not committed, so the stored pose stays
    // fixed and rounding errors do not add up while dragging.
    OrbitCamera(false, mDragStart[0], mDragStart[1], x - static_cast<float>(mClientWidth) / 2.0f,
                static_cast<float>(mClientHeight) / 2.0f - y);
}

void EditorPreview::MouseUp(float x, float y) {
    if (!mDragging) return;
    // The release commits the pose, and the next drag starts from it.
    OrbitCamera(true, mDragStart[0], mDragStart[1], x - static_cast<float>(mClientWidth) / 2.0f,
                static_cast<float>(mClientHeight) / 2.0f - y);
    mDragging = false;
}

void EditorPreview::OrbitCamera(bool commit, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float rw = static_cast<float>(mRenderWidth), rh = static_cast<float>(mRenderHeight);
    // A drag over the full render height turns 90 degrees, and one over the full render width
    // turns 90 * height / width. At 720x1280, 128 pixels up give 9 degrees of pitch and 72 pixels
    // to the right give 16 degrees of yaw.
    const float a1 = dy / rh * 90.0f;
    const float a2 = dx / rw * (rh * 90.0f / rw);
    nuvik::Matrix4 r1, r2;
    r1.rotate(a1, mPitchAxis[0], mPitchAxis[1], mPitchAxis[2]);
    r2.rotate(a2, mYawAxis[0], mYawAxis[1], mYawAxis[2]);
    const nuvik::Matrix4 a = r2 * r1;
    float eye[3], target[3], up[3];
    Apply3(a, mEye, eye);
    Apply3(a, mTarget, target);
    Apply3(a, mUp, up);
    // The yaw axis is turned by the pitch and the pitch axis by the yaw, so the next drag turns
    // about axes that have moved with the camera. The eye starts at the origin and a rotation
    // keeps it there, so the view remains a pure rotation.
    if (commit) {
        float yaw[3], pitch[3];
        Apply3(r1, mYawAxis, yaw);
        Apply3(r2, mPitchAxis, pitch);
        for (int i = 0; i < 3; ++i) {
            mEye[i] = eye[i];
            mTarget[i] = target[i];
            mUp[i] = up[i];
            mYawAxis[i] = yaw[i];
            mPitchAxis[i] = pitch[i];
        }
    }
    mView = LookAt(eye, target, up);
}

}  // namespace Orvix
