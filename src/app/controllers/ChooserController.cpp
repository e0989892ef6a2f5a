/*
 * Applies the language choice and runs the chosen tool between hiding and showing the chooser;
 * captions follow the language passed in, not the global flag.
 */
#include "app/controllers/ChooserController.h"

namespace Orvix {

bool g_bEnglish = false;

std::vector<ChooserTool> ChooserController::Tools() {
    return {ChooserTool::Realtime, ChooserTool::StillImage, ChooserTool::ParticleEditor, ChooserTool::SkyBoxEditor};
}

const char* ChooserController::Caption(ChooserTool tool, bool english) {
    const UiLanguage language = english ? UiLanguage::English : UiLanguage::Chinese;
    switch (tool) {
        case ChooserTool::Realtime: return UiText(TextId::ChooserRealtime, language);
        case ChooserTool::StillImage: return UiText(TextId::ChooserPhoto, language);
        case ChooserTool::ParticleEditor: return UiText(TextId::ChooserParticleEditor, language);
        case ChooserTool::SkyBoxEditor: return UiText(TextId::ChooserSkyBoxEditor, language);
    }
    // A value outside the enumerators yields an empty caption, not a null pointer.
    return "";
}

// Any non-zero value counts as ticked and is stored as 1, so the three copies of the choice agree.
void ChooserController::OnEnglishCheck(int value) {
    mEnglish = value != 0 ? 1 : 0;
    g_bEnglish = mEnglish != 0;
    SetUiLanguage(g_bEnglish ? UiLanguage::English : UiLanguage::Chinese);
}

void ChooserController::OnTool(ChooserTool tool) {
    if (!mHost) return;
    mHost->HideChooser();
    mHost->RunTool(tool);
    mHost->ShowChooser();
}

}  // namespace Orvix
