/*
 * Sets the type code and default layer of the face-beautify part, then reads its two own keys
 * after the base part's.
 */
#include "parts/beauty/MakeupFaceBeautifyPart.h"

#include "config/OVPugiDict.h"

namespace Orvix {

MakeupFaceBeautifyPart::MakeupFaceBeautifyPart() {
    mTypeCode = kPartTypeFaceBeautify;
    // Set at construction, so a later ReadConfig can still override it.
    mLayer = -1;
}

MakeupFaceBeautifyPart::~MakeupFaceBeautifyPart() = default;

bool MakeupFaceBeautifyPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        if (it->first == "Degree") mDegree = it->second.ToFloat() * 0.01f;
        else if (it->first == "FBType") mFBType = it->second.ToInt();
    }
    return true;
}

}  // namespace Orvix
