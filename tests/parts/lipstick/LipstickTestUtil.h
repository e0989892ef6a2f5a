#pragma once
// Helpers of the lipstick tests: synthetic faces with a complete upper lip and an open or
// closed mouth, the lip polygons of the dense face, and a point-in-polygon distance.
#include <vector>

#include "../PartsTestUtil.h"
#include "nuvik/Matrix4.h"

namespace Orvix::Test {

// Landmarks 69-72 (upper outer lip between the corners and the peaks), which the reference
// set leaves at zero, placed where a tracker puts them: midway along the lip line.
void PlaceUpperLipPoints(float* landmarks);
// Moves the lower lip, outer and inner, down by dy pixels.
void LowerTheLowerLip(float* landmarks, float dy);
// Brings the inner lips together.
void CloseTheMouth(float* landmarks);
// Feeds the face's dense points again from its record's landmarks.
void RefreshDense(SyntheticFace& face);

// The 30 dense lip points of a face (frame pixels).
std::vector<nuvik::Vector2> LipPoints(SyntheticFace& face);
// Outer lip polygon (points 0-8, then 29 down to 23) and inner mouth polygon (9-15, then
// 22 down to 16) of 30 lip points.
std::vector<nuvik::Vector2> OuterLipPolygon(const std::vector<nuvik::Vector2>& lip);
std::vector<nuvik::Vector2> InnerLipPolygon(const std::vector<nuvik::Vector2>& lip);
// Signed distance of (x, y) to the polygon's outline: positive inside.
float SignedDistance(const std::vector<nuvik::Vector2>& polygon, float x, float y);

}  // namespace Orvix::Test
