/*
 * Runs a tile puzzle whose picture is the face area of the current frame, so the tiles keep
 * showing live video while they are moved. Prepare builds the per-tile vertex data, the shader
 * program and the input listeners, and has to run before Render, which makes the square work
 * texture on first use. On each frame Render may advance the scramble, cuts a region around the
 * face, has DrawBoard paint background and tiles into the work texture, and then draws that
 * texture through the static part's geometry and main pass. Touches and part messages arrive
 * through the listeners and change the same mBoard that DrawBoard reads.
 */
#include "parts/rules/MakeupPuzzlePart.h"

#include <algorithm>
#include <string>

#include "config/OVPugiAny.h"
#include "config/OVPugiDict.h"
#include "engine/MakeupSuit.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "parts/rules/GameDraw.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"
#include "render/SVFilterBase.h"

namespace Orvix {

// Pads the face rectangle and fits it into the frame. The padding is taken from the width alone
// and added to both axes: x = 100, y = 100, w = 200, h = 300 with s = 1.5 gives d = 100, so the
// region starts at 50, 50 and measures 300 x 400. Returns false and leaves region untouched when
// the input gives no usable area.
bool PuzzleCutRegion(float x, float y, float w, float h, float s, int fw, int fh, float region[4]) {
    if (!(s > 0.0f) || !(w > 0.0f) || fw <= 0 || fh <= 0) return false;
    const float d = (s - 1.0f) * w;
    float x0 = x - d / 2.0f, y0 = y - d / 2.0f, W = w + d, H = h + d;
    // A scale below 1 makes d negative, which can use up a flat rectangle: w = 200, h = 80, s =
    // 0.5 gives d = -100 and H = -20.
    if (!(W > 0.0f) || !(H > 0.0f)) return false;
    const float kx = fw / W, ky = fh / H;
    // The smaller ratio shrinks both sides, so an oversized region fits the frame and keeps its
    // aspect ratio.
    const float k = kx <= ky ? kx : ky;
    if (k < 1.0f) {
        W *= k;
        H *= k;
    }
    // Moves the region back inside without resizing it: in a frame 720 wide, x0 = 500 with W = 300
    // ends at 800, so x0 becomes 720 - 1 - 300 = 419. The max with 0 covers a region as wide as
    // the frame, where the subtraction would give -1.
    if (x0 < 0.0f) x0 = 0.0f;
    else if (x0 + W >= fw) x0 = std::max(0.0f, fw - 1.0f - W);
    if (y0 < 0.0f) y0 = 0.0f;
    else if (y0 + H >= fh) y0 = std::max(0.0f, fh - 1.0f - H);
    region[0] = x0;
    region[1] = y0;
    region[2] = W;
    region[3] = H;
    return true;
}

MakeupPuzzlePart::MakeupPuzzlePart() { mTypeCode = kPartTypePuzzle; }

// Both listeners hold callbacks into this object, so they are taken off the manager recorded by
// Prepare before being deleted; otherwise it could call into a destroyed part.
MakeupPuzzlePart::~MakeupPuzzlePart() {
    ReleaseGL();
    if (mTouchListener) {
        if (mListeningTo) mListeningTo->RemoveTouchListener(mTouchListener);
        else OV_LOGE("InputManager not inited");
        delete mTouchListener;
    }
    if (mMessageListener) {
        if (mListeningTo) mListeningTo->RemoveMessageListener(mMessageListener);
        delete mMessageListener;
    }
}

// Frees the GL objects this class owns and zeroes the handles, so a repeated call does nothing and
// Render sees that it must create the work texture again. Needs the GL context to be current.
void MakeupPuzzlePart::ReleaseGL() {
    delete mPuzzleProgram;
    mPuzzleProgram = nullptr;
    if (mBackgroundTexture) glDeleteTextures(1, &mBackgroundTexture);
    if (mWorkTexture) glDeleteTextures(1, &mWorkTexture);
    if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
    mBackgroundTexture = mWorkTexture = mFramebuffer = 0;
}

// Forgets the handles without freeing them. In a fresh copy they still belong to the source part,
// and deleting them here would destroy the source's textures, program and listeners.
void MakeupPuzzlePart::ClearRuntimeHandles() {
    MakeupStaticPart::ClearRuntimeHandles();
    mPuzzleProgram = nullptr;
    mBackgroundTexture = mWorkTexture = mFramebuffer = 0;
    mMessageListener = nullptr;
    mTouchListener = nullptr;
    mListeningTo = nullptr;
    mCurrentFace = nullptr;
}

// The member-wise copy shares raw handles with the source, so they must be cleared before Prepare,
// whose first step would otherwise release the source's GL objects. Prepare then gives the copy
// its own program, background and listeners.
std::unique_ptr<MakeupPart> MakeupPuzzlePart::Clone() const {
    std::unique_ptr<MakeupPuzzlePart> copy(new MakeupPuzzlePart(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

// The static part reads the dictionary first and alone decides the return value. Keys absent from
// the dictionary leave the current settings as they are.
bool MakeupPuzzlePart::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupStaticPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "Path") mBackgroundPath = value.ToPath();
        else if (key == "Size") mBoard.SetSizeText(value.GetString());
        else if (key == "MissTileImage") mBoard.SetMissingSlot(value.ToInt());
        else if (key == "FaceRectScale") mFaceRectScale = value.ToFloat();
        else if (key == "RandomDegree") mBoard.SetScrambleLength(value.ToInt());
    }
    return ok;
}

void MakeupPuzzlePart::Prepare() {
    ReleaseGL();
    RemakePasses();
    mBoard.Prepare();
    // One slot stays empty, so a 3 x 3 board has 8 tiles: 8 x 12 = 96 position floats (six
    // vertices of x, y) and 8 x 6 = 48 matrix indices.
    const int tiles = mBoard.SlotCount() - 1;
    mPositions.assign(12 * tiles, 0.0f);
    mTexCoords.assign(12 * tiles, 0.0f);
    mMatrixIndices.assign(6 * tiles, 0.0f);
    // Two triangles spanning -1 to 1. DrawBoard writes its texture coordinates in this same corner
    // order, so the two lists must change together.
    static const float kCorners[12] = {-1, 1, -1, -1, 1, 1, -1, -1, 1, 1, 1, -1};
    for (int k = 0; k < tiles; ++k) {
        std::copy(kCorners, kCorners + 12, mPositions.begin() + 12 * k);
        // All six vertices of a tile carry its number, which is how the shader input a_matIdx ties
        // them to one entry of u_matrices.
        std::fill(mMatrixIndices.begin() + 6 * k, mMatrixIndices.begin() + 6 * k + 6, static_cast<float>(k));
    }
    mPuzzleProgram = new CGLProgram(-1, "Shaders/puzzle.vs", "Shaders/puzzle.fs", nullptr);
    // Listeners of an earlier Prepare leave the manager they were added to.
    InputManager* const previous = mListeningTo;
    InputManager* const input = mOwner ? mOwner->GetInputManager() : nullptr;
    mListeningTo = input;
    if (mTouchListener) {
        if (previous) previous->RemoveTouchListener(mTouchListener);
        delete mTouchListener;
    }
    mTouchListener = new TouchListener();
    mTouchListener->OnTouchDown = [this](float x, float y, int32_t finger) { OnTouchDown(x, y, finger); };
    mTouchListener->OnTouchMove = [this](float x, float y, int32_t finger) { OnTouchMove(x, y, finger); };
    mTouchListener->OnTouchUp = [this](float x, float y, int32_t finger) { OnTouchUp(x, y, finger); };
    if (input) input->AddTouchListener(mTouchListener);
    else OV_LOGE("InputManager not inited");
    mBackgroundTexture = LoadTextureFromFile(mBackgroundPath);
    if (mSlideIntervalMs <= 0.0f) {
        mSlideIntervalMs = 500.0f;
        OV_LOGI("puzzle:auto move delta is not set");
    }
    SetVisible(true);
    mSlideClockMs = 0.0f;
    if (mMessageListener) {
        OV_LOGE("puzzle part:partMsgListener is not null");
        if (previous) previous->RemoveMessageListener(mMessageListener);
        delete mMessageListener;
    }
    mMessageListener = new InputManager::MessageListener([this](int32_t code) { OnPartMessage(code); });
    if (input) input->AddMessageListener(mMessageListener);
    mPrepared = true;
}

void MakeupPuzzlePart::Post(int code) {
    InputManager* input = mOwner ? mOwner->GetInputManager() : nullptr;
    if (input) input->PostPartMessage(code);
}

// The replies, 0 and 6, are not codes handled here, so receiving them back does not start another
// shuffle.
void MakeupPuzzlePart::OnPartMessage(int code) {
    if (code == 4) {
        mBoard.Shuffle();
        Post(0);
    } else if (code == 7) {
        mBoard.Shuffle();
        Post(6);
    }
}

// Converts a touch point in place for three locate methods; with the others the point goes to the
// board unchanged.
void MakeupPuzzlePart::ToMaterial(float* x, float* y) {
    const int method = LocateMethod();
    if (method == 15 || method == 25 || method == 27) convertToMaterialSpace(x, y, mCurrentFace);
}

// Posts 6 and then 2 only when the board reports true for the touch. OnTouchUp does the same,
// while OnTouchMove posts nothing.
void MakeupPuzzlePart::OnTouchDown(float x, float y, int finger) {
    ToMaterial(&x, &y);
    if (mBoard.TouchDown(x, y, finger, IsVisible(), mRect[2], mRect[3])) {
        Post(6);
        Post(2);
    }
}

void MakeupPuzzlePart::OnTouchMove(float x, float y, int finger) {
    ToMaterial(&x, &y);
    mBoard.TouchMove(x, y, finger, IsVisible(), mRect[2], mRect[3]);
}

void MakeupPuzzlePart::OnTouchUp(float, float, int finger) {
    if (mBoard.TouchUp(finger, IsVisible())) {
        Post(6);
        Post(2);
    }
}

// Paints the board into mWorkTexture. The region is in target pixels and is divided by the target
// size to give texture coordinates: x = 50 and width 300 in a 720 wide target give u0 = 0.069 and
// uW = 0.417, so three columns are 0.139 each.
void MakeupPuzzlePart::DrawBoard(SuitRenderTarget* target, const float region[4]) {
    const int fw = target->Width(), fh = target->Height();
    const int rows = mBoard.Rows(), columns = mBoard.Columns();
    const float u0 = region[0] / fw, uW = region[2] / fw, vTop = region[1] / fh, vH = region[3] / fh;
    const float du = uW / columns, dv = vH / rows;
    int k = 0;
    for (int s = 0; s < mBoard.SlotCount(); ++s) {
        // k counts tiles while s counts slots, so they drift apart after the gap: with slot 4
        // missing on a 3 x 3 board, slot 5 fills tile 4. Exactly one slot must be skipped, because
        // Prepare sized mTexCoords for SlotCount() - 1 tiles.
        if (s == mBoard.MissingSlot()) continue;
        const int r = s / columns, c = s % columns;
        const float U = u0 + c * du, V1 = vTop + (r + 1) * dv, V0 = vTop + r * dv;
        const float uv[12] = {U, V1, U, V0, U + du, V1, U, V0, U + du, V1, U + du, V0};
        std::copy(uv, uv + 12, mTexCoords.begin() + 12 * k);
        ++k;
    }
    if (!mFramebuffer) glGenFramebuffers(1, &mFramebuffer);
    if (!BindTargetTexture(mFramebuffer, mWorkTexture)) OV_LOGE("MakeupPuzzlePart : bind fbo fail");
    glViewport(0, 0, mSide, mSide);
    // There is no clear, so with blending off the full-size background quad is what overwrites the
    // tiles of the previous frame.
    glDisable(GL_BLEND);
    // Background.
    if (CGLProgram* copy = PooledProgram(2)) {
        static const float kPos[8] = {-1, 1, -1, -1, 1, 1, 1, -1};
        static const float kUv[8] = {0, 1, 0, 0, 1, 1, 1, 0};
        const Mat4 identity = IdentityMat4();
        glUseProgram(copy->Program());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mBackgroundTexture);
        copy->SetUniformMatrix4fv("mvpMatrix", identity.data());
        copy->SetUniform1i("materialMap", 0);
        const GLint p = glGetAttribLocation(copy->Program(), "vPosition");
        const GLint t = glGetAttribLocation(copy->Program(), "vUV");
        if (p >= 0 && t >= 0) {
            glEnableVertexAttribArray(p);
            // These pointers are CPU addresses that GL reads during glDrawArrays, so no array
            // buffer may be bound here and the data must stay alive until the draw.
            glVertexAttribPointer(p, 2, GL_FLOAT, GL_FALSE, 0, kPos);
            glEnableVertexAttribArray(t);
            glVertexAttribPointer(t, 2, GL_FLOAT, GL_FALSE, 0, kUv);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glDisableVertexAttribArray(p);
            glDisableVertexAttribArray(t);
        }
    }
    // Tiles: the frame so far, each tile id's home region drawn at its current slot.
    if (mPuzzleProgram && mPuzzleProgram->Program() != 0) {
        glUseProgram(mPuzzleProgram->Program());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, target->FrontTexture());
        Mat4 global = IdentityMat4();
        // Scales the 2-unit tile quad to one cell: with three columns it becomes 2/3 wide, a third
        // of the -1 to 1 range.
        global[0] = 1.0f / columns;
        global[5] = 1.0f / rows;
        mPuzzleProgram->SetUniformMatrix4fv("u_globalTransform", global.data());
        mPuzzleProgram->SetUniform1i("u_tex", 0);
        for (PuzzleTile& tile : mBoard.Tiles()) {
            // Entries with a negative id have no matrix. The other ids must follow the numbering
            // of k above, since the id picks the matrix that moves the vertices of tile k.
            if (tile.id < 0) continue;
            Mat4 m = IdentityMat4();
            m[12] = tile.position[0];
            m[13] = tile.position[1];
            m[14] = tile.position[2];
            tile.dirty = false;
            const std::string name = "u_matrices[" + std::to_string(tile.id) + "]";
            mPuzzleProgram->SetUniformMatrix4fv(name.c_str(), m.data());
        }
        const GLuint program = mPuzzleProgram->Program();
        const GLint p = glGetAttribLocation(program, "a_position");
        const GLint t = glGetAttribLocation(program, "a_uv");
        const GLint i = glGetAttribLocation(program, "a_matIdx");
        if (p >= 0 && t >= 0 && i >= 0) {
            glEnableVertexAttribArray(p);
            glVertexAttribPointer(p, 2, GL_FLOAT, GL_FALSE, 0, mPositions.data());
            glEnableVertexAttribArray(t);
            glVertexAttribPointer(t, 2, GL_FLOAT, GL_FALSE, 0, mTexCoords.data());
            glEnableVertexAttribArray(i);
            glVertexAttribPointer(i, 1, GL_FLOAT, GL_FALSE, 0, mMatrixIndices.data());
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(mMatrixIndices.size()));
            glDisableVertexAttribArray(p);
            glDisableVertexAttribArray(t);
            glDisableVertexAttribArray(i);
        }
    }
    // Framebuffer 0 is left bound, while the viewport stays mSide square and blending stays off,
    // so later drawing has to set its own state.
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void MakeupPuzzlePart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target || !face) return;
    if (!face->IsNoFace()) {
        // The scramble clock runs only while a face is present, though also when the part is
        // hidden. At most one step is taken per frame and the remainder is carried over: from
        // zero, with 33 ms frames and a 500 ms interval, the 16th frame reaches 528, makes a step
        // and keeps 28.
        mSlideClockMs += mFrameStepMs;
        if (mSlideClockMs > mSlideIntervalMs && !mBoard.ScrambleDone()) {
            mSlideClockMs -= mSlideIntervalMs;
            mBoard.ShuffleStep();
        }
    }
    const int fw = face->FrameWidth() > 0 ? face->FrameWidth() : target->Width();
    const int fh = face->FrameHeight() > 0 ? face->FrameHeight() : target->Height();
    // Happens on the first usable frame after Prepare, as ReleaseGL zeroed the handle. A 720 x
    // 1280 frame gives a 720 square, and that size stays until the texture is released.
    if (mWorkTexture == 0) {
        mSide = std::min(fw, fh);
        if (mSide <= 0) return;
        mWorkTexture = CreateTexture(mSide, mSide);
        glBindTexture(GL_TEXTURE_2D, 0);
        SetRectangle(0.0f, 0.0f, static_cast<float>(mSide), static_cast<float>(mSide));
    }
    FaceMeshBuffers buffers = face->MeshBuffers();
    if (!IsVisible()) {
        // A zero index count leaves the face mesh with nothing to draw while the part is hidden.
        if (buffers.indexCount) *buffers.indexCount = 0;
        return;
    }
    const RectF rect = face->Rect();
    float region[4];
    if (face->IsNoFace() ||
        !PuzzleCutRegion(rect.x, rect.y, rect.width, rect.height, mFaceRectScale, target->Width(),
                         target->Height(), region))
        return;
    DrawBoard(target, region);
    // Placement by the locate method (this part always asks for face points, so the
    // static part's own choice, which follows that question, does not apply).
    const int m = LocateMethod();
    if (m == 1 || m == 11 || (m >= 15 && m <= 25) || m == 27) BuildRectGeometry(face);
    else if (m == 0 || (m >= 2 && m <= 10) || (m >= 12 && m <= 14) || m == 26) BuildFaceMeshGeometry(face, m);
    else if (m == 28) BuildHandGeometry(face, m);
    else EmptyGeometry(face);
    if (BindMainPass(target, false)) {
        mMainPass->SetExtraTexture(mWorkTexture, 0);
        mMainPass->SetOpacity(1.0f);
        DrawMesh();
    }
    // Leaves a quad covering the whole target as the face's geometry. This has to follow DrawMesh,
    // which needs the placement built above.
    const float full[4] = {0.0f, 0.0f, static_cast<float>(target->Width()), static_cast<float>(target->Height())};
    BuildQuad(face, full);
}

void MakeupPuzzlePart::SetRandomStream(uint32_t stream) {
    MakeupPart::SetRandomStream(stream);
    mBoard.SetRandom(SeededRandomSource(stream));
}

}  // namespace Orvix
