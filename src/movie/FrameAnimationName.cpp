/*
 * Splits a material path into the parts around the frame number and joins them again, with a
 * number, into the name of one file.
 */
#include "movie/FrameAnimationName.h"

#include <string>

#include "platform/Log.h"

namespace Orvix {

namespace {
constexpr int32_t kZeroFillWidth = 5;
}

std::string GenerateFrameAnimationName(int32_t frameIndex, int32_t suffixLength,
                                       const std::string& prefix, const std::string& postfix) {
    if (suffixLength < 0) {
        OV_LOGE("GenerateFrameAnimationName: nSuffixLength is illegal !");
        suffixLength = kZeroFillWidth;
    }
    const std::string digits = std::to_string(frameIndex);
    if (suffixLength == 0) return prefix + digits + postfix;
    // A positive length only limits the digits and does not set the width: index 12 with length 1
    // ends up here, with length 3 it gives 00012.
    if (static_cast<size_t>(suffixLength) < digits.size()) {
        OV_LOGE("GenerateFrameAnimationName: SuffixLength > SUFFIX_LENGTH !");
        return prefix + std::string(kZeroFillWidth, '0') + postfix;
    }
    const size_t fill = digits.size() < kZeroFillWidth ? kZeroFillWidth - digits.size() : 0;
    return prefix + std::string(fill, '0') + digits + postfix;
}

// prefix must not point at path itself, which is read again after prefix is assigned.
void SplitFrameAnimationPath(const std::string& path, std::string* prefix, std::string* postfix) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        *prefix = path;
        postfix->clear();
        return;
    }
    *prefix = path.substr(0, dot);
    *postfix = path.substr(dot);
}

}  // namespace Orvix
