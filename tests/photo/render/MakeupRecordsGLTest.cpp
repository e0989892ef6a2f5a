// Records and storage of the renderer: cloned parts, the single hair record, the
// result storage, and the read-back against the picture texture.
#include <gtest/gtest.h>

#include <cstring>

#include "PhotoRenderTestUtil.h"
#include "support/LogCapture.h"
#include "support/TestTextures.h"

namespace Orvix::Test {
namespace {

// Checks what the renderer keeps between calls and what it hands back. Most cases start the
// renderer on a synthetic photo, put parts into the record of a face and position, and then
// inspect that record or the rendered pixels. The renderer owns clones of the parts, found again
// through Record, and writes its picture into a caller's buffer that must match the photo's size.
// The last test needs no photo and works out a part's strength from its keys alone.
class MakeupRecordsGLTest : public PhotoRenderGLTest {};

// The colour is pure blue at full strength: the leading 100 of ORGBA is the opacity in percent,
// followed by red, green, blue and alpha. Tests can therefore recognise the makeup by the third
// channel.
Keys Blue() {
    return {{"FilterType", "1"}, {"Path", WhiteMaterial()}, {"ORGBA", "100, 0, 0, 255, 255"},
            {"Rectangle", "0, 0, 1000, 1500"},
            {"LocateMethod", "2"}, {"MUType", "0"}};
}

TEST_F(MakeupRecordsGLTest, HairPositionIsOneRecordForAllFaces) {
    SyntheticPhoto photo(2, 120);
    Start(photo);
    Put(Blue(), 1, kPositionHairColor, 55);
    EXPECT_EQ(mRenderer->Record(0, kPositionHairColor).parts.size(), 1u);
    EXPECT_EQ(mRenderer->Record(0, kPositionHairColor).defaultAlpha, 55);
    EXPECT_EQ(&mRenderer->Record(0, kPositionHairColor), &mRenderer->Record(1, kPositionHairColor));
    // Lipstick is the counterpart: it is stored per face, so putting it on face 1 must leave face
    // 0 empty. Hair colour ignores the face number, which is why clearing it through face 1 below
    // also empties it for face 0.
    Put(Blue(), 1, kPositionLipstick, 40);
    EXPECT_TRUE(mRenderer->Record(0, kPositionLipstick).parts.empty());
    EXPECT_EQ(mRenderer->Record(1, kPositionLipstick).parts.size(), 1u);
    mRenderer->ClearPosition(1, kPositionHairColor);
    EXPECT_TRUE(mRenderer->Record(0, kPositionHairColor).parts.empty());
}

// A record without parts is still a valid update: its alpha and eyebrow points must replace the
// stored ones, not be skipped because there is nothing to clone.
TEST_F(MakeupRecordsGLTest, EmptyRecordStillCopiesAlphaAndBrowShape) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    MakeupPositionRecord record;
    record.defaultAlpha = 33;
    record.hasEyebrowPoints = true;
    record.eyebrowPoints[7] = 12.5f;
    mRenderer->SetMakingUpPart(record, 0, kPositionBrows);
    const MakeupPositionRecord& kept = mRenderer->Record(0, kPositionBrows);
    EXPECT_TRUE(kept.parts.empty());
    EXPECT_EQ(kept.defaultAlpha, 33);
    EXPECT_TRUE(kept.hasEyebrowPoints);
    EXPECT_FLOAT_EQ(kept.eyebrowPoints[7], 12.5f);
    // A negative face changes nothing.
    record.defaultAlpha = 90;
    mRenderer->SetMakingUpPart(record, -1, kPositionBrows);
    EXPECT_EQ(mRenderer->Record(0, kPositionBrows).defaultAlpha, 33);
}

TEST_F(MakeupRecordsGLTest, PartsAreClonesAndSurviveTheCallersParts) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    MakeupPositionRecord record;
    record.defaultAlpha = 100;
    record.parts.push_back(StaticPart(Blue()));
    const MakeupPart* original = record.parts[0].get();
    mRenderer->SetMakingUpPart(record, 0, kPositionDecoration);
    const auto& kept = mRenderer->Record(0, kPositionDecoration).parts;
    ASSERT_EQ(kept.size(), 1u);
    // The addresses have to be compared before the caller's parts are cleared, because freed
    // memory may be used again and an address would then prove nothing. The render further down
    // runs after the clearing, so it can rely on the clone alone.
    EXPECT_NE(kept[0].get(), original) << "a clone, while the caller's part still lives";
    record.parts.clear();  // the caller deletes its parts
    auto& clone = static_cast<MakeupStaticPart&>(*kept[0]);
    EXPECT_TRUE(clone.IsPrepared());
    EXPECT_TRUE(clone.NeedMask());
    const Pixels out = RenderOnce();
    // The dense-face mesh is drawn in blue: the nose tip is blue, a photo corner is not.
    const FacePoint nose = photo.Dense(0)[45];
    EXPECT_EQ(At(out, photo.width, int(nose.x), int(nose.y))[2], 255);
    EXPECT_EQ(At(out, photo.width, 0, 0), At(photo.photo, photo.width, 0, 0));
}

// The kept clones of static parts are mip-mapped by makeup type and operation, by the
// rule the live view applies to its lists too.
TEST_F(MakeupRecordsGLTest, StaticPartsAreMipmappedByMakeupTypeAndOperation) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    struct Case {
        int type, operation;
        bool mipmap;
    };
    // One renderer and one position serve all four rounds, so each call has to replace the clone
    // of the round before; a stale part at index 0 would fail as soon as the expected value flips,
    // as it does from the first case to the second.
    for (const Case& c : {Case{2, 1, true}, Case{2, 3, false}, Case{3, 6, false}, Case{3, 2, true}}) {
        MakeupPositionRecord record;
        record.parts.push_back(StaticPart({{"FilterType", "1"}, {"Path", WhiteMaterial()},
                                           {"MUType", std::to_string(c.type)},
                                           {"Operation", std::to_string(c.operation)}}));
        mRenderer->SetMakingUpPart(record, 0, kPositionDecoration);
        const auto& kept = static_cast<const MakeupStaticPart&>(*mRenderer->Record(0, kPositionDecoration).parts.at(0));
        EXPECT_EQ(kept.Mipmap(), c.mipmap) << "MUType " << c.type << " Operation " << c.operation;
        // The flag alone is not enough: the texture itself must have been built with or without
        // mipmaps to match it.
        EXPECT_EQ(IsMipmapped(kept.MaterialTexture()), c.mipmap);
    }
}

TEST_F(MakeupRecordsGLTest, ColourOfAPositionAndFacesOutOfRange) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    Put(Blue(), 0, kPositionBlushes);
    // The photo has one face, so index 1 is out of range and must be reported as false. The
    // accepted call then turns the blue part red, which the first and third colour channels show.
    EXPECT_FALSE(mRenderer->SetPositionColour(kPositionBlushes, 1, 1, 0, 0, 1, 0.5f));
    EXPECT_TRUE(mRenderer->SetPositionColour(kPositionBlushes, 0, 1, 0, 0, 1, 0.5f));
    auto& part = static_cast<MakeupStaticPart&>(*mRenderer->Record(0, kPositionBlushes).parts[0]);
    EXPECT_FLOAT_EQ(part.Colour()[0], 1.0f);
    EXPECT_FLOAT_EQ(part.Colour()[2], 0.0f);
    EXPECT_FLOAT_EQ(part.Opacity(), 0.5f);
}

TEST_F(MakeupRecordsGLTest, SetInputWithoutDenseFaceKeepsRecords) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    Put(Blue(), 0, kPositionContour);
    LogCapture log;
    // Both a null face record and a zero width must be refused without dropping the makeup already
    // stored for the face.
    EXPECT_FALSE(mRenderer->SetInput(nullptr, mBeauty.get(), photo.width, photo.height));
    EXPECT_FALSE(mRenderer->SetInput(&photo.dense, mBeauty.get(), 0, 10));
    EXPECT_EQ(mRenderer->Record(0, kPositionContour).parts.size(), 1u);
}

TEST_F(MakeupRecordsGLTest, WrongSizeStorageIsRefusedAndNeverWritten) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    Pixels small(static_cast<size_t>(10) * 10 * 4, 7);
    {
        LogCapture log;
        EXPECT_FALSE(mRenderer->SetResultStorage(small.data(), 10, 10));
        EXPECT_TRUE(log.HasError({"SetResultStorage", "10x10"})) << log.Dump();
        EXPECT_EQ(log.Count(LogLevel::Notice, {"SetResultStorage Check Error ! input 10x10 != 120x180"}),
                  1);
    }
    EXPECT_EQ(mRenderer->ResultStorage(), nullptr);
    // A refused buffer leaves no storage set, so this render has nowhere to write its result.
    // Writing anyway would put 120 x 180 x 4 = 86400 bytes into a buffer of 400.
    mRenderer->Render(mPhotoTexture, mPhotoTexture);
    for (uint8_t v : small) ASSERT_EQ(v, 7);
    EXPECT_TRUE(mRenderer->SetResultStorage(mResult.data(), photo.width, photo.height));
}

TEST_F(MakeupRecordsGLTest, ReadBackEqualsThePictureTexture) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    Put(Blue(), 0, kPositionContour, 60);
    const Pixels out = RenderOnce();
    const Pixels picture = ReadTexture(mRenderer->PictureTexture(), photo.width, photo.height);
    // The sizes must agree first, since the comparison below reads out.size() bytes from both
    // buffers.
    ASSERT_EQ(out.size(), picture.size());
    EXPECT_EQ(std::memcmp(out.data(), picture.data(), out.size()), 0);
    EXPECT_NE(out, photo.photo);  // the makeup is in it
}

TEST_F(MakeupRecordsGLTest, NoFaceGivesTheBeautifiedPhoto) {
    SyntheticPhoto photo(1, 120);
    CInterFacePoint empty;
    mRenderer = std::make_unique<MultiFaceMakeupRenderer>();
    FakeBeauty beauty(photo.width, photo.height);
    ASSERT_TRUE(mRenderer->SetInput(&empty, &beauty, photo.width, photo.height));
    // A face record that holds no faces is accepted, unlike a null one, and the current face is
    // then -1.
    EXPECT_EQ(mRenderer->CurrentFace(), -1);
    Pixels result(photo.photo.size(), 0);
    ASSERT_TRUE(mRenderer->SetResultStorage(result.data(), photo.width, photo.height));
    Pixels beautified = photo.photo;
    // Setting the blue channel to 200 makes the second texture differ from the photo, so the
    // result shows which of the two inputs was passed through.
    for (size_t i = 2; i < beautified.size(); i += 4) beautified[i] = 200;
    mRenderer->Render(Texture(photo.photo, photo.width, photo.height),
                      Texture(beautified, photo.width, photo.height));
    EXPECT_EQ(result, beautified);
}

// The makeup alpha picks a point in the part's range, the fraction is cut off, and the result is
// scaled by the opacity that leads ORGBA. For 20 to 40 at alpha 50 that is 20 + 20 x 0.5 = 30, so
// 0.30; for 0 to 100 at alpha 100 with opacity 50 it is 1.0 x 0.5 = 0.50. Without the cut the last
// case would give 0.1495.
TEST(MakeupStrength, AlphaRangeAndOpacity) {
    struct Case { const char* range; const char* orgba; int alpha; float strength; };
    const Case cases[] = {
        {"20, 40", "100, 255, 255, 255, 255", 50, 0.30f},
        {"0, 100", "100, 255, 255, 255, 255", 70, 0.70f},
        {"0, 100", "50, 255, 255, 255, 255", 100, 0.50f},
        {"10, 15", "100, 255, 255, 255, 255", 99, 0.14f},  // trunc(10 + 4.95)
    };
    for (const Case& c : cases) {
        auto part = StaticPart({{"MakeUpAlphaRange", c.range}, {"ORGBA", c.orgba}});
        EXPECT_NEAR(MultiFaceMakeupRenderer::PartStrength(*part, c.alpha), c.strength, 1e-6f)
            << c.range << " alpha " << c.alpha;
    }
}

}  // namespace
}  // namespace Orvix::Test
