#pragma once
// Gaussian mixture of the image library for two-class pixel labelling.
//
// GMM(classes, dimensions, iterations, varianceFloor): one Gaussian (full covariance) per
// class over `dimensions` features a pixel (features stored pixel after pixel).
//  - getFeaturesAndTrain_TD(features, labels, w, h, seeds): labels 1 (background) and 2
//    (foreground, `seeds` of them); each class is fitted to its labelled pixels, then
//    refined by `iterations` EM steps over all pixels with the labelled pixels held to
//    their class. The floor is a deviation in per cent of the unit feature range: its
//    square is added to the covariance diagonal. False when a class is empty or the
//    input is bad.
//  - getPosteriorMap_TD(features, posterior, w, h, threshold): the foreground probability
//    P of every pixel as a byte, with P = threshold mapped to 128: P < threshold gives
//    128 P / threshold, else 128 + 127 (P - threshold) / (1 - threshold).
#include <cstdint>
#include <vector>

namespace nuvik {

class GMM {
public:
    GMM(int classes, int dimensions, int iterations, double varianceFloor);
    bool getFeaturesAndTrain_TD(const float* features, const uint8_t* labels, int width, int height, int seeds);
    bool getPosteriorMap_TD(const float* features, uint8_t* posterior, int width, int height, float threshold) const;

private:
    struct Gaussian {
        double weight = 0.5;
        double mean[2] = {0, 0};
        double cov[2][2] = {{1, 0}, {0, 1}};
    };
    double Density(const Gaussian& g, const float* x) const;
    void Fit(const float* features, const std::vector<double>& responsibility, int n, Gaussian& g) const;

    int mIterations = 0;
    double mFloor = 0.1;
    bool mTrained = false;
    Gaussian mClass[2];
};

}  // namespace nuvik
