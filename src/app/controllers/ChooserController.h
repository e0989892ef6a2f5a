#pragma once
// The logic of the start chooser: four tools, each run modally while the chooser is hidden,
// and the language switch.
//
// The host (the chooser window) hides and shows itself and runs a tool; the tool's result is
// ignored. Ticking "English" sets the process-wide g_bEnglish and the language of the user
// interface (shell/UiText.h): every window, message box and status line opened after it is
// English; clearing it makes them Chinese again.
#include <vector>

#include "shell/UiText.h"

namespace Orvix {

// Process-wide: true while the chooser's "English" box is ticked; false at start.
extern bool g_bEnglish;

// The sky-box editor is the particle editor opened on its sky-box form.
enum class ChooserTool { Realtime, StillImage, ParticleEditor, SkyBoxEditor };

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
    // The tool's name in the language: "Real-time effects", "Photo makeup", "Particle editor",
    // "Sky-box editor" and their Chinese names.
    static const char* Caption(ChooserTool tool, bool english);
    const char* Caption(ChooserTool tool) const { return Caption(tool, mEnglish != 0); }

    // The language box was clicked: its new value (0 or 1) becomes the captions' language,
    // g_bEnglish and the user interface's language.
    void OnEnglishCheck(int value);
    int EnglishValue() const { return mEnglish; }

    // A tool button: hide the chooser, run the tool, show the chooser again.
    void OnTool(ChooserTool tool);

private:
    ChooserHost* mHost;
    int mEnglish = 0;
};

}  // namespace Orvix
