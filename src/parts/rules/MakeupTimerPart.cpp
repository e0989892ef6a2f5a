/*
 * Keeps a clock in seconds and draws its value as text. ReadConfig stores the settings as they
 * were written; Prepare brings them into range, builds the glyph sheet and hands it to the label,
 * so it has to run before Render. Trigger words switch the running flag, Update moves the time
 * only while that flag is set, and Render formats the time it finds. A clone is prepared before it
 * is returned.
 */
#include "parts/rules/MakeupTimerPart.h"

#include <cstdio>
#include <sstream>

#include "config/OVPugiAny.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "drawables/Drawable2DReader.h"
#include "drawables/GlyphAtlas.h"
#include "drawables/Label.h"
#include "engine/GlobalStateService.h"
#include "engine/MakeupSuit.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "parts/rules/GameDraw.h"
#include "platform/Log.h"

namespace Orvix {

MakeupTimerPart::MakeupTimerPart() { mTypeCode = kPartTypeTimer; }

// Defined here because the header only forward-declares Label and GlyphAtlas, and deleting them
// through unique_ptr needs the complete types.
MakeupTimerPart::~MakeupTimerPart() = default;

// Edits the printed number as a string, so surplus decimals are cut, not rounded. With lengths 3
// and 2, 12.345 becomes " 12.34" and 1234.5 becomes "234.50".
std::string MakeupTimerPart::FormatTime(float seconds, int integerLength, int decimalLength) {
    std::ostringstream stream;
    // Default stream precision keeps six significant digits, so 123.4567 enters as "123.457".
    stream << seconds;
    std::string t = stream.str();
    const size_t dot = t.find('.');
    // A whole number prints without a point; its full length then counts as the integer part.
    const int p = static_cast<int>(dot == std::string::npos ? t.size() : dot);
    if (p > integerLength) t.erase(0, static_cast<size_t>(p - integerLength));
    else if (p < integerLength) t.insert(0, static_cast<size_t>(integerLength - p), ' ');
    if (decimalLength == 0) return t.substr(0, static_cast<size_t>(integerLength));
    if (t.find('.') == std::string::npos) t += '.';
    // The integer part is exactly integerLength long by now, so the point sits at that index and
    // the kept length is, for 3 and 2, 3 + 1 + 2 = 6.
    const int d = static_cast<int>(t.size() - t.find('.') - 1);
    if (d < decimalLength) t.append(static_cast<size_t>(decimalLength - d), '0');
    else if (d > decimalLength) t.resize(static_cast<size_t>(integerLength + 1 + decimalLength));
    return t;
}

// The atlas and program are not copied: Prepare makes them anew, so this needs the GL thread as
// well. For a count-down with a start time, Prepare also reloads the clock, so the copy begins at
// the full time, not at the source's current one.
std::unique_ptr<MakeupPart> MakeupTimerPart::Clone() const {
    auto copy = std::make_unique<MakeupTimerPart>();
    copy->MakeupPart::operator=(*this);
    copy->mTime = mTime;
    copy->mRunning = mRunning;
    copy->mAtlasRows = mAtlasRows;
    copy->mAtlasColumns = mAtlasColumns;
    copy->mDecimalLength = mDecimalLength;
    copy->mIntegerLength = mIntegerLength;
    copy->mStartTime = mStartTime;
    copy->mDownCount = mDownCount;
    copy->mTimeScale = mTimeScale;
    copy->mPath = mPath;
    copy->mSymbols = mSymbols;
    if (mLabel) {
        std::unique_ptr<Drawable2D> clone = mLabel->Clone();
        if (auto* label = dynamic_cast<Label*>(clone.get())) {
            // Ownership moves only after the cast has succeeded; otherwise the unique_ptr still
            // frees the clone.
            clone.release();
            copy->mLabel.reset(label);
        } else {
            OV_LOGE("MakeupTimerPart: dynamic cast error");
        }
    }
    copy->Prepare();
    return copy;
}

// Each key is handled on its own, so their order in the dictionary does not matter. Range checks
// wait for NormaliseSettings.
bool MakeupTimerPart::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "Size") {
            int rows = 0, columns = 0;
            const char* text = value.GetString();
            if (text && std::sscanf(text, "%d, %d", &rows, &columns) == 2) {
                mAtlasRows = rows;
                mAtlasColumns = columns;
            } else {
                OV_LOGE("MakeupTimerPart::ReadConfig(): \"Size\" \"%s\" is not \"rows, columns\"", text ? text : "");
            }
        } else if (key == "IntegerLength") {
            mIntegerLength = value.ToInt();
        } else if (key == "DecimalLength") {
            mDecimalLength = value.ToInt();
        } else if (key == "Symbols") {
            mSymbols.clear();
            const OVPugiArray* array = value.ToArray();
            for (int i = 0; array && i < array->Count(); ++i) {
                const OVPugiDict* item = array->At(i);
                const char* text = item ? item->GetValue() : nullptr;
                // An empty item is skipped but still uses up its cell number: with "0", "", "2"
                // the character 2 maps to cell 2.
                if (text && *text) mSymbols.emplace_back(text[0], i);
            }
        } else if (key == "AfterTrigger") {
            SetAfterTrigger(static_cast<uint32_t>(value.ToInt()));
        } else if (key == "StartTime") {
            mStartTime = value.ToFloat();
        } else if (key == "DownCount") {
            mDownCount = value.ToInt() != 0;
        } else if (key == "AutoStart") {
            mRunning = value.ToInt() != 0;
        } else if (key == "Path") {
            mPath = value.ToPath();
        } else if (key == "Label") {
            const OVPugiArray* array = value.ToArray();
            const OVPugiDict* first = array && array->Count() > 0 ? array->At(0) : nullptr;
            std::unique_ptr<Drawable2D> drawable = first ? ReadDrawable2D(*first) : nullptr;
            if (auto* label = dynamic_cast<Label*>(drawable.get())) {
                drawable.release();
                mLabel.reset(label);
            }
        } else if (key == "TimeScale") {
            mTimeScale = value.ToFloat();
        }
    }
    return ok;
}

// Unset sizes are 0 and become 1, which keeps the divisions in Prepare valid. An unset
// IntegerLength becomes 3, while a DecimalLength of 0 is in range and stays.
void MakeupTimerPart::NormaliseSettings() {
    if (mAtlasRows < 1) mAtlasRows = 1;
    if (mAtlasColumns < 1) mAtlasColumns = 1;
    if (mDecimalLength < 0 || mDecimalLength > 3) mDecimalLength = 2;
    if (mIntegerLength < 1 || mIntegerLength > 3) mIntegerLength = 3;
    if (mDownCount && mStartTime > 0.00001f) mTime = mStartTime;
}

void MakeupTimerPart::Prepare() {
    NormaliseSettings();
    mAtlas = std::make_unique<GlyphAtlas>();
    mAtlas->SetGrid(mAtlasRows, mAtlasColumns);
    mAtlas->SetPath(mPath);
    // Cell size is a fraction of the sheet: a grid of 1 row and 12 columns gives cells 1/12 wide
    // and 1 high.
    mAtlas->SetCellTexSize(1.0f / mAtlasColumns, 1.0f / mAtlasRows);
    for (const auto& [character, cell] : mSymbols) mAtlas->SetCharCell(character, cell);
    mAtlas->Load();
    mProgram = PooledProgram(2);
    if (mLabel) {
        mLabel->Prepare();
        // The label gets a plain pointer while this part keeps ownership, so it must be set again
        // whenever Prepare replaces the atlas.
        mLabel->SetGlyphs(mAtlas.get());
    }
}

// If both words are equal, start wins. Counting up, neither word resets the time, so a stopped
// clock resumes where it was.
void MakeupTimerPart::OnEvent(uint32_t word) {
    if (word == mTrigger) mRunning = true;
    else if (word == mAfterTrigger) mRunning = false;
    else return;
    if (mDownCount && mStartTime >= 0.0001f) mTime = mStartTime;
}

void MakeupTimerPart::Update(float dtMs) {
    if (!mRunning) return;
    // Milliseconds to scaled seconds: 40 ms at a TimeScale of 2 moves the clock by 0.08.
    const float delta = mTimeScale * dtMs / 1000.0f;
    if (mDownCount) {
        mTime -= delta;
        // Clamping keeps a minus sign out of the text. Clearing the flag makes the message go out
        // once per run, since later calls return at the top until the clock is started again.
        if (mTime < 0.0f) {
            mTime = 0.0f;
            mRunning = false;
            InputManager* input = mOwner ? mOwner->GetInputManager() : nullptr;
            if (input) input->PostPartMessage3();
        }
    } else {
        mTime += delta;
    }
}

void MakeupTimerPart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target) return;
    const std::string text = Text();
    if (!BindTargetTexture(target->FrameBuffer(), target->BackTexture()))
        OV_LOGE("MakeupTimerPart : bind fbo fail");
    const auto state = GlobalStateService::getInstance();
    RectF r = state->renderRect;
    // A render region without width or height falls back to the frame's size but keeps its own
    // origin.
    if (r.width == 0.0f || r.height == 0.0f) r = RectF{r.x, r.y, state->frameRect.width, state->frameRect.height};
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (mLabel) {
        mLabel->SetText(text);
        mLabel->SetViewport(static_cast<float>(target->Width()), static_cast<float>(target->Height()), r.x, r.y,
                            r.width, r.height);
        // Bit 1 stands for a region taller than wide, bit 2 for a wide or square one: 720 x 1280
        // tests bit 1, 1280 x 720 tests bit 2.
        const uint16_t bit = r.height > r.width ? 1 : 2;
        glViewport(0, 0, target->Width(), target->Height());
        if (mLabel->TextShowMode() & bit) mLabel->Render(mProgram);
        // Runs even when the mode hides the text, so the quad still follows the label's rectangle.
        mLabel->UpdateTransform();
        const auto& rect = mLabel->FrameRect();
        const float quad[4] = {rect[0], rect[1], rect[2], rect[3]};
        BuildQuad(face, quad);
    }
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace Orvix
