// Parts of other kinds on the photo: a 3D part gets a face record made from the photo's
// landmarks, static parts of makeup type 9 are left alone, makeup type 8 with operations
// 1 and 2 paints its material on the fitted 3D face.
#include <gtest/gtest.h>

#include <vector>

#include "PhotoRenderTestUtil.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"

namespace Orvix::Test {
namespace {

class PartKindsGLTest : public PhotoRenderGLTest {};

// A 3D part that records what it is given and draws its back texture blank.
struct ProbePart : MakeupPart {
    explicit ProbePart(std::vector<float>* seen, float* dt) : mSeen(seen), mDt(dt) {
        mTypeCode = kPartType3D;
    }
    std::unique_ptr<MakeupPart> Clone() const override {
        return std::make_unique<ProbePart>(mSeen, mDt);
    }
    void UpdateFace(SuitFace* face) override {
        mSeen->assign(face->Landmarks(), face->Landmarks() + 77 * 2);
    }
    void Update(float dtMs) override { *mDt = dtMs; }
    std::vector<float>* mSeen;
    float* mDt;
};

TEST_F(PartKindsGLTest, ThreeDPartSeesTheMappedLandmarks) {
    SyntheticPhoto photo(1, 200);
    Start(photo);
    std::vector<float> seen;
    float dt = -1.0f;
    MakeupPositionRecord record;
    record.parts.push_back(std::make_unique<ProbePart>(&seen, &dt));
    mRenderer->SetMakingUpPart(record, 0, kPositionAR);
    const Pixels out = RenderOnce();
    ASSERT_EQ(seen.size(), 154u);
    const auto& lm = photo.landmarks[0];
    const int table[5][2] = {{0, 33}, {8, 59}, {26, 0}, {44, 105}, {60, 0}};
    for (const auto& t : table) {
        EXPECT_FLOAT_EQ(seen[2 * t[0]], lm[2 * t[1]]) << "point " << t[0];
        EXPECT_FLOAT_EQ(seen[2 * t[0] + 1], lm[2 * t[1] + 1]) << "point " << t[0];
    }
    EXPECT_FLOAT_EQ(dt, 1.0f);
    EXPECT_EQ(out, photo.photo);  // the probe draws nothing; the full copy keeps the photo
}

TEST_F(PartKindsGLTest, StaticPartOfTheFaceLiftTypeIsLeftAlone) {
    SyntheticPhoto photo(1, 200);
    Start(photo);
    Put({{"FilterType", "1"}, {"ORGBA", "100, 0, 0, 255, 255"}, {"MUType", "9"},
         {"Rectangle", "0, 0, 1000, 1500"}, {"LocateMethod", "2"}},
        0, kPositionContour);
    EXPECT_EQ(RenderOnce(), photo.photo);
}

TEST_F(PartKindsGLTest, FittedFaceIsPaintedForOperationsOneAndTwo) {
    for (const char* operation : {"1", "2"}) {
        SyntheticPhoto photo(1, 200);
        Start(photo);
        // Blend kind 25 (3D mesh, normal): the white material times red, opaque.
        Put({{"FilterType", "25"}, {"Path", WhiteMaterial()}, {"ORGBA", "100, 255, 0, 0, 255"},
             {"MUType", "8"}, {"Operation", operation}},
            0, kPositionContour);
        const Pixels out = RenderOnce();
        const auto& lm = photo.landmarks[0];
        // Nose ridge and tip (106-point landmarks 71-74) turn red.
        for (const int k : {71, 72, 73, 74}) {
            const auto p = At(out, photo.width, int(lm[2 * k]), int(lm[2 * k + 1]));
            EXPECT_EQ(p[0], 255) << "operation " << operation << ", landmark " << k;
            EXPECT_EQ(p[1], 0) << "operation " << operation << ", landmark " << k;
            EXPECT_EQ(p[2], 0) << "operation " << operation << ", landmark " << k;
        }
        // The photo stays outside the face.
        EXPECT_EQ(At(out, photo.width, 1, 1), At(photo.photo, photo.width, 1, 1));
        EXPECT_EQ(At(out, photo.width, photo.width - 2, photo.height - 2),
                  At(photo.photo, photo.width, photo.width - 2, photo.height - 2));
    }
}

}  // namespace
}  // namespace Orvix::Test
