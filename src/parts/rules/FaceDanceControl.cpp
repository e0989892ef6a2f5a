/*
 * Runs the icon field one frame at a time: clocks and judging first, then movement, then drawing.
 * Update is the per-frame entry, and Step and Advance share the sprites vector, the clocks and
 * lastBand. An icon lives in that vector from Spawn until its fade has finished; a hit or a miss
 * only swaps its texture and starts the fade. InitLogic has to run before the field is used,
 * because it fills the texture maps that Spawn draws from and creates the feedback sprite.
 */
#include "parts/rules/FaceDanceControl.h"

#include <algorithm>

#include "movie/MVideoDecoder.h"
#include "movie/VideoMaterialInfo.h"
#include "parts/rules/FaceActions.h"
#include "parts/rules/GameDraw.h"
#include "platform/RandomSeed.h"

namespace Orvix {

namespace {

constexpr float kJudgeIntervalS = 0.7f;
constexpr float kFeedbackShowS = 5.0f;
constexpr float kIconFadeS = 2.0f;
// Milliseconds per feedback frame, which is 24 frames per second.
constexpr float kSequenceFrameMs = 41.666668f;

// The first element is the upper bound and the second the lower, both exclusive, so the default
// area {0, 0} contains nothing.
bool Inside(float y, const float area[2]) { return area[1] < y && y < area[0]; }

// With an empty path the decoder is returned unopened rather than null; UpdateFeedbackFrame copes
// with that through its frame count test.
std::unique_ptr<MVideoDecoder> OpenSequence(const FaceDanceVideoParam& param, bool loop) {
    auto decoder = std::make_unique<MVideoDecoder>();
    VideoMaterialInfo info;
    info.path = param.path;
    info.params = param.info;
    info.type = 4;
    info.fps = 41;
    info.loop = loop;
    if (!param.path.empty()) decoder->Open(info);
    return decoder;
}

}  // namespace

FaceDanceControl::FaceDanceControl()
    : pointsDisplay(std::make_unique<Fraction>()),
      comboDisplay(std::make_unique<BatterFraction>()),
      mRandom(SeededRandomSource()) {}

FaceDanceControl::~FaceDanceControl() { Release(); }

// Can run more than once, since handles are zeroed and maps emptied after deletion. Sprites go
// first because they hold texture names owned by the two maps. It deletes GL textures, so the GL
// context must be current, also when the destructor calls it.
void FaceDanceControl::Release() {
    ClearSprites();
    for (auto& [code, texture] : actionTextures)
        if (texture) glDeleteTextures(1, &texture);
    for (auto& [label, texture] : pointsTextures)
        if (texture) glDeleteTextures(1, &texture);
    actionTextures.clear();
    pointsTextures.clear();
    perfectDecoder.reset();
    greatDecoder.reset();
    goodDecoder.reset();
    if (feedbackTexture) glDeleteTextures(1, &feedbackTexture);
    feedbackTexture = 0;
    feedbackSprite.reset();
}

void FaceDanceControl::InitLogic(const FaceDanceConfig& config) {
    // Entries start with texture 0, so Step can spawn and judge without GL. emplace leaves a code
    // that is already present untouched.
    for (const auto& [code, path] : config.faceActionImages) actionTextures.emplace(code, 0);
    for (const auto& [label, path] : config.pointsImages) pointsTextures.emplace(label, 0);
    pointsDisplay->SetText("0");
    for (int i = 0; i < 3; ++i) pointsDisplay->Sprite().transform.position[i] = config.pointsDisplay.position[i];
    pointsDisplay->glyphWidth = config.pointsDisplay.glyphWidth;
    pointsDisplay->glyphHeight = config.pointsDisplay.glyphHeight;
    comboDisplay->SetText("");
    for (int i = 0; i < 3; ++i) comboDisplay->Sprite().transform.position[i] = config.comboDisplay.position[i];
    comboDisplay->glyphWidth = config.comboDisplay.glyphWidth;
    comboDisplay->glyphHeight = config.comboDisplay.glyphHeight;
    SetGameConfig(config.game.rate, config.game.rateRange, config.game.maxSpriteCount, config.game.velocity);
    std::copy(config.missArea, config.missArea + 2, missArea);
    std::copy(config.perfectArea, config.perfectArea + 2, perfectArea);
    std::copy(config.greatArea, config.greatArea + 2, greatArea);
    std::copy(config.goodArea, config.goodArea + 2, goodArea);
    feedbackSprite = std::make_unique<OVSprite>();
    feedbackSprite->Init();
    for (int i = 0; i < 3; ++i) feedbackSprite->transform.position[i] = config.feedbackPosition[i];
    feedbackSprite->width = config.feedbackWidth;
    feedbackSprite->height = config.feedbackHeight;
}

void FaceDanceControl::Init(FaceDanceConfig config) {
    InitLogic(config);
    for (const auto& [code, path] : config.faceActionImages) actionTextures[code] = LoadTextureFromFile(path);
    for (const auto& [label, path] : config.pointsImages) pointsTextures[label] = LoadTextureFromFile(path);
    const FractionConfig& p = config.pointsDisplay;
    pointsDisplay->Init(p.texturePath, p.rows, p.columns, p.textString);
    const FractionConfig& c = config.comboDisplay;
    comboDisplay->Init(c.texturePath, c.rows, c.columns, c.textString);
    perfectDecoder = OpenSequence(config.perfectFeedback, false);
    greatDecoder = OpenSequence(config.greatFeedback, false);
    goodDecoder = OpenSequence(config.goodFeedback, false);
}

void FaceDanceControl::SetGameConfig(float newRate, float newRange, int newMax, float newVelocity) {
    rate = newRate;
    rateRange = newRange;
    maxSpriteCount = newMax;
    velocity = newVelocity;
}

void FaceDanceControl::ClearSprites() { sprites.clear(); }

// Bands are tested from best to worst, so where two areas overlap the icon gets the better one.
// The pointers in mListed point into sprites and hold only until that vector next grows or
// shrinks; Step uses them before it spawns.
void FaceDanceControl::Classify() {
    mListed.clear();
    for (SpriteEntry& e : sprites) {
        if (e.sprite->fading) continue;
        const float y = e.sprite->transform.position[1];
        if (Inside(y, perfectArea)) e.band = kBandPerfect;
        else if (Inside(y, greatArea)) e.band = kBandGreat;
        else if (Inside(y, goodArea)) e.band = kBandGood;
        else if (Inside(y, missArea)) e.band = kBandMiss;
        else continue;  // outside every band: keeps its band, not judged
        if (e.band >= kBandGood) mListed.push_back(&e);
    }
}

void FaceDanceControl::Spawn() {
    if (actionTextures.empty()) return;
    spawnClock = 0.0f;
    SpriteEntry entry;
    entry.sprite = std::make_unique<OVSprite>();
    entry.sprite->Init();
    // Picks a map entry by position, as the action codes need not be consecutive. The index is in
    // range as long as the random source returns non-negative numbers.
    const int k = Random() % static_cast<int>(actionTextures.size());
    auto it = actionTextures.begin();
    std::advance(it, k);
    entry.sprite->texture = it->second;
    entry.action = it->first;
    entry.sprite->width = spriteWidth;
    entry.sprite->height = spriteHeight;
    entry.sprite->fadeTime = kIconFadeS;
    // Horizontal place as a share of the width, kept within 0.15 to 0.8. A draw outside that range
    // is moved by another draw before clamping, which spreads icons instead of piling them up at
    // the limits: 0.90 followed by a draw of 30 gives 0.60, or x = 432 in a field 720 wide.
    float f = (Random() % 100) * 0.01f;
    if (f > 0.8f) f -= (Random() % 100) * 0.01f;
    if (f < 0.15f) f += (Random() % 100) * 0.01f;
    if (f <= 0.15f) f = 0.15f;
    else if (f >= 0.8f) f = 0.8f;
    entry.sprite->transform.position[0] = fieldWidth * f;
    // Starts 20 pixels beyond the field's height; a negative velocity then carries it towards
    // smaller y, through the bands.
    entry.sprite->transform.position[1] = fieldHeight + 20.0f;
    entry.sprite->transform.position[2] = 0.0f;
    entry.band = kBandNone;
    sprites.push_back(std::move(entry));
}

// The order matters: finished icons are erased before Classify takes pointers, and judging comes
// before the miss pass, so an icon hit in this step is already fading and cannot also be missed.
void FaceDanceControl::Step(const std::set<int>& actions, float dt) {
    judgeClock += dt;
    feedbackClock += dt;
    sprites.erase(std::remove_if(sprites.begin(), sprites.end(),
                                 [](const SpriteEntry& e) { return e.sprite->fading && e.sprite->finished; }),
                  sprites.end());
    // The clock restarts only on a hit. Once the interval has passed without one, icons are
    // classified and compared on every step until an action matches.
    if (judgeClock > kJudgeIntervalS) {
        Classify();
        // Only icons inside a judging band at this moment are judged.
        for (SpriteEntry* listed : mListed) {
            SpriteEntry& e = *listed;
            if (!actions.count(e.action)) continue;
            // The label is also the key of the texture that replaces the icon, so it must match
            // the labels in the configured points images.
            const char* label = e.band == kBandGood ? "100" : e.band == kBandGreat ? "150" : "200";
            const int points = e.band == kBandGood ? 100 : e.band == kBandGreat ? 150 : 200;
            // The first hit in a band only sets lastBand and hides the feedback; a repeat shows
            // it. Perfect, perfect, great gives combo counts 0, 1, 0.
            feedbackShown = lastBand == e.band;
            comboCount = feedbackShown ? comboCount + 1 : 0;
            auto tex = pointsTextures.find(label);
            // Without a texture for the label the icon gets 0, and DrawField then skips it unless
            // it has a texture of its own.
            e.sprite->texture = tex != pointsTextures.end() ? tex->second : 0;
            // Raises the target at once, so Score() includes these points in the same frame while
            // the displayed number is still counting up.
            pointsDisplay->Add(points);
            // Sets the value but not the text; the combo text is rebuilt by the Step call in
            // Advance.
            comboDisplay->SetValue(comboCount);
            feedbackClock = 0.0f;
            e.sprite->fading = true;
            lastBand = e.band;
            judgeClock = 0.0f;
            // One hit per step. Icons are kept in spawn order, so the oldest match wins and the
            // others stay live.
            break;
        }
    }
    if (spawning) {
        spawnClock += dt;
        const int r = Random();
        // The threshold is drawn anew on every step. With rate 2 and range 1 it lies between 2.00
        // and 2.99 s; r = 50 gives 2.5 s.
        const float threshold = rate + (r % 100) * 0.01f * rateRange;
        // Fading icons count towards the limit too. A negative limit is raised to 0 first, as the
        // cast would otherwise turn it into a huge number.
        if (spawnClock > threshold && sprites.size() < static_cast<size_t>(std::max(0, maxSpriteCount)))
            Spawn();
    }
    for (SpriteEntry& e : sprites) {
        // Falling below the upper bound of the miss area is enough for a miss; the lower bound
        // plays no part here.
        if (e.sprite->fading || !(e.sprite->transform.position[1] < missArea[0])) continue;
        e.sprite->fading = true;
        auto tex = pointsTextures.find("miss");
        e.sprite->texture = tex != pointsTextures.end() ? tex->second : 0;
        // Takes the band from the icon's latest classification. If that was the miss band, the
        // next hit cannot match it and the combo starts from 0.
        lastBand = e.band;
        comboDisplay->Reset();
    }
    if (feedbackShown && feedbackClock > kFeedbackShowS) feedbackShown = false;
}

// Movement and counting go by calls, not by time, so both run faster at a higher frame rate; only
// the fades use dt. A 200-point hit takes 20 calls to count up. Fading icons keep moving as well.
void FaceDanceControl::Advance(float dt) {
    pointsDisplay->Step(10);
    for (SpriteEntry& e : sprites) {
        e.sprite->transform.position[1] += velocity;
        e.sprite->Update(dt);
    }
    if (feedbackShown) comboDisplay->Step(1);
}

void FaceDanceControl::UpdateFeedbackFrame() {
    MVideoDecoder* decoder = lastBand == kBandPerfect ? perfectDecoder.get()
                             : lastBand == kBandGreat ? greatDecoder.get()
                             : lastBand == kBandGood  ? goodDecoder.get()
                                                      : nullptr;
    if (!decoder || decoder->GetFrameCount() <= 0) return;
    // The time since the last hit selects the frame: 0.3 s gives 300 / 41.67 = 7.2, so frame 7.
    // Past the end the last frame is held until the feedback is hidden.
    int64_t frame = static_cast<int64_t>(feedbackClock * 1000.0f / kSequenceFrameMs);
    frame = std::min<int64_t>(frame, decoder->GetFrameCount() - 1);
    decoder->UpdateTexture(static_cast<int32_t>(frame), feedbackTexture, feedbackFrameWidth, feedbackFrameHeight);
}

// Later draws cover earlier ones: score, icons, feedback animation, then combo.
void FaceDanceControl::DrawField(const DrawTarget& frame) {
    const int w = frame.width, h = frame.height;
    const GLuint fbo = frame.framebuffer, out = frame.texture;
    const Mat4 projection = OrthoMat4(static_cast<float>(w), static_cast<float>(h));
    pointsDisplay->Draw(fbo, out, w, h);
    // Drawing the score sets the viewport to the size of its text texture, so the frame's viewport
    // has to be restored before the icons.
    glViewport(0, 0, w, h);
    for (SpriteEntry& e : sprites) {
        OVSprite& s = *e.sprite;
        s.framebuffer = fbo;
        s.targetTexture = out;
        s.viewportWidth = static_cast<float>(w);
        s.viewportHeight = static_cast<float>(h);
        if (s.texture || s.ownTexture) s.Render(projection);
    }
    if (feedbackShown && feedbackSprite) {
        UpdateFeedbackFrame();
        feedbackSprite->texture = feedbackTexture;
        feedbackSprite->framebuffer = fbo;
        feedbackSprite->targetTexture = out;
        feedbackSprite->viewportWidth = static_cast<float>(w);
        feedbackSprite->viewportHeight = static_cast<float>(h);
        if (feedbackTexture) feedbackSprite->Render(projection);
        comboDisplay->Draw(fbo, out, w, h);
    }
    glDisable(GL_BLEND);
}

void FaceDanceControl::Update(const DrawTarget* frame, SuitFace* face, float dt) {
    // Must come before Step, because Spawn places icons by the field size. Without a frame the
    // game logic still runs with the last known size and nothing is drawn.
    if (frame) SetFieldSize(frame->width, frame->height);
    Step(DetectFaceActions(face), dt);
    Advance(dt);
    if (frame) DrawField(*frame);
}

}  // namespace Orvix
