/*
 * Computes one half of a symmetric, normalised blur kernel.
 */
#include "nuvik/GaussianWeights.h"

#include <algorithm>
#include <cmath>

namespace nuvik {

std::array<float, kMaxGaussianRadius + 1> GaussianTapWeights(int radius) {
    const int r = std::clamp(radius, 0, kMaxGaussianRadius);
    // The minimum of 1 avoids dividing by zero; radius 0 then yields the single weight 1. Radius 2
    // gives about 0.403, 0.244 and 0.054.
    const float s = std::max(static_cast<float>(r), 1.0f) * 0.5f;
    std::array<float, kMaxGaussianRadius + 1> weights{};
    float total = 1.0f;
    weights[0] = 1.0f;
    for (int k = 1; k <= r; ++k) {
        weights[static_cast<size_t>(k)] = std::exp(-static_cast<float>(k * k) / (2.0f * s * s));
        total += 2.0f * weights[static_cast<size_t>(k)];
    }
    for (float& w : weights) w /= total;
    return weights;
}

}  // namespace nuvik
