#include "app/controllers/ChooserController.h"

namespace Orvix {

bool g_bEnglish = false;

std::vector<ChooserTool> ChooserController::Tools() {
    return {ChooserTool::Realtime, ChooserTool::StillImage, ChooserTool::ParticleEditor};
}

const char* ChooserController::Caption(ChooserTool tool, bool english) {
    switch (tool) {
        case ChooserTool::Realtime: return english ? "Solvane" : "实时美妆";
        case ChooserTool::StillImage: return english ? "Cindral" : "高级美妆";
        case ChooserTool::ParticleEditor: return english ? "ParticleSystemsEditor" : "粒子系统编辑器";
    }
    return "";
}

void ChooserController::OnEnglishCheck(int value) {
    mEnglish = value != 0 ? 1 : 0;
    g_bEnglish = mEnglish != 0;
}

void ChooserController::OnTool(ChooserTool tool) {
    if (!mHost) return;
    mHost->HideChooser();
    mHost->RunTool(tool);
    mHost->ShowChooser();
}

}  // namespace Orvix
