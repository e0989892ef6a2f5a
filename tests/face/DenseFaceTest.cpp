// The dense face: interpolation from 77 and 106 landmarks, its reference tables, and
// how the dense points follow a moving face.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "face/FaceRegionRules.h"
#include "face/InterFacePoint.h"
#include "FaceFixtures.h"

namespace Orvix {
namespace {

using FaceFixture::CanonicalLandmarks;
using FaceFixture::Cross;
using FaceFixture::Distance;
using FaceFixture::RefDense;
using FaceFixture::Transformed;
using FaceFixture::Transforms;

// Runs a single face into slot 0. The landmarks must hold 2 * count floats, x before y. The points
// belong to the returned object, so a caller must keep it alive as long as it uses a pointer from
// GetFacePoints.
std::unique_ptr<CInterFacePoint> Interpolated(const std::vector<float>& lm, int count) {
    auto dense = std::make_unique<CInterFacePoint>();
    dense->Run(lm.data(), 1, count);
    return dense;
}

TEST(DenseFaceReference, TablesKeepTheStatedEqualities) {
    for (int i = 0; i < 80; ++i) {
        EXPECT_EQ(RefDenseFace106[i][0], RefDenseFace77[i][0]) << i;
        EXPECT_EQ(RefDenseFace106[i][1], RefDenseFace77[i][1]) << i;
    }
    // Rows 171 to 174 are unused and stay zero, and the tests below treat them apart from the
    // other points.
    for (int i = 171; i <= 174; ++i) {
        EXPECT_EQ(RefDenseFace106[i][0], 0.0f);
        EXPECT_EQ(RefDenseFace77[i][1], 0.0f);
    }
    // The brow shape repeats rows 20 to 39 of the dense reference, so a change to either table
    // must be made in both.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(RefBrowShape[i][0], RefDenseFace106[20 + i][0]);
        EXPECT_EQ(RefBrowShape[i][1], RefDenseFace106[20 + i][1]);
    }
    // Only y is compared: the open inner lip shares its heights with rows 59 to 72, and nothing is
    // stated about x.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(RefInnerLipOpen[i][1], RefDenseFace106[59 + i][1]);
    for (int i = 0; i < 7; ++i) {  // closed inner lips: upper and lower lines meet
        EXPECT_EQ(RefInnerLipClosed[i][0], RefInnerLipClosed[7 + i][0]);
        EXPECT_EQ(RefInnerLipClosed[i][1], RefInnerLipClosed[7 + i][1]);
    }
    for (int i = 69; i <= 76; ++i) EXPECT_EQ(RefLandmarks77[i][0], 0.0f);
    // The forehead grid's arc passes through the forehead arc on the reference face.
    const int pairs[][2] = {{175, 84}, {177, 83}, {179, 82}, {181, 81}, {183, 80},
                            {185, 85}, {187, 86}, {189, 87}, {191, 88}};
    // Every second point of the grid row from 175 to 191 meets a point of the arc. The arc is
    // numbered outwards from 80 in the middle, up to 84 on one side and from 85 to 88 on the
    // other, hence the partners falling to 80 and then rising from 85.
    for (const auto& p : pairs) {
        EXPECT_NEAR(RefDenseFace106[p[0]][0], RefDenseFace106[p[1]][0], 1e-5) << p[0];
        EXPECT_NEAR(RefDenseFace106[p[0]][1], RefDenseFace106[p[1]][1], 1e-5) << p[0];
    }
    // Everything in use lies in the unit square.
    for (int i = 0; i < kDensePointCount; ++i) {
        for (int c = 0; c < 2; ++c) {
            EXPECT_GE(RefDenseFace77[i][c], 0.0f);
            EXPECT_LE(RefDenseFace77[i][c], 1.0f);
        }
    }
}

TEST(DenseFaceReference, InterpolatingTheReferenceLandmarksGivesTheReferenceFace) {
    // 106 points: every row comes back.
    std::vector<float> lm106(2 * kLandmarkCount106);
    for (int i = 0; i < kLandmarkCount106; ++i) {
        // The table stores fractions of the reference frame, while the interpolation takes pixels,
        // so x is scaled by the width and y by the height.
        lm106[2 * i] = RefLandmarks106[i][0] * kReferenceFrameWidth;
        lm106[2 * i + 1] = RefLandmarks106[i][1] * kReferenceFrameHeight;
    }
    auto d106 = Interpolated(lm106, kLandmarkCount106);
    const FacePoint* p = d106->GetFacePoints(0);
    for (int i = 0; i < kDensePointCount; ++i)
        EXPECT_LT(Distance(p[i], RefDense(RefDenseFace106, i)), 0.05f) << i;
    // 77 points with the tracker's points 69-76: all but the inner lips, which the 77-point
    // rule builds from its own points.
    auto d77 = Interpolated(CanonicalLandmarks(kLandmarkCount77), kLandmarkCount77);
    p = d77->GetFacePoints(0);
    for (int i = 0; i < kDensePointCount; ++i) {
        // The wide limit covers just the fourteen inner lip rows, 59 to 72; elsewhere a twentieth
        // of a pixel is allowed.
        const float limit = (i >= 59 && i <= 72) ? 15.0f : 0.05f;
        EXPECT_LT(Distance(p[i], RefDense(RefDenseFace77, i)), limit) << i;
    }
}

class DenseFaceFollows : public ::testing::TestWithParam<int> {};

// Interpolating a moved face must equal moving the interpolated face. The untouched face is
// interpolated once, and each transform is then applied to its dense points to get the expected
// ones.
TEST_P(DenseFaceFollows, TheFaceUnderShiftScaleAndTurn) {
    const int count = GetParam();
    const std::vector<float> base = CanonicalLandmarks(count);
    auto reference = Interpolated(base, count);
    const FacePoint* d0 = reference->GetFacePoints(0);
    for (const auto& t : Transforms()) {
        // A fresh object per face, and the same face in a second slot after the canonical one.
        auto fresh = Interpolated(Transformed(base, t), count);
        CInterFacePoint two;
        std::vector<float> both = base;
        const std::vector<float> moved = Transformed(base, t);
        // Faces lie back to back in the input, so the second one starts at float 2 * count, which
        // is 154 for 77 landmarks and 212 for 106. Its result in slot 1 must not depend on the
        // face in slot 0.
        both.insert(both.end(), moved.begin(), moved.end());
        two.Run(both.data(), 2, count);
        for (const FacePoint* d : {fresh->GetFacePoints(0), two.GetFacePoints(1)}) {
            for (int i = 0; i < kDensePointCount; ++i) {
                // The unused rows stay at zero however the face moves, so applying the transform
                // to them would give a wrong expectation.
                if (i >= 171 && i <= 174) {
                    EXPECT_EQ(d[i].x, 0.0f);
                    continue;
                }
                const FacePoint want = t.Apply(d0[i]);
                // The allowance grows with x because float rounding does: at x = 1000 it is 0.02 +
                // 0.1 = 0.12 pixels.
                EXPECT_LT(Distance(d[i], want), 0.02f + 0.0001f * std::fabs(want.x))
                    << t.name << " point " << i;
            }
        }
    }
}

// A triangle folds when its corners change their turning direction, which flips the sign of Cross.
// The region outlines are checked in the same way through the sign of their area.
TEST_P(DenseFaceFollows, NoTriangleFoldsAndRegionLoopsKeepTheirTurn) {
    const int count = GetParam();
    const std::vector<float> base = CanonicalLandmarks(count);
    const float(*ref)[2] = count == kLandmarkCount106 ? RefDenseFace106 : RefDenseFace77;
    // Each loop walks one edge of a region and comes back along the other, as 0 to 5 and then 9
    // down to 6. The index order therefore matters: listed in plain ascending order, the outline
    // would cross itself.
    const std::vector<std::vector<int>> loops = {
        {0, 1, 2, 3, 4, 5, 9, 8, 7, 6}, {10, 11, 12, 13, 14, 15, 19, 18, 17, 16},
        {20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, {30, 31, 32, 33, 34, 35, 36, 37, 38, 39},
        {50, 51, 52, 53, 54, 55, 56, 57, 58, 79, 78, 77, 76, 75, 74, 73}};
    // Sums one Cross per edge, seen from the origin, with the modulo closing the loop from the
    // last point to the first. Only the sign of the result is used.
    auto signedArea = [](const FacePoint* d, const std::vector<int>& loop) {
        double a = 0;
        for (size_t k = 0; k < loop.size(); ++k)
            a += Cross(FacePoint(0, 0), d[loop[k]], d[loop[(k + 1) % loop.size()]]);
        return a;
    };
    std::vector<FaceFixture::PlaneTransform> cases = Transforms();
    // The identity transform goes first, so the unmoved face is covered too.
    cases.insert(cases.begin(), {"canonical", 0, 0, 1, 0});
    for (const auto& t : cases) {
        auto dense = Interpolated(Transformed(base, t), count);
        const FacePoint* d = dense->GetFacePoints(0);
        for (const auto* table : {&DenseFaceTriangles[0], &PosedFaceTriangles[0]}) {
            const int n = table == &DenseFaceTriangles[0] ? kDenseFaceTriangleCount : kPosedFaceTriangleCount;
            for (int k = 0; k < n; ++k) {
                const uint16_t* tri = table[k];
                const double want = Cross(RefDense(ref, tri[0]), RefDense(ref, tri[1]), RefDense(ref, tri[2]));
                const double got = Cross(d[tri[0]], d[tri[1]], d[tri[2]]);
                // The reference triangle is checked next to the interpolated one, so a failure
                // tells a badly ordered table row from a fault in the interpolation.
                EXPECT_GT(want, 0.0) << "reference triangle " << k;
                EXPECT_GT(got, 0.0) << t.name << " triangle " << k << " (" << tri[0] << ", "
                                    << tri[1] << ", " << tri[2] << ")";
            }
        }
        for (const auto& loop : loops) {
            std::vector<FacePoint> r(kDensePointCount);
            for (int i = 0; i < kDensePointCount; ++i) r[static_cast<size_t>(i)] = RefDense(ref, i);
            // The product is positive only if both areas have the same sign and neither is zero,
            // so a loop may turn either way as long as it matches the reference.
            EXPECT_GT(signedArea(d, loop) * signedArea(r.data(), loop), 0.0) << t.name << " loop " << loop[0];
        }
    }
}

// Runs both parameterised tests once per landmark model.
INSTANTIATE_TEST_SUITE_P(Models, DenseFaceFollows, ::testing::Values(77, 106));

TEST(DenseFaceLayout, RingsGridChinAndUnusedRows) {
    const std::vector<float> lm = CanonicalLandmarks(kLandmarkCount77);
    auto dense = Interpolated(Transformed(lm, Transforms()[5]), kLandmarkCount77);
    const FacePoint* d = dense->GetFacePoints(0);
    for (int ring = 0; ring < 3; ++ring) {
        // The rings are copies of the 28 outline points 80 to 107, pushed away from point 48 by
        // the factors 1.1, 1.2 and 1.3. They start at rows 215, 243 and 271, so outline point 82
        // has its ring points at 217, 245 and 273.
        const float f = 1.1f + 0.1f * ring;
        for (int k = 0; k < 28; ++k) {
            const FacePoint& p = d[80 + k];
            const FacePoint want(d[48].x + (p.x - d[48].x) * f, d[48].y + (p.y - d[48].y) * f);
            EXPECT_LT(Distance(d[215 + 28 * ring + k], want), 1e-3f);
        }
    }
    // Row 193 lies one sixth of the way from point 80 to point 40.
    const FacePoint c1(d[80].x + (d[40].x - d[80].x) / 6.0f, d[80].y + (d[40].y - d[80].y) / 6.0f);
    EXPECT_LT(Distance(d[193], c1), 1e-3f);
    const std::vector<float> moved = Transformed(lm, Transforms()[5]);
    // Compared exactly, not within a tolerance: the chin must be the landmark itself, with no
    // interpolation in between. Landmark 29 sits at floats 58 and 59.
    EXPECT_EQ(d[98].x, moved[2 * 29]);  // the chin is the chin landmark
    EXPECT_EQ(d[98].y, moved[2 * 29 + 1]);
    for (int i = 171; i <= 174; ++i) {
        EXPECT_EQ(d[i].x, 0.0f);
        EXPECT_EQ(WorkRefDenseFace()[i].x, 0.0f);
        EXPECT_EQ(WorkRefDenseFace()[i].y, 0.0f);
    }
    // The region index holds the groups' points.
    const DenseRegionIndex& regions = dense->Block(0)->regions;
    // The groups share one indices array and one points array, and first[group] gives where a
    // group starts in them. The ninth nose entry is dense point 48, the centre from which the
    // rings are scaled.
    EXPECT_EQ(regions.count[kGroupLips], 30);
    EXPECT_EQ(regions.indices[regions.first[kGroupOutlineRings]], 215);
    EXPECT_EQ(regions.points[regions.first[kGroupNose] + 8].x, d[48].x);
}

TEST(DenseFaceLayout, InnerLipsFollowTheMouth) {
    // 106 points, mouth closed: the upper inner lip takes the lower one's points.
    std::vector<float> lm = CanonicalLandmarks(kLandmarkCount106);
    // Brings the inner lip landmarks 98 to 103 and 105 to the height of 104, which leaves no gap
    // for the open-mouth test. Their x values stay as they were.
    for (int k : {98, 99, 100, 101, 102}) lm[2 * k + 1] = lm[2 * 104 + 1];
    for (int k : {103, 105}) lm[2 * k + 1] = lm[2 * 104 + 1];
    ASSERT_FALSE(IsMouthOpen106(lm.data()));
    auto closed = Interpolated(lm, kLandmarkCount106);
    const FacePoint* d = closed->GetFacePoints(0);
    // The seven points of the upper line, 59 to 65, must equal 66 to 72 bit for bit, which shows
    // that they are copied and not merely close.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(d[59 + k].x, d[66 + k].x);
        EXPECT_EQ(d[59 + k].y, d[66 + k].y);
    }
    // 77 points: the first face decides the inner-lip reference of the whole run.
    std::vector<float> open = CanonicalLandmarks(kLandmarkCount77);
    // Moving these five landmarks 40 pixels further down the frame opens the mouth; the shut
    // version puts all ten lip landmarks at the height of landmark 43. The assertions below make
    // sure both inputs really are what their names say.
    for (int k : {42, 43, 44, 67, 68}) open[2 * k + 1] += 40.0f;
    std::vector<float> shut = CanonicalLandmarks(kLandmarkCount77);
    for (int k : {39, 40, 41, 65, 66, 42, 43, 44, 67, 68}) shut[2 * k + 1] = shut[2 * 43 + 1];
    ASSERT_TRUE(IsMouthOpen77(open.data()));
    ASSERT_FALSE(IsMouthOpen77(shut.data()));
    struct Case { const std::vector<float>* first; const std::vector<float>* second; const float (*table)[2]; };
    // Both orders are run with faces that disagree. Rows 59 to 72 of the working reference must
    // match the first face's table each time, so the second face did not replace it.
    for (const Case& c : {Case{&open, &shut, RefInnerLipOpen}, Case{&shut, &open, RefInnerLipClosed}}) {
        std::vector<float> both = *c.first;
        both.insert(both.end(), c.second->begin(), c.second->end());
        CInterFacePoint dense;
        dense.Run(both.data(), 2, kLandmarkCount77);
        for (int k = 0; k < 14; ++k) {
            EXPECT_EQ(WorkRefDenseFace()[59 + k].x, c.table[k][0]);
            EXPECT_EQ(WorkRefDenseFace()[59 + k].y, c.table[k][1]);
        }
    }
}

// The valid slots are 0 to 4. A bad slot, a null pointer or a landmark count such as 68 gives -1,
// while success gives 310.
TEST(DenseFaceSlots, OutOfRangeSlotsAndCountsAreRefused) {
    CInterFacePoint dense;
    const std::vector<float> lm = CanonicalLandmarks(kLandmarkCount77);
    EXPECT_EQ(dense.InterpolateFace(lm.data(), 5, kLandmarkCount77), -1);
    EXPECT_EQ(dense.InterpolateFace(lm.data(), -1, kLandmarkCount77), -1);
    EXPECT_EQ(dense.InterpolateFace(nullptr, 0, kLandmarkCount77), -1);
    EXPECT_EQ(dense.InterpolateFace(lm.data(), 0, 68), -1);
    EXPECT_EQ(dense.InterpolateFace(lm.data(), 0, kLandmarkCount77), 310);
    EXPECT_EQ(dense.GetFacePoints(5), nullptr);
    EXPECT_EQ(dense.GetFacePoints(-1), nullptr);
    // Once slot 7 has been refused no face is current, so the current points are null although
    // slot 0 has just been filled.
    EXPECT_FALSE(dense.SetCurrentFace(7));
    EXPECT_EQ(dense.CurrentDensePoints(), nullptr);
    EXPECT_FALSE(dense.UpdateFace(lm.data(), 5, 1000, 1500, kModel77, 0, 0, 10, 10));

    // Ten faces (as the view tracks): five slots are filled, nothing is written past them.
    std::vector<float> ten;
    for (int i = 0; i < 10; ++i) {
        // Each face is shifted 10 pixels further than the one before, so the position found in a
        // slot tells which input face went into it.
        const std::vector<float> f = Transformed(lm, {"", 10.0f * i, 0, 1, 0});
        ten.insert(ten.end(), f.begin(), f.end());
    }
    CInterFacePoint many;
    many.Run(ten.data(), 10, kLandmarkCount77);
    for (int i = 0; i < kMaxDenseFaces; ++i) {
        EXPECT_EQ(many.Block(i)->result, 310);
        // Dense point 48 follows landmark 21, so slot 3 must show that landmark's x plus 30.
        EXPECT_NEAR(many.GetFacePoints(i)[48].x, lm[2 * 21] + 10.0f * i, 1e-3);
    }
    // A count above the capacity is cut down to kMaxDenseFaces.
    many.SetFaceCount(10);
    EXPECT_EQ(many.FaceCount(), kMaxDenseFaces);

    // A landmark count other than 77 or 106 changes nothing at all.
    const std::vector<FacePoint> work(WorkRefDenseFace(), WorkRefDenseFace() + kDensePointCount);
    // The working references are reached through free functions and not through the object, so a
    // refused run could disturb them as well. They are copied beforehand and compared byte by byte
    // afterwards.
    const std::vector<FacePoint> work106(WorkRefLandmarks106(), WorkRefLandmarks106() + kLandmarkCount106);
    const std::vector<FacePoint> before(many.GetFacePoints(0), many.GetFacePoints(0) + kDensePointCount);
    std::vector<float> other(2 * 68, 3.0f);
    many.Run(other.data(), 1, 68);
    EXPECT_EQ(0, std::memcmp(before.data(), many.GetFacePoints(0), sizeof(FacePoint) * kDensePointCount));
    EXPECT_EQ(0, std::memcmp(work.data(), WorkRefDenseFace(), sizeof(FacePoint) * kDensePointCount));
    EXPECT_EQ(0, std::memcmp(work106.data(), WorkRefLandmarks106(), sizeof(FacePoint) * kLandmarkCount106));
}

TEST(DenseFaceSlots, EachSlotKeepsItsOwnFirstContour) {
    // A 106-point slot first used on a later run still maps its own contour.
    const std::vector<float> lm = CanonicalLandmarks(kLandmarkCount106);
    CInterFacePoint dense;
    // The first run fills slot 0 alone, so slot 1 gets its first face only in the second run, when
    // the object has already been used.
    dense.Run(lm.data(), 1, kLandmarkCount106);
    const std::vector<float> moved = Transformed(lm, Transforms()[5]);
    std::vector<float> both = lm;
    both.insert(both.end(), moved.begin(), moved.end());
    dense.Run(both.data(), 2, kLandmarkCount106);
    const FacePoint* d = dense.GetFacePoints(1);
    // Outline points 89 and 107 must land on landmarks 2 and 30 of the moved face, the one given
    // to slot 1.
    EXPECT_LT(Distance(d[89], FacePoint(moved[2 * 2], moved[2 * 2 + 1])), 0.01f);
    EXPECT_LT(Distance(d[107], FacePoint(moved[2 * 30], moved[2 * 30 + 1])), 0.01f);
}

TEST(DenseFaceCopy, CopyKeepsSlotsAndPointsIntoItsOwnStorage) {
    CInterFacePoint a;
    const std::vector<float> lm = CanonicalLandmarks(kLandmarkCount77);
    // UpdateFace also makes its slot the current one: the copy below reports face 2 although
    // SetCurrentFace was not called.
    ASSERT_TRUE(a.UpdateFace(lm.data(), 2, 640, 480, kModel77, 1, 2, 3, 4));
    a.SetPupilRadii(2, 5.0f, 6.0f);
    CInterFacePoint b;
    b = a;
    EXPECT_EQ(b.CurrentFace(), 2);
    EXPECT_EQ(b.CurrentDensePoints(), b.GetFacePoints(2));
    // The copy's current pointer must lead into its own blocks. A plain copy of the pointer would
    // still refer to the source object and dangle once that is destroyed.
    EXPECT_NE(b.CurrentDensePoints(), a.CurrentDensePoints());
    EXPECT_EQ(0, std::memcmp(a.GetFacePoints(2), b.GetFacePoints(2), sizeof(FacePoint) * kDensePointCount));
    EXPECT_EQ(b.FaceRect(2).height, 4.0f);
    EXPECT_EQ(b.RightPupilRadius(2), 6.0f);
    EXPECT_EQ(b.FrameWidth(), 640);
    // The copy constructor is tested apart from the assignment above, since each has to set the
    // current pointers for its own object.
    CInterFacePoint c(a);
    EXPECT_EQ(c.CurrentLandmarks(), c.Block(2)->landmarks);
    // A rectangle with -1 keeps the previous one.
    a.UpdateFace(lm.data(), 2, 640, 480, kModel77, -1, 0, 0, 0);
    EXPECT_EQ(a.FaceRect(2).x, 1.0f);
}

}  // namespace
}  // namespace Orvix
