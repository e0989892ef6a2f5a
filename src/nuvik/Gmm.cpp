/*
 * Separates pixels into background and foreground with one two-dimensional Gaussian per class.
 * Training turns labels into soft memberships, fits both classes, and alternates between
 * re-estimating memberships and refitting. The posterior map then scores pixels with the stored
 * classes, so it needs a successful training call first.
 */
#include "nuvik/Gmm.h"

#include <algorithm>
#include <cmath>

namespace nuvik {

// The floor arrives in per cent and is squared into a variance: 10 becomes 0.01. Zero or less
// selects a tiny positive floor instead.
GMM::GMM(int classes, int dimensions, int iterations, double varianceFloor)
    : mIterations(std::max(iterations, 0)), mFloor(varianceFloor > 0 ? (varianceFloor / 100.0) * (varianceFloor / 100.0) : 1e-8) {
    (void)classes;     // two classes
    (void)dimensions;  // two features
}

double GMM::Density(const Gaussian& g, const float* x) const {
    const double a = g.cov[0][0], b = g.cov[0][1], d = g.cov[1][1];
    const double det = a * d - b * b;
    // A covariance that cannot be inverted yields density 0 rather than a division by zero.
    if (det <= 0) return 0.0;
    const double dx = x[0] - g.mean[0], dy = x[1] - g.mean[1];
    const double q = (d * dx * dx - 2 * b * dx * dy + a * dy * dy) / det;
    return std::exp(-0.5 * q) / (2 * M_PI * std::sqrt(det));
}

void GMM::Fit(const float* f, const std::vector<double>& r, int n, Gaussian& g) const {
    double sum = 0, mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        sum += r[i];
        mx += r[i] * f[2 * i];
        my += r[i] * f[2 * i + 1];
    }
    // A class that has lost all its weight keeps its previous parameters.
    if (sum <= 0) return;
    mx /= sum;
    my /= sum;
    double sxx = 0, sxy = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
        const double dx = f[2 * i] - mx, dy = f[2 * i + 1] - my;
        sxx += r[i] * dx * dx;
        sxy += r[i] * dx * dy;
        syy += r[i] * dy * dy;
    }
    g.weight = sum / n;
    g.mean[0] = mx;
    g.mean[1] = my;
    // Adding the floor to the diagonal keeps the Gaussian from collapsing when its features are
    // nearly constant.
    g.cov[0][0] = sxx / sum + mFloor;
    g.cov[0][1] = g.cov[1][0] = sxy / sum;
    g.cov[1][1] = syy / sum + mFloor;
}

bool GMM::getFeaturesAndTrain_TD(const float* features, const uint8_t* labels, int width, int height, int seeds) {
    // Cleared first, so a failed call also disables the result of an earlier training.
    mTrained = false;
    if (features == nullptr || labels == nullptr || width <= 0 || height <= 0 || seeds <= 0) return false;
    const int n = width * height;
    std::vector<double> r0(n), r1(n);
    int foreground = 0;
    for (int i = 0; i < n; ++i) {
        // Label 2 starts as foreground and whatever else as background. Only the former is pinned;
        // the rest may change sides in the loop below.
        r1[i] = labels[i] == 2 ? 1.0 : 0.0;
        r0[i] = 1.0 - r1[i];
        foreground += labels[i] == 2;
    }
    if (foreground == 0 || foreground == n) return false;
    Fit(features, r0, n, mClass[0]);
    Fit(features, r1, n, mClass[1]);
    for (int it = 0; it < mIterations; ++it) {
        // Memberships are updated for all pixels before either class is refitted, so both
        // densities come from the same round.
        for (int i = 0; i < n; ++i) {
            if (labels[i] == 2) continue;  // seeds stay foreground
            const double p0 = mClass[0].weight * Density(mClass[0], features + 2 * i);
            const double p1 = mClass[1].weight * Density(mClass[1], features + 2 * i);
            r1[i] = p0 + p1 > 0 ? p1 / (p0 + p1) : 0.0;
            r0[i] = 1.0 - r1[i];
        }
        Fit(features, r0, n, mClass[0]);
        Fit(features, r1, n, mClass[1]);
    }
    mTrained = true;
    return true;
}

bool GMM::getPosteriorMap_TD(const float* features, uint8_t* posterior, int width, int height, float threshold) const {
    if (!mTrained || features == nullptr || posterior == nullptr || width <= 0 || height <= 0) return false;
    // The clamp keeps both divisors in the mapping below away from zero.
    const double t = std::clamp(static_cast<double>(threshold), 0.01, 0.99);
    for (int i = 0; i < width * height; ++i) {
        const double p0 = mClass[0].weight * Density(mClass[0], features + 2 * i);
        const double p1 = mClass[1].weight * Density(mClass[1], features + 2 * i);
        const double p = p0 + p1 > 0 ? p1 / (p0 + p1) : 0.0;
        // With threshold 0.25, a probability of 0.125 gives 64 and 0.625 gives 191.
        const double v = p < t ? 128.0 * p / t : 128.0 + 127.0 * (p - t) / (1.0 - t);
        posterior[i] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return true;
}

}  // namespace nuvik
