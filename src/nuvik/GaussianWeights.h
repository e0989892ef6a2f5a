#pragma once
// Tap weights of the separable Gaussian mask blur, computed once per radius on the CPU
// instead of per tap and pixel in the shader.
#include <array>

namespace nuvik {

constexpr int kMaxGaussianRadius = 16;

// Weight of tap |k| for k = 0..radius (radius clamped to 0..16): exp(-k*k / (2 s*s)) with
// s = max(radius, 1) / 2, normalised so that the 2 * radius + 1 taps add up to 1; the
// weights past the radius are 0.
std::array<float, kMaxGaussianRadius + 1> GaussianTapWeights(int radius);

}  // namespace nuvik
