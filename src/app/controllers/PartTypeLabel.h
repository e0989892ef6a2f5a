#pragma once
// The labels of the real-time dialog's part lists.
//
// "<kind name>: " by the part's type code, with the texture file, blend ("叠加") and locate
// ("定位") values of a static part and the strength ("力度", percent) and type ("类型") of a
// face-beautify part; a code without a name shows "未定义类型". The words are the user
// interface's language (shell/UiText.h); the Chinese ones are quoted here.
#include <cstdint>
#include <string>

namespace Orvix {

// What the label shows of one part; the view fills it from the part.
struct PartLabelFields {
    int32_t typeCode = -1;
    std::string texturePath;  // static part: "AdditionalTexture" when set, else "Path"
    int filterType = 0;       // static part: "FilterType"
    int locateMethod = 0;     // static part: "LocateMethod"
    float degree = 0.0f;      // face beautify part: "Degree"
    int fbType = 0;           // face beautify part: "FBType"
};

// The kind name of a type code in the user interface's language, or null when the code has
// none.
const char* PartKindName(int32_t typeCode);

std::string PartTypeLabel(const PartLabelFields& part);

}  // namespace Orvix
