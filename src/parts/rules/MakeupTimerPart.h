#pragma once
// MakeupTimerPart ("TIMER", type code 24): a running clock in seconds, counting up or
// down, drawn as text from a glyph sheet inside a Label drawable.
//
// Trigger word: start (a count-down reloads "StartTime" when it is at least 0.0001);
// AfterTrigger word: stop (reloads likewise). A count-down reaching 0 stops and posts
// part message 3 through the suit's input manager. The text has "IntegerLength" places
// before the point (1..3, else 3; leading digits cut, blanks in front) and
// "DecimalLength" after it (0..3, else 2; 0 shows no point; extra decimals truncated).
// Keys (after the base part's): "Size" "rows, columns" of the glyph sheet, "Path" glyph
//   sheet, "Symbols" array (item i's first character -> cell i), "IntegerLength",
//   "DecimalLength", "StartTime" (s), "DownCount", "AutoStart" (int), "TimeScale"
//   (clock speed, 1), "Label" array of one drawable dictionary of type "Label".
// Output: the label drawn into the back texture; the quad is the label's rectangle.
// Example:
//   <dict><key>Type</key><string>TIMER</string><key>Path</key><string>digits.png</string>
//   <key>Size</key><string>1, 12</string><key>Symbols</key><array><string>0</string>...
//   </array><key>StartTime</key><string>10</string><key>DownCount</key><string>1</string>
//   <key>Label</key><array><dict><key>Type</key><string>Label</string>...</dict></array></dict>
// Update and OnEvent are GL-free; Prepare and Render run on the GL thread.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/MakeupPart.h"

namespace Orvix {

class CGLProgram;
class GlyphAtlas;
class Label;

class MakeupTimerPart : public MakeupPart {
public:
    MakeupTimerPart();
    ~MakeupTimerPart() override;

    // The clock text by the rules above.
    static std::string FormatTime(float seconds, int integerLength, int decimalLength);

    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Update(float dtMs) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t word) override;
    void SetTrigger(uint32_t word) override { mTrigger = word; }
    void SetAfterTrigger(uint32_t word) override { mAfterTrigger = word; }

    // Prepare's GL-free first step: sizes and lengths into range, count-down loaded.
    void NormaliseSettings();
    std::string Text() const { return FormatTime(mTime, mIntegerLength, mDecimalLength); }

    float Time() const { return mTime; }
    bool Running() const { return mRunning; }
    int AtlasRows() const { return mAtlasRows; }
    int AtlasColumns() const { return mAtlasColumns; }
    int IntegerLength() const { return mIntegerLength; }
    int DecimalLength() const { return mDecimalLength; }
    float StartTime() const { return mStartTime; }
    bool DownCount() const { return mDownCount; }
    float TimeScale() const { return mTimeScale; }
    const std::string& Path() const { return mPath; }
    const std::vector<std::pair<char, int>>& Symbols() const { return mSymbols; }
    Label* GetLabel() const { return mLabel.get(); }

private:
    float mTime = 0.0f;
    bool mRunning = false;
    int mAtlasRows = 0;
    int mAtlasColumns = 0;
    int mDecimalLength = 0;
    int mIntegerLength = 0;
    float mStartTime = 0.0f;
    bool mDownCount = false;
    float mTimeScale = 1.0f;
    std::unique_ptr<Label> mLabel;
    std::string mPath;
    std::vector<std::pair<char, int>> mSymbols;
    std::unique_ptr<GlyphAtlas> mAtlas;
    CGLProgram* mProgram = nullptr;  // from the pool
};

}  // namespace Orvix
