// The drawable reader: every "Type" builds its class and kind with its class keys and
// the shared placement keys; malformed dictionaries are refused or logged.
#include <gtest/gtest.h>

#include <string>

#include "config/OVPathHelper.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/OVPugiPlist.h"
#include "drawables/AnimatedDrawable2D.h"
#include "drawables/Drawable2DReader.h"
#include "drawables/FaceAnimatedDrawable.h"
#include "drawables/Label.h"
#include "drawables/MotionDrawable.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

constexpr const char* kMaterial = "/materials/game/config.plist";

// Read loads its text into the one mPlist member, so a second Read in a test works on the same
// plist object as the first.
class Drawable2DReaderTest : public ::testing::Test {
protected:
    // The drawable of one dictionary with the given keys.
    std::unique_ptr<Drawable2D> Read(const std::string& keys) {
        // The keys are pasted in as raw plist markup, and the array around the single dictionary
        // is what makes At(0) find it.
        const std::string text = "<plist><array><dict>" + keys + "</dict></array></plist>";
        EXPECT_TRUE(mPlist.LoadString(text.c_str()));
        // The helper has to be in place before ReadDrawable2D runs, since the resolved paths and
        // some log lines depend on it.
        mPlist.SetPathHelper(OVPathHelper(std::string(kMaterial)));
        const OVPugiDict* dict = mPlist.GetRoot() ? mPlist.GetRoot()->At(0) : nullptr;
        // This check tells a plist that failed to load from a dictionary the reader refused, as
        // both make Read return null. It is an EXPECT because gtest's ASSERT macros cannot be used
        // in a function that returns a value.
        EXPECT_NE(dict, nullptr);
        return dict ? ReadDrawable2D(*dict) : nullptr;
    }
    // Builds a string entry only; integers, reals and arrays are written out by the tests. The
    // value is not escaped, so it must not contain markup characters such as < or &.
    static std::string Key(const char* key, const std::string& value) {
        return std::string("<key>") + key + "</key><string>" + value + "</string>";
    }
    OVPugiPlist mPlist;
};

TEST_F(Drawable2DReaderTest, EveryTypeBuildsItsClassAndKind) {
    struct Case {
        const char* type;
        int32_t kind;
        bool label, animated, face, motion;
    };
    // Both face types give a FaceAnimatedDrawable, which is also an AnimatedDrawable2D, so their
    // flags are equal and only kind 3 or 4 tells them apart.
    const Case cases[] = {
        {"Drawable2D", 0, false, false, false, false},
        {"Label", 1, true, false, false, false},
        {"AnimatedDrawable2D", 2, false, true, false, false},
        {"FaceDrawable", 3, false, true, true, false},
        {"FaceAnimatedDrawable", 4, false, true, true, false},
        {"MotionDrawable", 5, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto drawable = Read(Key("Type", c.type) + Key("Background", "img/a.png"));
        ASSERT_NE(drawable, nullptr);
        EXPECT_EQ(drawable->Kind(), c.kind);
        EXPECT_EQ(dynamic_cast<Label*>(drawable.get()) != nullptr, c.label);
        EXPECT_EQ(dynamic_cast<AnimatedDrawable2D*>(drawable.get()) != nullptr, c.animated);
        EXPECT_EQ(dynamic_cast<FaceAnimatedDrawable*>(drawable.get()) != nullptr, c.face);
        EXPECT_EQ(dynamic_cast<MotionDrawable*>(drawable.get()) != nullptr, c.motion);
        EXPECT_EQ(drawable->ImagePath(), "/materials/game/res/img/a.png");
        // Holds although the dictionary has no placement key: the reader sets both placements from
        // defaults. The show mode without a key is 1.
        EXPECT_TRUE(drawable->PlacementsSet());
        EXPECT_EQ(drawable->ShowMode(), 1);
    }
}

TEST_F(Drawable2DReaderTest, MalformedDictionariesAreRefusedWithALogLine) {
    struct Case {
        const char* name;
        std::string keys;
        const char* message;
    };
    // A missing Type and an empty one are different errors: the first asks for the key, the second
    // counts as an unknown type. The lower case row shows that names are matched with their case.
    const Case cases[] = {
        {"no type", Key("Background", "a.png"), "Drawable2D must has a type key"},
        {"lower case", Key("Type", "drawable2d"), "invalid drawable2d type"},
        {"unknown", Key("Type", "Sprite3D"), "invalid drawable2d type"},
        {"empty", Key("Type", ""), "invalid drawable2d type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before Read so that it sees the reader's messages, and anew for each case so that a
        // line from an earlier row cannot satisfy this one.
        Orvix::Test::LogCapture log;
        EXPECT_EQ(Read(c.keys), nullptr);
        EXPECT_TRUE(log.HasError({c.message})) << log.Dump();
    }
}

TEST_F(Drawable2DReaderTest, PlacementKeysAndTheirLandscapeCopies) {
    // Each value exercises one parsing rule: Size has one number instead of two, PositionL has a
    // blank after its comma, and ShowMode is 65539 = 65536 + 3, of which the low 16 bits leave 3.
    // PositionL is the only key with the L suffix, so the other landscape values have to come from
    // the portrait keys.
    const auto drawable = Read(Key("Type", "Drawable2D") + Key("AnchorPoint", "0.5,0.25") +
                               Key("Position", "100,200") + Key("Size", "0.5") + Key("SizeUnit", "2,0") +
                               "<key>PositionUnit</key><integer>0</integer>" +
                               "<key>Degree</key><real>30</real>" + Key("PositionL", "7, 8") +
                               "<key>ShowMode</key><integer>65539</integer>");
    ASSERT_NE(drawable, nullptr);
    const DrawablePlacement& p = drawable->Placement(Drawable2D::kPortrait);
    EXPECT_FLOAT_EQ(p.anchor[0], 0.5f);
    EXPECT_FLOAT_EQ(p.anchor[1], 0.25f);
    EXPECT_FLOAT_EQ(p.position[0], 100.0f);
    EXPECT_FLOAT_EQ(p.position[1], 200.0f);
    EXPECT_FLOAT_EQ(p.size[0], 0.5f);  // a single number: the second becomes 0
    EXPECT_FLOAT_EQ(p.size[1], 0.0f);
    EXPECT_EQ(p.sizeUnit[0], 2);
    EXPECT_EQ(p.sizeUnit[1], 0);
    EXPECT_EQ(p.positionUnit, 0);
    EXPECT_FLOAT_EQ(p.degree, 30.0f);
    // Only the position differs in landscape views.
    const DrawablePlacement& l = drawable->Placement(Drawable2D::kLandscape);
    EXPECT_FLOAT_EQ(l.position[0], 7.0f);
    EXPECT_FLOAT_EQ(l.position[1], 8.0f);
    EXPECT_FLOAT_EQ(l.anchor[1], 0.25f);
    EXPECT_FLOAT_EQ(l.size[0], 0.5f);
    EXPECT_EQ(l.sizeUnit[0], 2);
    EXPECT_FLOAT_EQ(l.degree, 30.0f);
    EXPECT_EQ(drawable->ShowMode(), 3);  // 16 bits of 65539
    // Without placement keys: the defaults.
    const auto plain = Read(Key("Type", "Drawable2D") + Key("Position", "x"));
    // The landscape view is read here although only a Position was given, so this covers the
    // defaults and the copying from portrait together. Size defaults to 1 and both unit kinds to
    // 1.
    const DrawablePlacement& d = plain->Placement(Drawable2D::kLandscape);
    EXPECT_FLOAT_EQ(d.size[0], 1.0f);
    EXPECT_FLOAT_EQ(d.position[0], 0.0f);  // unreadable: 0
    EXPECT_EQ(d.sizeUnit[1], 1);
    EXPECT_EQ(d.positionUnit, 1);
}

TEST_F(Drawable2DReaderTest, LabelKeys) {
    // TextRegion has three of its four numbers. The missing one keeps the label's default, unlike
    // a short Size, whose missing second number becomes 0. The blank inside the text must survive.
    const auto drawable = Read(Key("Type", "Label") + Key("TextRegion", "10,20,300") + Key("Text", "SCORE 12") +
                               "<key>TextShowMode</key><integer>2</integer>");
    const Label* label = dynamic_cast<const Label*>(drawable.get());
    // A dynamic_cast of null is null, so this catches a refused dictionary as well as a wrong
    // class.
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->TextRegion()[0], 10.0f);
    EXPECT_FLOAT_EQ(label->TextRegion()[1], 20.0f);
    EXPECT_FLOAT_EQ(label->TextRegion()[2], 300.0f);
    EXPECT_FLOAT_EQ(label->TextRegion()[3], Label().TextRegion()[3]);  // missing: the default
    EXPECT_EQ(label->Text(), "SCORE 12");
    EXPECT_EQ(label->TextShowMode(), 2);
}

TEST_F(Drawable2DReaderTest, VideoAndFaceKeys) {
    struct Case {
        const char* type;
        int fps;
        float interval;
        bool logged;
    };
    // The interval is 1 / VideoFPS in seconds: 25 gives 0.04 and 10 gives 0.1. A rate of 0 or
    // below has no usable interval, so the default is kept and an error is logged. FaceDrawable
    // keeps the default without an error, even for the valid rate 25.
    const Case cases[] = {
        {"AnimatedDrawable2D", 25, 0.04f, false},
        {"AnimatedDrawable2D", 0, AnimatedDrawable2D::kDefaultFrameInterval, true},
        {"FaceAnimatedDrawable", -5, AnimatedDrawable2D::kDefaultFrameInterval, true},
        {"FaceAnimatedDrawable", 10, 0.1f, false},
        {"FaceDrawable", 25, AnimatedDrawable2D::kDefaultFrameInterval, false},  // ignores video keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " fps " << c.fps);
        Orvix::Test::LogCapture log;
        // Every type gets the same full set of keys, so a difference in the results comes from the
        // type and the rate alone.
        const auto drawable =
            Read(Key("Type", c.type) + "<key>VideoFPS</key><integer>" + std::to_string(c.fps) + "</integer>" +
                 "<key>VideoType</key><integer>2</integer>" + Key("VideoInfo", "1,1,4,4") +
                 Key("MaskPath", "m/mask.png") + Key("FacePointPath", "m/points.bin") +
                 "<key>MeshAlphaBlend</key><real>0.6</real>");
        const auto* animated = dynamic_cast<const AnimatedDrawable2D*>(drawable.get());
        ASSERT_NE(animated, nullptr);
        EXPECT_FLOAT_EQ(animated->FrameInterval(), c.interval);
        // Compared with the flag instead of only expecting true, so a valid or ignored rate must
        // also log no such error.
        EXPECT_EQ(log.HasError({"VideoFPS", kMaterial}), c.logged) << log.Dump();
        // FaceDrawable shares its class with the animated face, so it does have video fields; type
        // 0 and an empty parameter list show that the reader left them alone.
        const bool videoKeys = std::string(c.type) != "FaceDrawable";
        EXPECT_EQ(animated->VideoType(), videoKeys ? 2 : 0);
        EXPECT_EQ(animated->VideoParams().size(), videoKeys ? 4u : 0u);
        // Null for a plain AnimatedDrawable2D, which skips these checks. Both face types read the
        // mask, point and mesh keys, and their two paths resolve under res like the image path.
        if (const auto* face = dynamic_cast<const FaceAnimatedDrawable*>(animated)) {
            EXPECT_EQ(face->MaskPath(), "/materials/game/res/m/mask.png");
            EXPECT_EQ(face->FacePointPath(), "/materials/game/res/m/points.bin");
            EXPECT_FLOAT_EQ(face->MeshAlpha(), 0.6f);
        }
    }
}

TEST_F(Drawable2DReaderTest, MotionKeys) {
    // A key frame string is time, x, y, z. "0,1,2,3" is time 0 at (1, 2, 3), while "1.5,-1" is
    // time 1.5 at x -1 with the missing y read as 0.
    const auto drawable =
        Read(Key("Type", "MotionDrawable") + "<key>MotionType</key><integer>1</integer>" +
             Key("TranslationSpeed", "-2,3,-4") + Key("ScaleSpeed", "0.5") +
             "<key>TranslationKeyFrames</key><array><string>0,1,2,3</string><string>1.5,-1</string></array>" +
             "<key>ScaleKeyFrames</key><array><string>2,0.5,0.5,1</string></array>" +
             "<key>LoopCount</key><integer>3</integer>");
    const auto* moving = dynamic_cast<const MotionDrawable*>(drawable.get());
    ASSERT_NE(moving, nullptr);
    const Motion& motion = moving->GetMotion();
    EXPECT_EQ(motion.Type(), 1);
    // Speeds lose their sign: "-2,3,-4" is stored as 2, 3, 4. Key frame positions keep theirs, as
    // the x of -1 below shows.
    EXPECT_FLOAT_EQ(motion.TranslationSpeed().x, 2.0f);
    EXPECT_FLOAT_EQ(motion.TranslationSpeed().y, 3.0f);
    EXPECT_FLOAT_EQ(motion.TranslationSpeed().z, 4.0f);
    EXPECT_FLOAT_EQ(motion.ScaleSpeed().x, 0.5f);
    EXPECT_FLOAT_EQ(motion.ScaleSpeed().y, 0.0f);
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(motion.TranslationKeys().size(), 2u);
    EXPECT_FLOAT_EQ(motion.TranslationKeys()[0].z, 3.0f);
    EXPECT_FLOAT_EQ(motion.TranslationKeys()[1].time, 1.5f);
    EXPECT_FLOAT_EQ(motion.TranslationKeys()[1].x, -1.0f);
    EXPECT_FLOAT_EQ(motion.TranslationKeys()[1].y, 0.0f);
    ASSERT_EQ(motion.ScaleKeys().size(), 1u);
    EXPECT_FLOAT_EQ(motion.ScaleKeys()[0].time, 2.0f);
    EXPECT_EQ(motion.LoopCount(), 3);
    // The motion must write to the transform inside this same drawable, so the pointer is good
    // only as long as the drawable lives.
    EXPECT_EQ(motion.Target(), &moving->MotionTransform());

    Orvix::Test::LogCapture log;
    // A string where an array is expected costs only the key frames: the error is logged, and the
    // drawable is still built with an empty list.
    const auto scalar = Read(Key("Type", "MotionDrawable") + Key("TranslationKeyFrames", "0,1,2,3"));
    ASSERT_NE(scalar, nullptr);
    EXPECT_TRUE(log.HasError({"TranslationKeyFrames", "not an array", kMaterial}));
    EXPECT_TRUE(static_cast<const MotionDrawable*>(scalar.get())->GetMotion().TranslationKeys().empty());
}

}  // namespace
}  // namespace Orvix
