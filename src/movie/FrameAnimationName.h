#pragma once
// File names of the frames of an image sequence.
//
// A material path is split at its last '.': prefix = everything before it, postfix = the
// dot and the rest ("Anim/flower.png" -> "Anim/flower", ".png"; no dot -> whole path,
// ""). Frame i is then prefix + number + postfix, where the number is written plainly
// (suffix length 0: "Anim/flower12.png") or zero-filled to five digits (suffix length
// 1..: "Anim/flower00012.png").
#include <cstdint>
#include <string>

namespace Orvix {

// The most frames an image sequence may declare (about twelve hours at 24 frames a
// second); a larger count is a configuration error, not an allocation of its size.
constexpr int64_t kMaxSequenceFrames = int64_t{1} << 20;

// The name of frame index. A negative suffix length is logged and taken as 5; an index
// with more digits than a positive suffix length allows is logged and gives
// prefix + "00000" + postfix.
std::string GenerateFrameAnimationName(int32_t frameIndex, int32_t suffixLength,
                                       const std::string& prefix, const std::string& postfix);

// Splits a material path into prefix and postfix as described above.
void SplitFrameAnimationPath(const std::string& path, std::string* prefix, std::string* postfix);

}  // namespace Orvix
