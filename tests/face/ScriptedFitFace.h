#pragma once
// A scripted face for the fitted-face tests and benchmarks: the canonical face mesh turned
// by a yaw angle, seen through a pinhole camera, mapped to the tracker's 77 landmarks and
// to the 106-point face contour the fit-face part hands to the fitter.
#include <algorithm>
#include <cmath>
#include <vector>

#include "face/FaceContour.h"
#include "face/FaceReferenceData.h"
#include "nuvik/FaceModelData.h"

namespace Orvix::Test {

struct ScriptedFitFace {
    // Face about faceWidth pixels wide, centred at (cx, cy) of a frame width pixels wide,
    // turned by yawDegrees about the vertical axis (the camera's focal length is 1.2 x
    // the frame width, unlike the fitter's).
    ScriptedFitFace(int width, float faceWidth, float yawDegrees, float cx, float cy) {
        const nuvik::FaceModelData& model = nuvik::CanonicalFaceModelData();
        const double f = 1.2 * width, a = yawDegrees * M_PI / 180.0;
        const double distance = f * 15.5 / faceWidth;
        mesh.resize(2 * static_cast<size_t>(model.vertexCount));
        for (int i = 0; i < model.vertexCount; ++i) {
            const float* v = &model.vertices[5 * i];
            const double x = std::cos(a) * v[0] - std::sin(a) * v[2];
            const double z = std::sin(a) * v[0] + std::cos(a) * v[2] + distance;
            mesh[2 * i] = float(f * x / z + cx);
            mesh[2 * i + 1] = float(f * v[1] / z + cy);
        }
        landmarks.resize(2 * kLandmarkCount77);
        MapMeshToLandmarks(mesh.data(), MeshToLandmarks77, kLandmarkCount77, landmarks.data());
        contour.resize(2 * kFaceContourPointCount);
        BuildFaceContour(landmarks.data(), contour.data());
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int k = 0; k < 33; ++k) {
            x0 = std::min(x0, landmarks[2 * k]), x1 = std::max(x1, landmarks[2 * k]);
            y0 = std::min(y0, landmarks[2 * k + 1]), y1 = std::max(y1, landmarks[2 * k + 1]);
        }
        rect[0] = x0, rect[1] = y0, rect[2] = x1 - x0, rect[3] = y1 - y0;
    }
    float Lx(int k) const { return landmarks[2 * k]; }
    float Ly(int k) const { return landmarks[2 * k + 1]; }
    // Distance between the eye centres (landmarks 8 and 17).
    float InterOcular() const { return std::hypot(Lx(8) - Lx(17), Ly(8) - Ly(17)); }

    std::vector<float> mesh;       // 468 projected vertices
    std::vector<float> landmarks;  // 77 points
    std::vector<float> contour;    // 106 points
    float rect[4] = {0, 0, 0, 0};  // landmark box: x, y, width, height
};

}  // namespace Orvix::Test
