#pragma once
// MakeupPuzzlePart ("PUZZLE", type code 21): the picture around the face as a sliding-tile
// puzzle (PuzzleBoard holds the rules).
//
// Inputs:  the frame so far (target's front texture), the face rectangle, touches (down,
//          move, up in frame coordinates) and part messages 4 and 7 (instant scramble).
// Output:  a square board (side = the smaller frame side): the "Path" background image,
//          then every tile showing the frame region of its home slot at its current
//          slot; the board is placed like a static part's material (LocateMethod
//          geometry, FilterType blend pass) into the back texture; a full-frame quad.
// Posts:   0 after a scramble on message 4, 6 after one on message 7, 6 then 2 when a
//          drop leaves the board solved.
// Keys (after the static part's): "Path" background image, "Size" "rows,columns" (2,2;
//   each at least 2, at most 64 slots, otherwise logged and 2 x 2 kept), "MissTileImage"
//   empty slot (-1: random), "FaceRectScale" cut region / face rectangle (0: nothing is
//   drawn), "RandomDegree" slides of a scramble (0: 5 x slots).
// Example:
//   <dict><key>Type</key><string>PUZZLE</string><key>Size</key><string>3,3</string>
//   <key>FaceRectScale</key><string>1.6</string><key>LocateMethod</key><string>1</string>
//   <key>FilterType</key><string>0</string><key>Path</key><string>board.png</string></dict>
// While scrambling, one slide happens every 500 ms of rendered time with a tracked face.
// Touches arrive raw through a touch listener of the owner suit's input manager: the
// tile follows the finger from its touch-down point, and a second finger is ignored
// while one drags; a scramble (message 4 or 7) cancels a drag in progress, and a drop
// moves a tile only into the empty slot. Without an input manager (logged "InputManager not inited" at Prepare
// and destruction) the part draws and scrambles but gets no touches or messages; a
// second Prepare replaces its listeners (the message listener with a logged error).
// Shaders: "Shaders/puzzle.vs", "Shaders/puzzle.fs". GL thread only.
#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/InputManager.h"
#include "engine/TouchListener.h"
#include "parts/generic/MakeupStaticPart.h"
#include "parts/rules/PuzzleBoard.h"

namespace Orvix {

class CGLProgram;

// The cut region of the face rectangle in frame pixels (x0, y0, width, height); false
// when the scale or the result is empty.
bool PuzzleCutRegion(float faceX, float faceY, float faceW, float faceH, float scale, int frameWidth,
                     int frameHeight, float region[4]);

class MakeupPuzzlePart : public MakeupStaticPart {
public:
    MakeupPuzzlePart();
    ~MakeupPuzzlePart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    // The game's random source draws from the part's own stream.
    void SetRandomStream(uint32_t stream) override;
    void Update(float dtMs) override { mFrameStepMs = dtMs; }
    void UpdateFace(SuitFace* face) override { mCurrentFace = face; }
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t) override {}
    void ResetTrigger() override {}

    void OnTouchDown(float x, float y, int finger);
    void OnTouchMove(float x, float y, int finger);
    void OnTouchUp(float x, float y, int finger);
    void OnPartMessage(int code);

    PuzzleBoard& Board() { return mBoard; }
    const std::string& BackgroundPath() const { return mBackgroundPath; }
    float FaceRectScale() const { return mFaceRectScale; }
    float SlideIntervalMs() const { return mSlideIntervalMs; }
    GLuint WorkTexture() const { return mWorkTexture; }
    int Side() const { return mSide; }

private:
    MakeupPuzzlePart(const MakeupPuzzlePart&) = default;
    void ReleaseGL();
    void Post(int code);
    // Touch point into the board's material space (left as it is when the placement has
    // no mapping).
    void ToMaterial(float* x, float* y);
    void DrawBoard(SuitRenderTarget* target, const float region[4]);

    PuzzleBoard mBoard;
    std::vector<float> mPositions, mTexCoords, mMatrixIndices;
    CGLProgram* mPuzzleProgram = nullptr;  // owned
    GLuint mBackgroundTexture = 0;         // owned
    GLuint mWorkTexture = 0;               // owned
    GLuint mFramebuffer = 0;               // owned
    int mSide = 0;
    std::string mBackgroundPath;
    float mFaceRectScale = 0.0f;
    SuitFace* mCurrentFace = nullptr;
    float mSlideIntervalMs = 0.0f;
    float mSlideClockMs = 0.0f;
    float mFrameStepMs = 0.0f;
    InputManager::MessageListener* mMessageListener = nullptr;  // owned
    TouchListener* mTouchListener = nullptr;                     // owned
    InputManager* mListeningTo = nullptr;  // where both listeners were added
};

}  // namespace Orvix
