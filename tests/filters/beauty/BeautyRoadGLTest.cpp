// The suit's beautify road: the face-beautify part kind, and the suit running the
// beautify composite of the part's FBType on the frame (front texture) only when such a
// part asks for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BeautyGLTestUtil.h"
#include "config/OVPugiPlist.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/MakeupSuit.h"
#include "engine/PartFactory.h"
#include "filters/CRealTimeMeiYanRender.h"
#include "filters/CRealTimeMeiYanRender2.h"
#include "filters/CSolvaneMeiyan.h"
#include "parts/beauty/BeautifyRoad.h"
#include "parts/beauty/MakeupFaceBeautifyPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// The upload, the suit size and the readback share these dimensions, so a front texture can be
// compared byte for byte with mFrame.
constexpr int kWidth = 96;
constexpr int kHeight = 72;

// One part dictionary of a material.
class Dict {
public:
    // Keys and values go into the XML unescaped, so they must not contain characters such as & or
    // <. The pair Degree, 80 becomes a key element followed by a string element, which is the
    // alternating order a plist dict needs.
    explicit Dict(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string xml = "<plist><array><dict>";
        for (const auto& [key, value] : entries) xml += "<key>" + key + "</key><string>" + value + "</string>";
        xml += "</dict></array></plist>";
        mPlist.LoadString(xml.c_str());
    }
    // The reference points into mPlist, so it is valid as long as this Dict lives.
    const OVPugiDict& Get() const { return *mPlist.GetRoot()->At(0); }

private:
    OVPugiPlist mPlist;
};

// The degree here is a fraction such as 0.8, while a material's Degree key is a percentage such as
// 80. The caller owns the part and must keep it alive while a frame uses it, because Frame passes
// raw pointers.
std::unique_ptr<MakeupFaceBeautifyPart> BeautyPart(float degree, int fbType) {
    auto part = std::make_unique<MakeupFaceBeautifyPart>();
    part->SetDegree(degree);
    part->SetFBType(fbType);
    return part;
}

class BeautyRoadGLTest : public BeautyGLTest {
protected:
    void SetUp() override {
        BeautyGLTest::SetUp();
        // Each test repeats this call, so registration has to succeed again when several tests
        // share one process.
        ASSERT_TRUE(RegisterFaceBeautifyKind());
        mFrame = FacePicture(kWidth, kHeight);
        mSuit.SetRenderTarget(std::make_unique<DoubleBufferTarget>());
        mSuit.SetInputTexture(Upload(mFrame));
        mSuit.SetSize(kWidth, kHeight);
        mSuit.SetBorrowInput(false);
    }
    void TearDown() override {
        // mSuit is a member and is destroyed after TearDown has returned. Its render target and
        // beauty filters are therefore dropped here, ahead of the base fixture's own teardown.
        mSuit.SetRenderTarget(nullptr);
        mSuit.SetExtension(SuitBeautyFilters::kExtensionKey, nullptr);
        BeautyGLTest::TearDown();
    }
    // One frame with these parts; returns the front texture.
    Image Frame(const std::vector<MakeupPart*>& parts) {
        LogCapture quiet;  // preloading logs the programs other kinds would need
        mSuit.SetParts(parts, SuitFlags{});
        mSuit.Render(0, nullptr, 1.0f, 40.0f);
        return Read(mSuit.RenderTarget()->FrontTexture(), kWidth, kHeight);
    }

    Image mFrame;
    MakeupSuit mSuit;
};

TEST_F(BeautyRoadGLTest, FrameWithoutFaceBeautifyPartIsLeftAlone) {
    MakeupPart plain;
    // Exact equality, not a tolerance: with no beautify part even a one-level rounding change
    // would show that an extra pass ran.
    EXPECT_EQ(Frame({}).rgba, mFrame.rgba);
    EXPECT_EQ(Frame({&plain}).rgba, mFrame.rgba);
    // The filter holder itself is absent, so a suit that has not met a beautify part carries no
    // beauty state.
    EXPECT_EQ(BeautyFiltersOf(mSuit), nullptr);
}

TEST_F(BeautyRoadGLTest, EachFBTypeRunsItsCompositeWithTheScaledDegree) {
    // The strength stays on the suit for all three passes of the loop.
    mSuit.SetBeautyStrength(0.5f);
    for (int fbType = 0; fbType < 3; ++fbType) {
        SCOPED_TRACE(testing::Message() << "FBType " << fbType);
        auto part = BeautyPart(0.8f, fbType);
        const Image front = Frame({part.get()});
        SuitBeautyFilters* filters = BeautyFiltersOf(mSuit);
        ASSERT_NE(filters, nullptr);
        // The types run in ascending order on one suit, so lower ones already have their
        // composites. At FBType 1 this checks type 2 alone.
        for (int other = fbType + 1; other < 3; ++other) EXPECT_EQ(filters->Existing(other), nullptr);
        // Degree 0.8 x alpha 1 x strength 0.5.
        if (fbType == 0) {
            EXPECT_FLOAT_EQ(filters->MeiYan()->Degree(), 0.4f);
            EXPECT_FLOAT_EQ(filters->MeiYan()->FinalStage().Degree(), 0.4f);
        } else if (fbType == 1) {
            EXPECT_FLOAT_EQ(filters->Solvane()->FinalStage().Degree(), 0.4f);
        } else {
            EXPECT_FLOAT_EQ(filters->MeiYan2()->FinalStage().FilterOpacity(), 0.4f);
        }
        // The reference starts from mFrame in each pass, so the suit must also start from its
        // input texture and not from the previous front texture. The allowance of 3 levels covers
        // rounding that builds up over several 8-bit passes.
        const Image expected = ExpectedComposite(fbType, mFrame, 0.4f);
        EXPECT_LE(MaxDiff(front, expected), 3);
        // The reference may lie close to the input, so this separately rules out a composite that
        // drew nothing.
        EXPECT_NE(front.rgba, mFrame.rgba);
    }
}

TEST_F(BeautyRoadGLTest, UnknownFBTypeDrawsNothingAndMakesNoComposite) {
    // Valid types are 0 to 2, so 3 is the first value past the end.
    auto part = BeautyPart(0.8f, 3);
    EXPECT_EQ(Frame({part.get()}).rgba, mFrame.rgba);
    SuitBeautyFilters* filters = BeautyFiltersOf(mSuit);
    // The holder may exist or not; the requirement is that none of its three composites was made.
    if (filters) {
        for (int type = 0; type < 3; ++type) EXPECT_EQ(filters->Existing(type), nullptr);
    }
}

TEST_F(BeautyRoadGLTest, DegreeZeroLeavesTheFrame) {
    auto part = BeautyPart(0.0f, 2);
    EXPECT_EQ(Frame({part.get()}).rgba, mFrame.rgba);
    ASSERT_NE(BeautyFiltersOf(mSuit), nullptr);
    EXPECT_NE(BeautyFiltersOf(mSuit)->MeiYan2(), nullptr);  // made on its first frame
    // The other way to reach zero: a full part degree of 1.0 times a strength of 0, this time with
    // FBType 1.
    mSuit.SetBeautyStrength(0.0f);
    auto strong = BeautyPart(1.0f, 1);
    EXPECT_EQ(Frame({strong.get()}).rgba, mFrame.rgba);
}

TEST_F(BeautyRoadGLTest, CompositesOutliveAMaterialSwitch) {
    auto first = BeautyPart(0.6f, 0);
    Frame({first.get()});
    SVFilterBase* made = BeautyFiltersOf(mSuit)->Existing(0);
    ASSERT_NE(made, nullptr);
    // Taken after the first frame, so any later increase comes from the second part.
    const int builds = BeautyFiltersOf(mSuit)->MeiYan()->FinalStage().CurveBuildCount();
    // A separate object with the same type and degree stands for the next material. The first part
    // is still alive, so the two cannot share an address.
    auto second = BeautyPart(0.6f, 0);
    Frame({second.get()});
    EXPECT_EQ(BeautyFiltersOf(mSuit)->Existing(0), made);
    // Same degree: the curves are not rebuilt.
    EXPECT_EQ(BeautyFiltersOf(mSuit)->MeiYan()->FinalStage().CurveBuildCount(), builds);
}

TEST(FaceBeautifyPart, KeysLayerAndFactory) {
    ASSERT_TRUE(RegisterFaceBeautifyKind());
    MakeupFaceBeautifyPart fresh;
    EXPECT_EQ(fresh.TypeCode(), 5);
    EXPECT_EQ(fresh.Layer(), -1);
    EXPECT_FLOAT_EQ(fresh.Degree(), 0.0f);
    EXPECT_EQ(fresh.FBType(), 0);

    struct Case { std::vector<std::pair<std::string, std::string>> keys; float degree; int fbType, layer; };
    // The rows cover both keys present, a missing Degree (0), and a missing FBType (0) with an
    // explicit Layer. Degree is divided by 100, so 35.5 gives 0.355.
    const Case cases[] = {
        {{{"Degree", "80"}, {"FBType", "2"}}, 0.8f, 2, -1},
        {{{"FBType", "1"}}, 0.0f, 1, -1},
        {{{"Degree", "35.5"}, {"Layer", "4"}}, 0.355f, 0, 4},
    };
    for (const Case& c : cases) {
        Dict dict(c.keys);
        MakeupFaceBeautifyPart part;
        ASSERT_TRUE(part.ReadConfig(dict.Get()));
        EXPECT_FLOAT_EQ(part.Degree(), c.degree);
        EXPECT_EQ(part.FBType(), c.fbType);
        EXPECT_EQ(part.Layer(), c.layer);
        // Clone returns the base type, so the cast proves that the copy kept its class before its
        // own fields are compared.
        std::unique_ptr<MakeupPart> copy = part.Clone();
        auto* typed = dynamic_cast<MakeupFaceBeautifyPart*>(copy.get());
        ASSERT_NE(typed, nullptr);
        EXPECT_FLOAT_EQ(typed->Degree(), c.degree);
        EXPECT_EQ(typed->FBType(), c.fbType);
        EXPECT_EQ(typed->Layer(), c.layer);
    }
    // The short code and both spellings of the long name must lead to the same class.
    for (const char* keyword : {"FB", "FACEBEAUTIFY", "FaceBeautify"}) {
        std::unique_ptr<MakeupPart> part = CreatePart(keyword);
        ASSERT_NE(part, nullptr) << keyword;
        EXPECT_EQ(part->TypeCode(), 5);
        EXPECT_NE(dynamic_cast<MakeupFaceBeautifyPart*>(part.get()), nullptr);
    }
}

}  // namespace
}  // namespace Orvix::Test
