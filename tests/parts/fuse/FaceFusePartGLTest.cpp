// The real-time face-fuse part: keys, readiness lines, face-point file checks, and the
// fused picture read back against a CPU reference.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/PartFactory.h"
#include "engine/SuitFace.h"
#include "face/FaceFixtures.h"
#include "face/InterFacePoint.h"
#include "parts/fuse/MakeupRealTimeFaceFusePart.h"
#include "support/LogCapture.h"
#include "../PartsGLTestUtil.h"
#include "../PartsTestUtil.h"

namespace Orvix::Test {
namespace {

namespace fs = std::filesystem;

// The material picture, its mask and the frames of most scenes share this size. Since kWidth - 1
// is 255, the red of the still frame equals the pixel's x, which keeps the expected colours
// simple.
constexpr int kWidth = 256;
constexpr int kHeight = 384;
// The material face: the reference face scaled and moved into the 256 x 384 picture.
constexpr float kMaterialScale = 0.2f;
// With scale 0.2 the 1000 x 1500 reference frame becomes 200 x 300 pixels, so it spans x 28 to 228
// and y 40 to 340 and stays wholly inside the picture. A change of scale or shift must keep it
// there, because the face points are written as fractions of the picture size.
constexpr float kMaterialX = 28.0f;
constexpr float kMaterialY = 40.0f;
const uint8_t kMaterialColour[3] = {30, 60, 200};
// In pixels. The fusion test skips a band of 2 pixels on both sides of this radius and wants more
// than 1000 pixels within the rest. Radius 22 gives about 1520, so a much smaller disk would fail
// that count.
constexpr float kMaskRadius = 24.0f;

// Largest difference of a single byte, alpha included. Only the common length is compared and
// empty input gives 0, so a low result does not prove that two pictures have the same size.
int MaxDifferenceOf(const Pixels& a, const Pixels& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// The path is built from the source root given at build time, so the tests find their data
// whatever directory they are run from.
std::string DataFile(const std::string& name) {
    return std::string(OV_SOURCE_ROOT) + "/tests/data/fuse/" + name;
}

// Takes tightly packed RGBA rows, top row first. The return type has to be void because
// ASSERT_TRUE returns from the function it stands in; a failed write therefore marks the test as
// failed, but the caller carries on.
void WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    cv::Mat image(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // OpenCV keeps four-channel pictures as BGRA, so red and blue change places here.
            // Without the swap the material colour 30, 60, 200 would come back from the file as
            // 200, 60, 30.
            const uint8_t* p = &rgba[(size_t(y) * width + size_t(x)) * 4];
            image.at<cv::Vec4b>(y, x) = cv::Vec4b(p[2], p[1], p[0], p[3]);
        }
    ASSERT_TRUE(cv::imwrite(path, image)) << path;
}

// Writes the material picture (one colour), its mask (a white disk on the nose tip) and
// its face-point file into a folder of its own; returns the folder.
class MaterialFolder {
public:
    explicit MaterialFolder(float maskRadius = kMaskRadius) {
        // The process id keeps test programs that run side by side apart. Within one process the
        // name is the same for every instance, so only one MaterialFolder may be alive at a time:
        // a second would overwrite the files, and the first destructor would remove them for both.
        mDir = fs::temp_directory_path() / ("ov_face_fuse_" + std::to_string(::getpid()));
        fs::create_directories(mDir);
        std::vector<float> landmarks = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
        // The landmarks are x, y pairs in one flat array, hence the step of two. Each goes from
        // the reference frame to picture pixels by the same scale and shift that the fusion test
        // later undoes.
        for (size_t i = 0; i < landmarks.size(); i += 2) {
            landmarks[i] = landmarks[i] * kMaterialScale + kMaterialX;
            landmarks[i + 1] = landmarks[i + 1] * kMaterialScale + kMaterialY;
        }
        // The 77 landmarks are expanded to the dense point set, the form the face-point file
        // holds. Point 48 is the centre of the mask disk and the point at which the tests look up
        // and compare positions.
        CInterFacePoint dense;
        dense.Run(landmarks.data(), 1, kLandmarkCount77);
        mNose = dense.GetFacePoints(0)[48];
        std::ofstream points(Path("points.txt"));
        // The file holds fractions of the picture size, x over width and y over height, each
        // followed by a comma, the last one too. Six decimals cost at most 0.0000005 * 384, about
        // 0.0002 pixels, which is well under the 0.001 allowed when the points are read back.
        for (int i = 0; i < CFaceFuseMesh::kFacePointCount; ++i) {
            char pair[64];
            std::snprintf(pair, sizeof(pair), "%f,%f,", double(dense.GetFacePoints(0)[i].x / kWidth),
                          double(dense.GetFacePoints(0)[i].y / kHeight));
            points << pair;
        }
        points.close();
        // Both pictures start at 255 so that alpha is opaque throughout; the loop sets just the
        // three colour channels. The mask thus carries its shape in its colour, not in its alpha.
        std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 4, 255), mask(size_t(kWidth) * kHeight * 4, 255);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &picture[(size_t(y) * kWidth + size_t(x)) * 4];
                for (int c = 0; c < 3; ++c) p[c] = kMaterialColour[c];
                // The distance is measured from the pixel's centre, hence the 0.5, and the edge is
                // hard, without a soft ramp. The checks on the rendered picture use the same
                // formula, so both must change together.
                const bool inside = std::hypot(x + 0.5f - mNose.x, y + 0.5f - mNose.y) < maskRadius;
                uint8_t* m = &mask[(size_t(y) * kWidth + size_t(x)) * 4];
                m[0] = m[1] = m[2] = inside ? 255 : 0;
            }
        WritePng(Path("portrait.png"), picture, kWidth, kHeight);
        WritePng(Path("mask.png"), mask, kWidth, kHeight);
    }
    // The overload with an error code is used because a destructor must not throw; a folder that
    // cannot be removed does not fail the test.
    ~MaterialFolder() {
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }
    std::string Path(const std::string& name) const { return (mDir / name).string(); }
    FacePoint Nose() const { return mNose; }

private:
    fs::path mDir;
    FacePoint mNose;
};

// A tracked face: the canonical face (all 77 landmarks, the tracker's 69-76 included)
// scaled from the reference frame and moved, on a width x height frame.
class TrackedFace {
public:
    // X() and Y() read the scale and shift, so these have to be set in the initialiser list before
    // the body moves the landmarks through them.
    TrackedFace(float scale, float tx, float ty, int width, int height) : mScale(scale), mTx(tx), mTy(ty) {
        mFace.landmarks = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
        for (size_t i = 0; i < mFace.landmarks.size(); i += 2) {
            mFace.landmarks[i] = X(mFace.landmarks[i]);
            mFace.landmarks[i + 1] = Y(mFace.landmarks[i + 1]);
        }
        mFace.frameWidth = width;
        mFace.frameHeight = height;
        // The box of the whole reference frame, 1000 x 1500, under the same scale and shift. At
        // scale 0.16 it is 160 x 240 pixels.
        mFace.rect = RectF{tx, ty, 1000.0f * scale, 1500.0f * scale};
    }
    // The pointer leads into this object, so the TrackedFace must outlive each Render() call that
    // is given it.
    SuitFace* Get() { return &mFace; }
    float X(float refX) const { return refX * mScale + mTx; }
    float Y(float refY) const { return refY * mScale + mTy; }

private:
    float mScale, mTx, mTy;
    BasicSuitFace mFace;
};

class FaceFusePartTest : public PartsGLTest {
protected:
    // A complete set with which Prepare() ends ready. The two blends are spelled out since the
    // defaults, 0.2 and 0.48, would not fit the reference picture: that one counts on an alpha of
    // 0.6 and on a mesh that keeps the material's shape.
    PartKeys Keys(const MaterialFolder& m) const {
        return {{"Type", "RTFaceFuse"},
                {"MaterialFilePath", m.Path("portrait.png")},
                {"MaterialMaskFilePath", m.Path("mask.png")},
                {"MaterialFacePointsFilePath", m.Path("points.txt")},
                {"FaceAlphaBlend", "0.6"},
                {"MeshAlphaBlend", "0"}};
    }
    // Replaces the value of an existing key, or appends the pair if the key is new, so no second
    // entry for a key is added. The list is taken by value and returned, which lets calls be
    // nested to change several keys.
    static PartKeys With(PartKeys keys, const std::string& key, const std::string& value) {
        for (auto& k : keys)
            if (k.first == key) {
                k.second = value;
                return keys;
            }
        keys.emplace_back(key, value);
        return keys;
    }
    // Reads the keys and nothing more. Prepare() is left to the test, so that it can start a log
    // capture first or check the state before any material is loaded.
    std::unique_ptr<MakeupRealTimeFaceFusePart> Make(const PartKeys& keys) {
        PartDict dict(keys);
        auto part = std::make_unique<MakeupRealTimeFaceFusePart>();
        part->ReadConfig(dict.Dict());
        return part;
    }
};

TEST_F(FaceFusePartTest, ReadsItsKeysWithTheirDefaults) {
    MakeupRealTimeFaceFusePart plain;
    EXPECT_EQ(plain.TypeCode(), 11);
    EXPECT_TRUE(plain.NeedsFacePoints());
    EXPECT_FLOAT_EQ(plain.FaceAlphaBlend(), 0.2f);
    EXPECT_FLOAT_EQ(plain.MeshAlphaBlend(), 0.48f);
    // A mean of -1 marks the colour as not given. Readiness refuses it once NeedSkinTransfer is
    // on, as the readiness cases below show.
    EXPECT_EQ(plain.MaterialSkinMean()[0], -1.0f);
    EXPECT_FALSE(plain.NeedSkinTransfer());

    auto part = Make({{"MaterialFilePath", "/m/a.png"}, {"MaterialMaskFilePath", "/m/b.png"},
                      {"MaterialFacePointsFilePath", "/m/p.txt"}, {"MaterialFaceDirection", "2"},
                      {"NeedSkinTransfer", "1"}, {"MaterialSkinMean", "200, 150.5, 120"},
                      {"FaceAlphaBlend", "0.75"}, {"MeshAlphaBlend", "0.25"}, {"Unknown", "x"}});
    EXPECT_EQ(part->MaterialPath(), "/m/a.png");
    EXPECT_EQ(part->MaterialMaskPath(), "/m/b.png");
    EXPECT_EQ(part->MaterialFacePointsPath(), "/m/p.txt");
    EXPECT_EQ(part->MaterialFaceDirection(), 2);
    EXPECT_TRUE(part->NeedSkinTransfer());
    EXPECT_FLOAT_EQ(part->MaterialSkinMean()[1], 150.5f);
    EXPECT_FLOAT_EQ(part->FaceAlphaBlend(), 0.75f);
    EXPECT_FLOAT_EQ(part->MeshAlphaBlend(), 0.25f);

    // The sample material test registers the kind as well and also asserts success, so a repeated
    // registration within one process has to return true. Both keywords must then create the same
    // class.
    ASSERT_TRUE(RegisterRealTimeFaceFuseKind());
    for (const char* keyword : {"RTFaceFuse", "RealTimeFaceFuse"}) {
        std::unique_ptr<MakeupPart> made = CreatePart(keyword);
        ASSERT_TRUE(made) << keyword;
        EXPECT_EQ(made->TypeCode(), 11);
        EXPECT_NE(dynamic_cast<MakeupRealTimeFaceFusePart*>(made.get()), nullptr);
    }
}

struct PointsCase {
    const char* file;
    bool ok;
    const char* line;  // logged with the file name
};

TEST_F(FaceFusePartTest, FacePointFilesAreCheckedBeforeTheyAreRead) {
    const std::string large = (fs::temp_directory_path() / "ov_face_fuse_large.txt").string();
    {
        // Writes 8000 pairs of 18 characters, 144000 bytes. Every number in it is valid, so the
        // refusal must come from the file's size and not from its content. The inner scope closes
        // the file before the part opens it.
        std::ofstream out(large);
        for (int i = 0; i < 8000; ++i) out << "0.500000,0.500000,";
    }
    // Points are counted from 0 in the messages: a file with 170 points supplies No.000 to No.169,
    // so the first one missing is No.170.
    const PointsCase cases[] = {
        {"points_171.txt", true, nullptr},
        {"points_170.txt", false, "read No.170 face point failed"},
        {"points_garbage.txt", false, "read No.000 face point failed"},
        {"points_nan.txt", false, "read No.020 face point failed"},
        {"points_empty.txt", false, "size 0 is no face-point file"},
        {"points_missing.txt", false, "open file failed"},
        {"", false, "is no face-point file"},  // the large file
    };
    for (const PointsCase& c : cases) {
        const std::string path = c.file[0] ? DataFile(c.file) : large;
        // A new part for each case, so PointsRead() cannot still be true from an earlier file. The
        // capture starts after it and sees the messages of the load alone.
        auto part = Make({{"MaterialFacePointsFilePath", path}});
        LogCapture log;
        EXPECT_EQ(part->LoadMaterialFacePoints(), c.ok) << path;
        EXPECT_EQ(part->PointsRead(), c.ok);
        if (c.line) {
            EXPECT_TRUE(log.HasError({std::string("MakeupRealTimeFaceFusePart::LoadMaterialFacePoints: "), c.line, path}))
                << log.Dump();
        } else {
            EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
        }
    }
    fs::remove(large);
}

TEST_F(FaceFusePartTest, PreparedPartHoldsTheMaterialAndItsPointsInPixels) {
    MaterialFolder m;
    auto part = Make(Keys(m));
    LogCapture log(false);
    part->Prepare();
    ASSERT_TRUE(part->Ready()) << log.Dump();
    EXPECT_EQ(log.Count(LogLevel::Notice, {"MakeupRealTimeFaceFusePart::Prepare: Done."}), 1);
    EXPECT_EQ(part->MaterialWidth(), kWidth);
    EXPECT_EQ(part->MaterialHeight(), kHeight);
    EXPECT_NE(part->ResultTexture(), 0u);
    EXPECT_NE(part->TempFramebuffer(), 0u);
    // The part keeps the points as a flat x, y array in material pixels, so point 48 sits at
    // indices 96 and 97. This checks that the fractions from the file were multiplied by the width
    // and the height of the loaded picture.
    EXPECT_NEAR(part->MaterialFacePoints()[2 * 48], m.Nose().x, 1e-3);
    EXPECT_NEAR(part->MaterialFacePoints()[2 * 48 + 1], m.Nose().y, 1e-3);

    // A clone owns textures of its own.
    std::unique_ptr<MakeupPart> clone = part->Clone();
    auto* copy = dynamic_cast<MakeupRealTimeFaceFusePart*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // The clone must be ready without a Prepare() call of its own.
    EXPECT_TRUE(copy->Ready());
    EXPECT_NE(copy->MaterialTexture(), part->MaterialTexture());
}

struct ReadyCase {
    const char* key;
    const char* value;
    bool ready;
    const char* line;
};

TEST_F(FaceFusePartTest, ReadinessChecksTheBlendsAndTheSkinMean) {
    MaterialFolder m;
    // Both ends of the range 0 to 1 are allowed, and the first value tried above it is 1.01. The
    // last case turns the transfer on without a mean, so the message shows the three -1 defaults.
    const ReadyCase cases[] = {
        {"FaceAlphaBlend", "0", true, nullptr},
        {"FaceAlphaBlend", "1", true, nullptr},
        {"MeshAlphaBlend", "1", true, nullptr},
        {"FaceAlphaBlend", "1.01", false, "face alpha blend error ! (FaceAlphaBlend = 1.01)"},
        {"MeshAlphaBlend", "-0.5", false, "mesh alpha blend error ! (MeshAlphaBlend = -0.50)"},
        {"NeedSkinTransfer", "1", false, "material mean error ! (MeanR = -1.00 , MeanG = -1.00 , MeanB = -1.00)"},
    };
    for (const ReadyCase& c : cases) {
        auto part = Make(With(Keys(m), c.key, c.value));
        LogCapture log;
        part->Prepare();
        EXPECT_EQ(part->Ready(), c.ready) << c.key << " " << c.value;
        if (c.line) {
            EXPECT_TRUE(log.HasError({std::string("MakeupRealTimeFaceFusePart::Ready: ") + c.line})) << log.Dump();
            EXPECT_TRUE(log.HasError({"MakeupRealTimeFaceFusePart::Prepare: real time face fuse is not ready !"}));
            EXPECT_NE(part->MaterialTexture(), 0u);  // kept
        }
    }
    auto withMean = Make(With(With(Keys(m), "NeedSkinTransfer", "1"), "MaterialSkinMean", "200, 150, 120"));
    withMean->Prepare();
    EXPECT_TRUE(withMean->Ready());
}

TEST_F(FaceFusePartTest, AMissingMaskReleasesWhatPrepareMade) {
    MaterialFolder m;
    auto part = Make(With(Keys(m), "MaterialMaskFilePath", m.Path("no_mask.png")));
    LogCapture log;
    part->Prepare();
    EXPECT_TRUE(log.HasError({"MakeupRealTimeFaceFusePart::Prepare: load material texture failed !", "no_mask.png"}));
    EXPECT_EQ(part->MaterialTexture(), 0u);
    EXPECT_EQ(part->ResultTexture(), 0u);
    EXPECT_EQ(part->TempFramebuffer(), 0u);
    // This call comes before the check of the message about the incomplete material, since that
    // line is written by Ready() itself. Its zeros show that the release also resets the texture's
    // id and size.
    EXPECT_FALSE(part->Ready());
    EXPECT_TRUE(log.HasError({"MakeupRealTimeFaceFusePart::Ready: material is incomplete ! (ID = 0 , width = 0 , height = 0)"}));
}

// The frame is the suit's still frame (r = x, g = y * 255 / 383, b = 96). With mesh alpha
// 0 the material keeps its shape; its face maps onto the user's face by the similarity of
// the two reference faces, so the user's pixel under material pixel p is at S(p).
TEST_F(FaceFusePartTest, RendersTheMaterialFaceFusedWithTheUsersFace) {
    MaterialFolder m;
    auto part = Make(Keys(m));
    part->Prepare();
    ASSERT_TRUE(part->Ready());
    // The suit is given a bare pointer to the part. Because the scene is declared after the part
    // it is destroyed first, so the pointer stays valid for the scene's whole life.
    SuitScene scene(kWidth, kHeight);
    TrackedFace face(0.16f, 50.0f, 70.0f, kWidth, kHeight);
    scene.Suit().SetParts({part.get()}, SuitFlags{});
    const Pixels out = scene.Render({face.Get()}, 40.0f);

    const float alpha = 0.6f;
    int inside = 0, outside = 0, bad = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float d = std::hypot(x + 0.5f - m.Nose().x, y + 0.5f - m.Nose().y);
            const Rgba got = PixelAt(out, kWidth, x, y);
            if (d > kMaskRadius + 2.0f) {
                // Outside the mask: the material picture, untouched.
                ++outside;
                for (int c = 0; c < 3; ++c) bad += std::abs(got[size_t(c)] - kMaterialColour[c]) > 1;
            } else if (d < kMaskRadius - 2.0f) {
                ++inside;
                // Undoes the material's placing to get reference coordinates, then applies the
                // user's. For x = 128: (128.5 - 28) / 0.2 = 502.5, and 502.5 * 0.16 + 50 = 130.4.
                // The user's red there is 129.9, so the fused red should be 30 + (129.9 - 30) *
                // 0.6, about 90.
                const float ux = face.X((x + 0.5f - kMaterialX) / kMaterialScale);
                const float uy = face.Y((y + 0.5f - kMaterialY) / kMaterialScale);
                const float user[3] = {(ux - 0.5f) * 255.0f / (kWidth - 1), (uy - 0.5f) * 255.0f / (kHeight - 1), 96.0f};
                for (int c = 0; c < 3; ++c) {
                    const float want = kMaterialColour[c] + (user[c] - kMaterialColour[c]) * alpha;
                    if (std::fabs(want - got[size_t(c)]) > 3.0f) {
                        if (bad == 0) ADD_FAILURE() << "(" << x << ", " << y << ") channel " << c << " want " << want << " got " << int(got[size_t(c)]);
                        ++bad;
                    }
                }
            }
        }
    }
    // These floors make sure the loop really judged pixels of both kinds; without them a misplaced
    // disk could leave bad at 0 with nothing compared. The area outside holds about 96000 pixels.
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 50000);
    EXPECT_EQ(bad, 0);
}

TEST_F(FaceFusePartTest, APartThatIsNotReadyDrawsNothingAndSaysWhyEveryFrame) {
    MaterialFolder m;
    auto part = Make(With(Keys(m), "FaceAlphaBlend", "1.01"));
    part->Prepare();
    SuitScene scene(kWidth, kHeight);
    TrackedFace face(0.16f, 50.0f, 70.0f, kWidth, kHeight);
    scene.Suit().SetParts({part.get()}, SuitFlags{});
    // Started after Prepare(), which logs the same reason once, so the two lines counted below
    // must come from the two frames.
    LogCapture log;
    Pixels out = scene.Render({face.Get()}, 40.0f);
    out = scene.Render({face.Get()}, 40.0f);
    EXPECT_EQ(out, scene.Frame());
    EXPECT_GE(log.Count(LogLevel::Error, {"MakeupRealTimeFaceFusePart::Ready: face alpha blend error !"}), 2);
}

TEST_F(FaceFusePartTest, SkinTransferRecoloursTheUsersFaceBeforeTheFusion) {
    MaterialFolder m;
    auto plain = Make(Keys(m));
    auto skin = Make(With(With(Keys(m), "NeedSkinTransfer", "1"), "MaterialSkinMean", "250, 20, 20"));
    plain->Prepare();
    skin->Prepare();
    ASSERT_TRUE(skin->Ready());
    Pixels results[2];
    int i = 0;
    // Each part gets a new scene and face, so both start from the same still frame and the skin
    // transfer is the one difference between the two results.
    for (MakeupRealTimeFaceFusePart* part : {plain.get(), skin.get()}) {
        SuitScene scene(kWidth, kHeight);
        TrackedFace face(0.16f, 50.0f, 70.0f, kWidth, kHeight);
        scene.Suit().SetParts({part}, SuitFlags{});
        results[i++] = scene.Render({face.Get()}, 40.0f);
    }
    // At the nose tip the fused user's skin is redder and less green with the transfer.
    const Rgba a = PixelAt(results[0], kWidth, int(m.Nose().x), int(m.Nose().y));
    const Rgba b = PixelAt(results[1], kWidth, int(m.Nose().x), int(m.Nose().y));
    EXPECT_GT(int(b[0]), int(a[0]) + 10);
    EXPECT_LT(int(b[1]), int(a[1]) - 10);
    // Outside the mask both show the material.
    EXPECT_EQ(PixelAt(results[1], kWidth, 2, 2), PixelAt(results[0], kWidth, 2, 2));
}

// The colour pass covers all the fusion reads. On a frame of one colour the transfer maps
// that colour to the skin mean asked for, so every fused pixel lies between the material's
// colour and that mean; a pixel the pass left out would bring in the frame's own colour.
// The mask covers the whole material, so every user pixel the mesh reads is shown.
TEST_F(FaceFusePartTest, TheSkinPassCoversAllTheFusionReads) {
    MaterialFolder m(1.0e4f);
    auto skin = Make(With(With(Keys(m), "NeedSkinTransfer", "1"), "MaterialSkinMean", "250, 20, 20"));
    skin->Prepare();
    ASSERT_TRUE(skin->Ready());
    const float frameColour[3] = {120.0f, 150.0f, 90.0f}, mean[3] = {250.0f, 20.0f, 20.0f};
    // The fill value 255 provides the alpha; the loop below overwrites the three colours.
    Pixels frame(size_t(kWidth) * kHeight * 4, 255);
    for (size_t i = 0; i < frame.size(); i += 4)
        for (int c = 0; c < 3; ++c) frame[i + size_t(c)] = uint8_t(frameColour[c]);
    // Small and wide faces: the wide one's outer points reach the frame's sides.
    for (const float scale : {0.16f, 0.3f}) {
        SuitScene scene(kWidth, kHeight, frame);
        // The shift shrinks as the scale grows: 50 at scale 0.16, about 26.7 at 0.3. The larger
        // face is 300 pixels wide and so runs past the right side of the 256 pixel frame.
        TrackedFace face(scale, 50.0f * 0.16f / scale, 70.0f, kWidth, kHeight);
        scene.Suit().SetParts({skin.get()}, SuitFlags{});
        Pixels out;
        for (int i = 0; i < 2; ++i) out = scene.Render({face.Get()}, 40.0f);  // the second over a used back
        int fused = 0, off = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgba got = PixelAt(out, kWidth, x, y);
                // Distance of the pixel from the segment material -> mean, in colour units.
                float dir[3], rel[3], t = 0.0f, length2 = 0.0f;
                for (int c = 0; c < 3; ++c) {
                    dir[c] = mean[c] - kMaterialColour[c];
                    rel[c] = float(got[size_t(c)]) - kMaterialColour[c];
                    t += dir[c] * rel[c];
                    length2 += dir[c] * dir[c];
                }
                // t is the place of the pixel's projection on the segment, 0 at the material and 1
                // at the mean. The clamp makes a colour beyond either end count by its distance to
                // that end, so overshooting is caught too.
                t = std::clamp(t / length2, 0.0f, 1.0f);
                float distance2 = 0.0f;
                for (int c = 0; c < 3; ++c) distance2 += (rel[c] - t * dir[c]) * (rel[c] - t * dir[c]);
                fused += t > 0.3f;
                // A properly fused pixel lies at t = 0.6, on the line. One that took the frame's
                // own colour would be 84, 114, 134, about 67 units off, so a limit of 4 leaves
                // room for rounding and still catches it.
                if (distance2 > 4.0f * 4.0f) {
                    if (off == 0) ADD_FAILURE() << "scale " << scale << " (" << x << ", " << y << ") off the line by " << std::sqrt(distance2);
                    ++off;
                }
            }
        EXPECT_EQ(off, 0) << "scale " << scale;
        EXPECT_GT(fused, 2000) << "scale " << scale;
    }
}

// The fused picture covers the whole frame: the live view's suit makes the back the front
// instead of copying it, and owes the back no copy of the frame before the part, with and
// without the skin transfer; the pictures are those of the copying suit.
TEST_F(FaceFusePartTest, TheFusedFrameIsTheCopyingSuitsWithNoWholeFrameCopy) {
    MaterialFolder m;
    for (const char* skinTransfer : {"0", "1"}) {
        SCOPED_TRACE(std::string("NeedSkinTransfer ") + skinTransfer);
        // Indexed by the swap flag: 0 holds the frames of the copying suit, 1 those of the
        // swapping one. They are compared after both have run.
        std::vector<Pixels> frames[2];
        for (const bool swap : {false, true}) {
            auto part = Make(With(With(Keys(m), "NeedSkinTransfer", skinTransfer), "MaterialSkinMean", "250, 20, 20"));
            part->Prepare();
            ASSERT_TRUE(part->Ready());
            SuitScene scene(kWidth, kHeight);
            auto target = std::make_unique<CountingTarget>();
            // The suit takes ownership of the target, so the plain pointer is fetched before the
            // move and is used only while the scene lives.
            CountingTarget* counts = target.get();
            scene.Suit().SetRenderTarget(std::move(target));
            scene.Suit().SetSwapWholeFrame(swap);
            scene.Suit().SetParts({part.get()}, SuitFlags{});
            TrackedFace face(0.2f, 40.0f, 60.0f, kWidth, kHeight);
            for (int i = 0; i < 3; ++i) frames[swap].push_back(scene.Render({face.Get()}, 40.0f));
            if (swap) {
                EXPECT_EQ(counts->fills, 0);
                EXPECT_EQ(counts->copies, 0);
                EXPECT_EQ(counts->swaps, 3);
            }
            // Guards the comparison below: two suits that both left the frame unchanged would also
            // give equal pictures.
            EXPECT_GT(MaxDifferenceOf(frames[swap][0], scene.Frame()), 40);
            scene.Suit().Clear();
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(frames[1][size_t(i)], frames[0][size_t(i)]) << "frame " << i;
    }
}

TEST_F(FaceFusePartTest, TheSampleMaterialFusesAFace) {
    ASSERT_TRUE(RegisterRealTimeFaceFuseKind());
    SuitFlags flags;
    PartList parts = LoadMaterial(SampleMaterial("face_fuse"), &flags);
    // Asserted, not just expected, because the next line reads the first element. Ready() is
    // asserted further down without a Prepare() call here, so loading must have done that step.
    ASSERT_EQ(parts.size(), 1u);
    auto* part = dynamic_cast<MakeupRealTimeFaceFusePart*>(parts[0].get());
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(part->Ready());
    SuitScene scene(360, 480);
    // At scale 0.25 the reference frame covers x 55 to 305 and y 40 to 415, inside the 360 x 480
    // frame.
    TrackedFace face(0.25f, 55.0f, 40.0f, 360, 480);
    scene.Suit().SetParts(Pointers(parts), flags);
    const Pixels out = scene.Render({face.Get()}, 40.0f);
    EXPECT_GT(MaxDifferenceOf(out, scene.Frame()), 40);
}

}  // namespace
}  // namespace Orvix::Test
