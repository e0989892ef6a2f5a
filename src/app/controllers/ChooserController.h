#pragma once
// The logic of the start chooser: three tools, each run modally while the chooser is hidden,
// and the caption language switch.
//
// The host (the chooser window) hides and shows itself and runs a tool; the tool's result is
// ignored. Ticking "English" sets the process-wide g_bEnglish, which the still-image tool reads
// for its captions; the real-time dialog does not read it.
#include <vector>

namespace Orvix {

// Process-wide: true while the chooser's "English" box is ticked; false at start.
extern bool g_bEnglish;

enum class ChooserTool { Realtime, StillImage, ParticleEditor };

class ChooserHost {
public:
    virtual ~ChooserHost() = default;
    virtual void HideChooser() = 0;
    virtual void ShowChooser() = 0;
    // Runs the tool modally and returns when it closes.
    virtual void RunTool(ChooserTool tool) = 0;
};

class ChooserController {
public:
    explicit ChooserController(ChooserHost* host) : mHost(host) {}

    // The tools in the order the chooser shows them.
    static std::vector<ChooserTool> Tools();
    // "实时美妆" / "Solvane", "高级美妆" / "Cindral", "粒子系统编辑器" / "ParticleSystemsEditor".
    static const char* Caption(ChooserTool tool, bool english);
    const char* Caption(ChooserTool tool) const { return Caption(tool, mEnglish != 0); }

    // The language box was clicked: its new value (0 or 1) becomes the captions' language and
    // g_bEnglish.
    void OnEnglishCheck(int value);
    int EnglishValue() const { return mEnglish; }

    // A tool button: hide the chooser, run the tool, show the chooser again.
    void OnTool(ChooserTool tool);

private:
    ChooserHost* mHost;
    int mEnglish = 0;
};

}  // namespace Orvix
