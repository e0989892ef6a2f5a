// Keys of the 3D part (GL-free): defaults, list forms, pairs and groups, padding and
// cutting, the head-pose camera, and the clock and chain of the 3D chain part.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include <glm/vec4.hpp>

#include "../PartsTestUtil.h"
#include "engine/PartFactory.h"
#include "parts/scene3d/Scene3DPartKinds.h"
#include "parts/scene3d/HeadPoseCamera.h"
#include "parts/scene3d/Makeup3DAChainPart.h"
#include "parts/scene3d/Makeup3DAPart.h"
#include "parts/scene3d/Makeup3DPart.h"
#include "parts/scene3d/MakeupRtMtlPart.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

using Test::PartDict;

// With no keys at all, reading still succeeds. Specular is the one switch here that starts on; the
// five in the last check start off.
TEST(Makeup3DPartConfig, DefaultsWithoutKeys) {
    Makeup3DPart part;
    PartDict dict({});
    ASSERT_TRUE(part.ReadConfig(dict.Dict()));
    EXPECT_EQ(part.TypeCode(), 3);
    EXPECT_TRUE(part.NeedsFacePoints());
    EXPECT_EQ(part.BlendFactors(), (std::array<int, 4>{1, 771, 1, 771}));
    EXPECT_TRUE(part.Specular());
    EXPECT_EQ(part.MeshAnimationMode(), 2);
    EXPECT_EQ(part.DepthIndex(), 1073741823);
    EXPECT_EQ(part.PoseEstimatorType(), 0);
    EXPECT_EQ(part.CircleDurationMs(), 0.0f);
    EXPECT_FALSE(part.Skinning() || part.Lighting() || part.Bumping() || part.Reflection() || part.Multisampling());
}

TEST(Makeup3DPartConfig, KeysAndListForms) {
    // The list values mix commas, semicolons, spaces, brackets and bars, so the checks below cover
    // the separators as well as the numbers. The key "Unknown" must not make reading fail.
    PartDict dict({{"Path", "hat.obj"},
                   {"BasicPath", "head.obj"},
                   {"EnableSkinning", "1"},
                   {"EnableLighting", "2"},
                   {"EnableSpecular", "0"},
                   {"EnableMSAA", "1"},
                   {"EnableReflection", "1"},
                   {"BlendFunc", "770,771"},
                   {"MultiTriggerCircleTime", "1000"},
                   {"AmbientColor", "0.1,0.2"},
                   {"DirectLight", "[0,0,-1,1,0.5,0.25,1|1,2]"},
                   {"SpecularConfigure", "0,8,1,16,0,4"},
                   {"SpecularColorConfigure", "1,1,0,0,1;2,0.5"},
                   {"LightEffectConfigure", "2.7,0,5"},
                   {"BlendModeConfigure", "1 GLOW 3"},
                   {"ReflectionConfigure", "0, 0.5"},
                   {"UseSourceTextureMeshs", "0;2 3"},
                   {"EMTextures", "sky"},
                   {"NewReflictionPath", "shine.png"},
                   {"PosEstimatorType", "2"},
                   {"MeshTriggerAni", "4"},
                   {"OnceDuration", "500"},
                   {"CircleDuration", "250.5"},
                   {"DepthIndex", "2"},
                   {"Unknown", "7"}},
                  "/m/material.plist");
    Makeup3DPart part;
    ASSERT_TRUE(part.ReadConfig(dict.Dict()));
    // The paths are resolved against the folder of the config path, so only the file name is
    // looked for.
    EXPECT_NE(part.ModelPath().find("hat.obj"), std::string::npos);
    EXPECT_NE(part.BasicPath().find("head.obj"), std::string::npos);
    EXPECT_TRUE(part.Skinning());
    // The text was "2": a switch is on for this value too, not just for "1".
    EXPECT_TRUE(part.Lighting());
    EXPECT_FALSE(part.Specular());
    EXPECT_TRUE(part.Multisampling());
    EXPECT_TRUE(part.Reflection());
    // The missing factors become 0; the defaults 1, 771 do not show through.
    EXPECT_EQ(part.BlendFactors(), (std::array<int, 4>{770, 771, 0, 0}));
    EXPECT_EQ(part.LoopWindowMs(), (std::array<float, 2>{1000.0f, 0.0f}));
    EXPECT_EQ(part.AmbientColor(), (std::array<float, 3>{0.1f, 0.2f, 0.0f}));
    // A bar separates the lights. Within one, the first three numbers are the direction and the
    // next four the colour, so the first light has direction 0, 0, -1 and colour 1, 0.5, 0.25, 1.
    // The second has just 1, 2, which fills part of the direction.
    ASSERT_EQ(part.Lights().size(), 2u);
    EXPECT_EQ(part.Lights()[0].direction[2], -1.0f);
    EXPECT_EQ(part.Lights()[0].color[1], 0.5f);
    EXPECT_EQ(part.Lights()[0].color[3], 1.0f);
    EXPECT_EQ(part.Lights()[1].direction[0], 1.0f);
    EXPECT_EQ(part.Lights()[1].direction[1], 2.0f);
    EXPECT_EQ(part.Lights()[1].color[3], 0.0f);  // missing components are 0
    // Read as pairs of index and value: 0 gets 8, 1 gets 16, then 0 comes again and its 8 is
    // replaced by 4.
    EXPECT_EQ(part.SpecularDegrees(), (std::map<int, float>{{0, 4.0f}, {1, 16.0f}}));  // later wins
    // Groups have five numbers, an index and four colour components. "1,1,0,0,1" is complete and
    // gives index 1 the colour 1, 0, 0, 1; "2,0.5" has only two, so index 2 gets no entry.
    ASSERT_EQ(part.SpecularColors().size(), 1u);  // the incomplete group is ignored
    EXPECT_EQ(part.SpecularColors().at(1), (std::array<float, 4>{1, 0, 0, 1}));
    // The pair 2.7, 0 becomes 2 and 0, and the 5 has no partner.
    EXPECT_EQ(part.LightEffects(), (std::map<int, int>{{2, 0}}));  // truncated, trailing item ignored
    // The same pairing with a text value: 1 takes "GLOW" and the lone 3 is dropped.
    EXPECT_EQ(part.BlendModes(), (std::map<int, std::string>{{1, "GLOW"}}));
    EXPECT_EQ(part.ReflectionFactors(), (std::map<int, float>{{0, 0.5f}}));
    EXPECT_EQ(part.SourceTextureMeshes(), (std::vector<int>{0, 2, 3}));
    // "EMTextures" names a folder, not a picture: the six paths are built from it with fixed file
    // names, in the order listed below.
    ASSERT_EQ(part.EnvironmentFaces().size(), 6u);
    const char* faces[6] = {"/right.jpg", "/left.jpg", "/top.jpg", "/bottom.jpg", "/front.jpg", "/back.jpg"};
    for (int i = 0; i < 6; ++i) {
        const std::string& f = part.EnvironmentFaces()[size_t(i)];
        // Compares the end of the path with the file name, slash included, whatever folder stands
        // before it.
        EXPECT_EQ(f.substr(f.size() - std::string(faces[i]).size()), faces[i]);
        EXPECT_NE(f.find("sky/"), std::string::npos);
    }
    // The key is matched in the spelling "NewReflictionPath", so that spelling must stay in the
    // reader and in the materials.
    EXPECT_NE(part.ReflectionImagePath().find("shine.png"), std::string::npos);
    EXPECT_EQ(part.PoseEstimatorType(), 2);
    EXPECT_EQ(part.MeshAnimationMode(), 4);
    EXPECT_EQ(part.OnceDurationMs(), 500.0f);
    EXPECT_EQ(part.CircleDurationMs(), 250.5f);
    EXPECT_EQ(part.DepthIndex(), 2);
}

TEST(Makeup3DPartConfig, BlendFuncIsPaddedOrCut) {
    struct Case {
        const char* text;
        std::array<int, 4> factors;
    };
    // Too few numbers are filled up with zeros and numbers after the fourth are dropped: "1;2
    // 3,4,5" gives 1, 2, 3, 4. The separators may be mixed within one value.
    const Case cases[] = {{"770,771", {770, 771, 0, 0}}, {"1;2 3,4,5", {1, 2, 3, 4}}, {"", {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        PartDict dict(Orvix::Test::PartKeys{{"BlendFunc", c.text}});
        Makeup3DPart part;
        part.ReadConfig(dict.Dict());
        EXPECT_EQ(part.BlendFactors(), c.factors) << c.text;
    }
}

TEST(Makeup3DPartConfig, TheFactoryMakesThe3DKind) {
    // Registering comes first, since CreatePart finds these keywords only afterwards.
    RegisterScene3DPartKinds();
    std::unique_ptr<MakeupPart> part = CreatePart("3D");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->TypeCode(), 3);
    EXPECT_NE(dynamic_cast<Makeup3DPart*>(part.get()), nullptr);
    struct Kind {
        const char* keyword;
        int type;
    };
    // Each of these kinds is also a Makeup3DPart, so code that works on the base class can take
    // them.
    for (const Kind& k : {Kind{"3DA", 6}, Kind{"3DAChain", 31}, Kind{"RtMtl", 32}}) {
        std::unique_ptr<MakeupPart> p = CreatePart(k.keyword);
        ASSERT_NE(p, nullptr) << k.keyword;
        EXPECT_EQ(p->TypeCode(), k.type);
        EXPECT_NE(dynamic_cast<Makeup3DPart*>(p.get()), nullptr);
    }
    // The cast above accepts any subclass; typeid on the object itself compares its exact class.
    EXPECT_TRUE(typeid(*CreatePart("3DAChain")) == typeid(Makeup3DAChainPart));
}

// The 3D chain part without GL (attached directly; Prepare would load its model): its
// own 3D keys and the chain keys, a clock counted in sequence frames of "VideoFPS", the
// chain entry of key 0 when the clock runs out, and a reset that restarts the before
// phase and the visibility.
TEST(Makeup3DAChainPartConfig, ClockCountsSequenceFramesAndRestartsTheChain) {
    // Ten sequence frames a second make 1000 / 10 = 100 ms each, so a clock of 3 runs out at 300
    // ms. The chain entry pairs key 0, the end of the clock, with part 72.
    PartDict keys({{"Path", "/m/badge.gltf"},
                   {"VideoFPS", "10"},
                   {"PartID", "71"},
                   {"ChainInitState", "1"},
                   {"Clock", "3"},
                   {"TriggerChain", "[0, 72]"}});
    Makeup3DAChainPart part;
    ASSERT_TRUE(part.ReadConfig(keys.Dict()));
    EXPECT_EQ(part.ModelPath(), "/m/badge.gltf");
    EXPECT_FLOAT_EQ(part.FramePeriodMs(), 100.0f);
    EXPECT_EQ(part.PartId(), 71);
    EXPECT_EQ(part.Clock(), 3);
    PartDict otherKeys(Orvix::Test::PartKeys{{"PartID", "72"}});
    // This is the part the chain entry points to. It has no "ChainInitState", so it starts hidden
    // while the first part starts visible.
    Makeup3DAChainPart other;
    other.ReadConfig(otherKeys.Dict());
    // Both parts are attached before the first Update, so that the chain can reach part 72 when
    // the clock runs out.
    part.Attach(&part);
    other.Attach(&other);
    EXPECT_TRUE(part.IsVisible());
    EXPECT_FALSE(other.IsVisible());
    // 100 ms frames: 250 ms is frame 2 (< 3, plays), 300 ms is frame 3 (the clock is out).
    const struct {
        float dtMs;
        bool shown, otherShown;
    } steps[] = {{150.0f, true, false}, {100.0f, true, false}, {50.0f, false, true}};
    for (const auto& s : steps) {
        // Only the first part is updated. The other one's change to visible in the last step
        // therefore comes through the chain, not from a clock of its own.
        part.Update(s.dtMs);
        EXPECT_EQ(part.IsVisible(), s.shown) << part.ElapsedMs();
        EXPECT_EQ(other.IsVisible(), s.otherShown) << part.ElapsedMs();
    }
    // The steps of 150 and 100 ms were counted; the last 50 ms, in which the chain clock ran out,
    // were not added.
    EXPECT_FLOAT_EQ(part.IdleClockMs(), 250.0f) << "the 3D part's clocks stop with the chain clock";
    part.ResetTrigger();
    EXPECT_TRUE(part.IsVisible());
    EXPECT_EQ(part.ElapsedMs(), 0.0f);
    EXPECT_EQ(part.IdleClockMs(), 0.0f);
}

// Projects each point twice, once by hand with rotation, translation and pinhole division, and
// once through the matrix, and expects the same pixel. A change of sign, axis or focal length in
// the matrices shows up as a shifted point.
TEST(HeadPoseCamera, ModelPointsLandOnThePinholeProjection) {
    struct Case {
        float r[3], t[3];
        int w, h;
    };
    // No rotation, a turn about all three axes, and an upright image. In the last the longer side
    // is the height, so the focal length is 320 there as well.
    const Case cases[] = {{{0, 0, 0}, {0, 0, 500}, 320, 240},
                          {{0.2f, -0.3f, 0.1f}, {25, -40, 700}, 320, 240},
                          {{-0.1f, 0.5f, 0.3f}, {-60, 10, 1400}, 180, 320}};
    for (const Case& c : cases) {
        const HeadPoseMatrices m = ComputeHeadPoseMatrices(c.r, c.t, c.w, c.h);
        const float f = float(std::max(c.w, c.h));
        for (const glm::vec4 p : {glm::vec4(0, 0, 0, 1), glm::vec4(30, -20, 10, 1), glm::vec4(-50, 40, -25, 1)}) {
            // Camera space by the rotation vector (Rodrigues written out) and the translation.
            const float th = std::sqrt(c.r[0] * c.r[0] + c.r[1] * c.r[1] + c.r[2] * c.r[2]);
            float cam[3] = {p.x, p.y, p.z};
            // A zero rotation vector has no axis to divide out, so the point is left as it is.
            if (th > 0) {
                const float k[3] = {c.r[0] / th, c.r[1] / th, c.r[2] / th};
                const float dot = k[0] * p.x + k[1] * p.y + k[2] * p.z;
                // The cross product of the axis and the point, the part of the formula that is
                // scaled by the sine.
                const float cr[3] = {k[1] * p.z - k[2] * p.y, k[2] * p.x - k[0] * p.z, k[0] * p.y - k[1] * p.x};
                const float v[3] = {p.x, p.y, p.z};
                for (int i = 0; i < 3; ++i)
                    cam[i] = v[i] * std::cos(th) + cr[i] * std::sin(th) + k[i] * dot * (1 - std::cos(th));
            }
            // The translation is added after the rotation; the other way round the head would
            // swing about the camera.
            for (int i = 0; i < 3; ++i) cam[i] += c.t[i];
            // In the first case the point 30, -20, 10 has depth 510, so it lands at 160 + 320 * 30
            // / 510 = 178.8 across and 120 - 320 * 20 / 510 = 107.5 down.
            const float px = c.w / 2.0f + f * cam[0] / cam[2];
            const float py = c.h / 2.0f + f * cam[1] / cam[2];
            const glm::vec4 clip = m.mvp * p;
            // After the division by w the range -1..1 is mapped to 0..width. The y line does the
            // same without a flip, so clip y grows in the same direction as the image row.
            EXPECT_NEAR((clip.x / clip.w * 0.5f + 0.5f) * c.w, px, 1e-2f);
            EXPECT_NEAR((clip.y / clip.w * 0.5f + 0.5f) * c.h, py, 1e-2f);
            // Strictly between the near and far planes, so none of the test points is clipped.
            EXPECT_GT(clip.z / clip.w, -1.0f);
            EXPECT_LT(clip.z / clip.w, 1.0f);
        }
    }
    const float r[3] = {0, 0, 0}, t[3] = {0, 0, 1400};
    // The far plane lies 1500 behind the head, 1400 + 1500 = 2900. These are the planes the paint
    // part's test expects for the same depth.
    const HeadPoseMatrices m = ComputeHeadPoseMatrices(r, t, 320, 240);
    EXPECT_EQ(m.nearZ, 1.0f);
    EXPECT_EQ(m.farZ, 2900.0f);
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// One part dictionary from plist text (for nested arrays of dictionaries).
struct PlistPart {
    OVPugiPlist plist;
    // A failed EXPECT lets the constructor go on; the ASSERT forms return from the function and
    // cannot be used in a constructor.
    explicit PlistPart(const std::string& body) {
        EXPECT_TRUE(plist.LoadString(("<plist><array><dict>" + body + "</dict></array></plist>").c_str()));
    }
    // The reference points into the plist held here, so this object must outlive its use.
    const OVPugiDict& Dict() const { return *plist.GetRoot()->At(0); }
};

// Five shape elements go in and two records come out: index 3, and index 0 from the two elements
// that name none. A refused element logs an error and is skipped; it does not make ReadConfig
// fail.
TEST(Makeup3DAPartConfig, ShapesAndTheirLimits) {
    PlistPart p(
        "<key>VideoType</key><string>2</string>"
        "<key>SoundFollowMesh</key><string>3</string>"
        "<key>ShapeConfigure</key><array>"
        "<dict><key>ShapeIndex</key><string>3</string><key>BeforeOnce</key><string>/a/once.png</string>"
        "<key>BeforeOnceInfo</key><string>1,10,1,10</string><key>AfterCircleIsSharing</key><string>1</string></dict>"
        "<dict><key>ShapeIndex</key><string>25</string><key>BeforeCircle</key><string>/a/x.png</string></dict>"
        "<dict><key>ShapeIndex</key><string>-1</string></dict>"
        "<dict><key>BeforeCircle</key><string>/a/first.png</string></dict>"
        "<dict><key>BeforeCircle</key><string>/a/second.png</string></dict>"
        "</array>");
    // Set up before ReadConfig, since the refusals are logged while the keys are read.
    Orvix::Test::LogCapture log;
    Makeup3DAPart part;
    ASSERT_TRUE(part.ReadConfig(p.Dict()));
    EXPECT_EQ(part.TypeCode(), 6);
    EXPECT_EQ(part.VideoType(), 2);
    EXPECT_EQ(part.SoundFollowMesh(), 3);
    ASSERT_EQ(part.Shapes().size(), 2u);  // 3 and 0; 25 and -1 refused
    EXPECT_TRUE(log.HasError({"ShapeIndex 25"})) << log.Dump();
    EXPECT_TRUE(log.HasError({"ShapeIndex -1"})) << log.Dump();
    const ShapeAnimationRecord& s3 = part.Shapes().at(3);
    EXPECT_EQ(s3.sequences[ShapeAnimationRecord::kBeforeOnce].path, "/a/once.png");
    EXPECT_EQ(s3.sequences[ShapeAnimationRecord::kBeforeOnce].info, (std::vector<int32_t>{1, 10, 1, 10}));
    // Each phase has its own sharing flag: "AfterCircleIsSharing" turns on that one and leaves the
    // others alone.
    EXPECT_TRUE(s3.sharing[ShapeAnimationRecord::kAfterCircle]);
    EXPECT_FALSE(s3.sharing[ShapeAnimationRecord::kBeforeOnce]);
    // Shape index 0 by default; the later element of an index overwrites the earlier.
    EXPECT_EQ(part.Shapes().at(0).sequences[ShapeAnimationRecord::kBeforeCircle].path, "/a/second.png");
}

TEST(Makeup3DAPartConfig, VideoFpsAndDefaults) {
    // No keys are read here, so these are the values a new part is built with; 41.67 ms is 1000 /
    // 24.
    Makeup3DAPart fresh;
    EXPECT_EQ(fresh.VideoType(), 4);
    EXPECT_FLOAT_EQ(fresh.FramePeriodMs(), 41.666668f);
    EXPECT_EQ(fresh.SoundFollowMesh(), -1);
    struct Case {
        int fps;
        float period;
        bool error;
    };
    // Rates from 1 to 59 are taken and the period is 1000 divided by the rate. For 60, 0 and -5 an
    // error is logged and the period stays at 1000 / 24, so zero never reaches the division.
    const Case cases[] = {{30, 33.333332f, false}, {1, 1000.0f, false}, {59, 1000.0f / 59.0f, false},
                          {60, 41.666668f, true}, {0, 41.666668f, true}, {-5, 41.666668f, true}};
    for (const Case& c : cases) {
        Orvix::Test::LogCapture log;
        Makeup3DAPart part;
        part.SetVideoFPS(c.fps);
        EXPECT_FLOAT_EQ(part.FramePeriodMs(), c.period) << c.fps;
        EXPECT_EQ(log.HasError({"VideoFPS ERROR"}), c.error) << c.fps;
    }
}

TEST(MakeupRtMtlPartConfig, KeysAndRefusedValues) {
    struct Case {
        Orvix::Test::PartKeys keys;
        std::array<float, 4> refPoints;
        float ratio;
        int feature;
        int target;
        // The text an error must contain, or null if the row may log no error at all.
        const char* error;
    };
    // A refused RefRatio leaves the default 1, but a refused TargetMeshIndex gives -1 and not the
    // default 0, so it cannot be mistaken for mesh 0. 4294967298 is 2^32 + 2, which leaves 2.
    const Case cases[] = {
        {{}, {0, 0, 0, 0}, 1.0f, 0, 0, nullptr},
        {{{"RefPoints", "0.5,0.5"}}, {0.5f, 0.5f, 0, 0}, 1.0f, 0, 0, nullptr},
        {{{"RefPoints", "1,2,3,4"}, {"RefRatio", "0.75"}}, {1, 2, 3, 4}, 0.75f, 0, 0, nullptr},
        {{{"RefRatio", "0"}}, {0, 0, 0, 0}, 1.0f, 0, 0, "ratio must not be zero"},
        {{{"FacialFeature", "3"}}, {0, 0, 0, 0}, 1.0f, 3, 0, nullptr},
        {{{"FacialFeature", "4294967298"}}, {0, 0, 0, 0}, 1.0f, 2, 0, nullptr},  // low 32 bits
        {{{"TargetMeshIndex", "7"}}, {0, 0, 0, 0}, 1.0f, 0, 7, nullptr},
        {{{"TargetMeshIndex", "20"}}, {0, 0, 0, 0}, 1.0f, 0, -1, "TargetMeshIndex 20"},
        {{{"TargetMeshIndex", "-1"}}, {0, 0, 0, 0}, 1.0f, 0, -1, "TargetMeshIndex -1"},
    };
    for (const Case& c : cases) {
        Orvix::Test::LogCapture log;
        PartDict dict(c.keys);
        MakeupRtMtlPart part;
        // Reading succeeds for the refused values as well; they show only in the log and in the
        // value kept.
        ASSERT_TRUE(part.ReadConfig(dict.Dict()));
        EXPECT_EQ(part.TypeCode(), 32);
        EXPECT_EQ(part.RefPoints(), c.refPoints);
        EXPECT_EQ(part.RefRatio(), c.ratio);
        EXPECT_EQ(part.FacialFeature(), c.feature);
        EXPECT_EQ(part.TargetMeshIndex(), c.target);
        if (c.error) EXPECT_TRUE(log.HasError({c.error})) << log.Dump();
        else EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    }
}

}  // namespace
}  // namespace Orvix
