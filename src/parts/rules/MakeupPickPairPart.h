#pragma once
// MakeupPickPairPart ("PickPair", type code 35): a memory game of eight cards in a 3 x 3
// board around a countdown cell. Each card shows a crop of the user's face with one of
// four makeup looks; the cards are shown, covered, and the user taps two covered cards at
// a time to find the pairs before the countdown runs out (PickPairGame holds the rules).
//
// Inputs:  the frame so far (front texture), the face rectangle, taps (gesture listener).
// Output:  the board (boardWidth x boardHeight = shorter x longer frame side) drawn into
//          its own texture, placed like a static part's material (LocateMethod,
//          FilterType) into the back texture.
// Keys (after the static part's): "CoverVideoPath", "CoverVideoType", "CoverVideoInfo"
//   (all three), "CoverVideoFPS" (20), "TimerVideoPath", "TimerVideoType",
//   "TimerVideoInfo" (all three; its frame count sets the time limit in seconds),
//   "BackgroundPath", "MaskPath" (face crop mask; shaders "Shaders/BaseTextureMask.vs/.fs"),
//   "MakeupVideos" (array of dicts "Path", "Type", "Info", "FPS" 20: the look of pair p),
//   "Drawable2Ds" (array of drawables tagged "Logo", "Win", "Lose" (animations) or
//   "Button"), "WinSound", "LoseSound", "CoverSound", "UnCoverSound", "ShowHintDelta"
//   (1500 ms), "WrongPickDelta" (500), "WinDelta" (3000), "LoseDelta" (3000),
//   "FaceRectExtend" "left,top,right,bottom" in face widths.
// Part messages posted: 1 lost, 2 won. A "CoverVideoFPS" below 1 keeps 20; a pair
// without a makeup video shows no look. GL thread only.
#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/GestureListener.h"
#include "parts/generic/MakeupStaticPart.h"
#include "parts/rules/PickPairGame.h"

namespace Orvix {

class AnimatedDrawable2D;
class CGLProgram;
class Drawable2D;
class InputManager;
class MVideoDecoder;

struct PickPairVideo {
    std::vector<int32_t> info;
    std::string path;
    int32_t type = 0;
    MVideoDecoder* decoder = nullptr;  // lent by the movie pool
    int32_t width = 0, height = 0;
    float frameIntervalMs = 50.0f;
};

class MakeupPickPairPart : public MakeupStaticPart {
public:
    MakeupPickPairPart();
    ~MakeupPickPairPart() override;

    // Cell quads (9 cells x 6 vertices, normalised device coordinates) of a board.
    static std::vector<float> CellQuads(int boardWidth, int boardHeight);
    // Texture coordinates of the extended face rectangle (6 vertices).
    static std::vector<float> FaceUVs(float x, float y, float w, float h, int imageWidth, int imageHeight,
                                      const float extend[4]);

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    // The game's random source draws from the part's own stream.
    void SetRandomStream(uint32_t stream) override;
    void Update(float dtMs) override { mFrameStepMs = dtMs; }
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    void SetCoverVideo(const std::string& path, int type, const std::vector<int32_t>& info, float fps);
    void SetTimerVideo(const std::string& path, int type, const std::vector<int32_t>& info);
    void AddMakeupVideo(const std::string& path, int type, const std::vector<int32_t>& info, float fps);
    void OnTap(float x, float y, int count);

    PickPairGame& Game() { return mGame; }
    int BoardWidth() const { return mBoardWidth; }
    int BoardHeight() const { return mBoardHeight; }
    GLuint BoardTexture() const { return mBoardTexture; }
    const PickPairVideo& CoverVideo() const { return mCover; }
    const PickPairVideo& TimerVideo() const { return mTimer; }
    const std::vector<PickPairVideo>& MakeupVideos() const { return mMakeupVideos; }
    const std::string& BackgroundPath() const { return mBackgroundPath; }
    const std::string& MaskPath() const { return mMaskPath; }
    const float* FaceRectExtend() const { return mExtend; }
    Drawable2D* Button() const { return mButton.get(); }
    AnimatedDrawable2D* Logo() const { return mLogo.get(); }
    AnimatedDrawable2D* Win() const { return mWin.get(); }
    AnimatedDrawable2D* Lose() const { return mLose.get(); }
    const std::string& Sound(const std::string& name) const;

private:
    void ReleaseVideos();
    void SetupBoard(int imageWidth, int imageHeight);
    void RunEvents();
    void DrawQuads(GLuint texture, GLuint mask, const float* positions, const float* uvs, int count);
    void DrawCards(GLuint texture, GLuint mask, const std::vector<int>& cards, const float* uvs);
    GLuint Decode(PickPairVideo& video, int32_t frame, GLuint* texture);

    PickPairGame mGame;
    std::vector<float> mCellQuads;
    std::vector<float> mCardUVs;
    std::vector<float> mFaceUVs;
    int mBoardWidth = 0, mBoardHeight = 0;
    CGLProgram* mMaskProgram = nullptr;  // owned
    CGLProgram* mBaseProgram = nullptr;  // from the pool
    std::unique_ptr<GestureListener> mGestures;
    InputManager* mListeningTo = nullptr;
    GLuint mMaskTexture = 0, mCoveredTexture = 0, mUncoveredTexture = 0, mCoverFrameTexture = 0;
    GLuint mBackgroundTexture = 0, mTimerTexture = 0, mBoardTexture = 0, mFramebuffer = 0;
    std::vector<GLuint> mMakeupTextures;
    PickPairVideo mCover, mTimer;
    std::vector<PickPairVideo> mMakeupVideos;
    std::string mBackgroundPath, mMaskPath;
    std::unique_ptr<AnimatedDrawable2D> mWin, mLose, mLogo;
    std::unique_ptr<Drawable2D> mButton;
    std::string mWinSound, mLoseSound, mUnCoverSound, mCoverSound;
    float mExtend[4] = {0, 0, 0, 0};
    float mFrameStepMs = 0.0f;
    SuitFace* mFace = nullptr;
};

}  // namespace Orvix
