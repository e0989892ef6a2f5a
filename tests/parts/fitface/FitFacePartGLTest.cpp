// The real-time fit-face part ("RTFitFace"): made by the factory, the fit restarted on the
// first frame, after ResetTrigger and after a frame-size change, nothing done while hidden
// or without the model, and the material painted over the face.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "parts/PartsGLTestUtil.h"
#include "parts/PartsTestUtil.h"
#include "engine/PartFactory.h"
#include "nuvik/MorphableModel.h"
#include "parts/PartKinds.h"
#include "parts/fitface/MakeupRealtimeFitFacePart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Renders the fit-face part over a synthetic face and checks the painted pixels together with two
// running counts, one of fits from scratch and one of fits that continue the previous one. Make
// reads the keys and then calls Prepare, after which the part has its fitter if the face model was
// found. The tests that draw then set the global state to the scene's size, hand the suit a raw
// pointer to the part and render. The frame has a blue value of 96, which is how painted pixels
// are told from untouched ones.
const std::string kWhite = std::string(OV_SOURCE_ROOT) + "/tests/data/materials/colour_filter/res/white.png";

class FitFacePartGLTest : public PartsGLTest {
protected:
    // The extra keys go behind Type and Path. Prepare runs in here, so whatever it depends on,
    // such as the face model source, has to be in place before the call.
    std::unique_ptr<MakeupRealtimeFitFacePart> Make(const PartKeys& extra = {}) {
        PartKeys keys{{"Type", "RTFitFace"}, {"Path", kWhite}};
        keys.insert(keys.end(), extra.begin(), extra.end());
        PartDict dict(keys);
        auto part = std::make_unique<MakeupRealtimeFitFacePart>();
        part->ReadConfig(dict.Dict());
        part->Prepare();
        return part;
    }
    // Pixels whose blue channel left the frame's 96 (the white material).
    static int Painted(const Pixels& out) {
        // Steps over whole RGBA pixels and looks at byte 2, the blue, so each pixel counts at most
        // once. A material whose own blue is 96 would go uncounted.
        int n = 0;
        for (size_t i = 0; i < out.size(); i += 4) n += out[i + 2] != 96;
        return n;
    }
};

TEST_F(FitFacePartGLTest, BothKeywordsMakeTheFitFacePart) {
    // Registration comes first, as the factory is then asked for both keywords by name.
    ASSERT_TRUE(RegisterAllPartKinds());
    for (const char* keyword : {"RTFitFace", "RealtimeFitFace"}) {
        std::unique_ptr<MakeupPart> part = CreatePart(keyword);
        ASSERT_NE(part, nullptr) << keyword;
        EXPECT_EQ(part->TypeCode(), 29) << keyword;
        // Compares the exact dynamic type; a dynamic_cast would also accept a derived class.
        EXPECT_EQ(typeid(*part), typeid(MakeupRealtimeFitFacePart)) << keyword;
    }
}

TEST_F(FitFacePartGLTest, PaintsTheMaterialOnTheFace) {
    auto part = Make();
    ASSERT_NE(part->Fitter(), nullptr);
    EXPECT_EQ(part->MixType(), 0);
    SuitScene scene(320, 400);
    // The global state is set to the same size as the scene and the synthetic face, so that all
    // three agree on the frame.
    ResetGlobalState(320, 400);
    SyntheticFace face(0.2f, 60.0f, 20.0f, 320, 400);
    scene.Suit().SetParts({part.get()}, SuitFlags{});
    const Pixels out = scene.Render({face.Get()}, 40.0f);
    // White on the nose, the cheeks and the forehead; the frame far from the face.
    for (const auto& ref : {std::pair<float, float>{500, 750}, {380, 800}, {620, 800}, {500, 400}}) {
        // face.X and face.Y turn reference coordinates into pixels of this frame, so the sample
        // points follow the face if its placement changes.
        const Rgba p = PixelAt(out, 320, int(face.X(ref.first)), int(face.Y(ref.second)));
        EXPECT_EQ(p[0], 255) << ref.first << ", " << ref.second;
        EXPECT_EQ(p[2], 255) << ref.first << ", " << ref.second;
    }
    // Two opposite corners, each a few pixels in from the edge, must keep the frame's exact bytes.
    EXPECT_EQ(PixelAt(out, 320, 2, 2), PixelAt(scene.Frame(), 320, 2, 2));
    EXPECT_EQ(PixelAt(out, 320, 317, 397), PixelAt(scene.Frame(), 320, 317, 397));
    // 12000 of the 128000 pixels, so a few stray spots on the sampled points would not be enough.
    EXPECT_GT(Painted(out), 100 * 120);
}

// One part is shared by two suits of different width, so rendering the other scene looks to the
// part like a change of frame size. Its counts carry on across both.
TEST_F(FitFacePartGLTest, FirstFrameRules) {
    auto part = Make();
    SyntheticFace small(0.2f, 60.0f, 20.0f, 320, 400);
    SyntheticFace large(0.2f, 60.0f, 20.0f, 360, 400);
    SuitScene a(320, 400), b(360, 400);
    ResetGlobalState(320, 400);
    a.Suit().SetParts({part.get()}, SuitFlags{});
    b.Suit().SetParts({part.get()}, SuitFlags{});
    EXPECT_TRUE(part->FirstFrame());
    // Step: scene, then the runs expected so far (from scratch, from the previous fit).
    const struct {
        const char* what;
        int scene;  // 0: 320 x 400, 1: 360 x 400
        bool reset;
        // Running totals, not counts for the step. Each step raises exactly one of them by one, so
        // their sum is the step's number: the size change in step 4 goes from 1 and 2 to 2 and 2.
        int first, other;
    } steps[] = {{"first frame", 0, false, 1, 0},
                 {"second frame", 0, false, 1, 1},
                 {"third frame", 0, false, 1, 2},
                 {"frame size changed", 1, false, 2, 2},
                 {"same new size", 1, false, 2, 3},
                 {"after ResetTrigger", 1, true, 3, 3},
                 {"then tracking", 1, false, 3, 4},
                 {"size back", 0, false, 4, 4}};
    for (const auto& s : steps) {
        if (s.reset) {
            // The reset only raises the flag, at once; the fit from scratch happens in the next
            // render, which lowers the flag again.
            part->ResetTrigger();
            EXPECT_TRUE(part->FirstFrame()) << s.what;
        }
        // Each scene gets the face made for its own width.
        if (s.scene == 0) a.Render({small.Get()}, 40.0f);
        else b.Render({large.Get()}, 40.0f);
        EXPECT_FALSE(part->FirstFrame()) << s.what;
        EXPECT_EQ(part->FirstFrameRuns(), s.first) << s.what;
        EXPECT_EQ(part->OtherFrameRuns(), s.other) << s.what;
    }
    a.Suit().Clear();
    b.Suit().Clear();
}

TEST_F(FitFacePartGLTest, HiddenPartNeitherFitsNorDraws) {
    auto part = Make();
    part->SetVisible(false);
    SuitScene scene(320, 400);
    ResetGlobalState(320, 400);
    SyntheticFace face(0.2f, 60.0f, 20.0f, 320, 400);
    scene.Suit().SetParts({part.get()}, SuitFlags{});
    EXPECT_EQ(scene.Render({face.Get()}, 40.0f), scene.Frame());
    // The sum covers both kinds of fit, so a hidden part does no fitting work at all.
    EXPECT_EQ(part->FirstFrameRuns() + part->OtherFrameRuns(), 0);
    // The flag survives the hidden frame, so the first visible one fits from scratch, as the count
    // of 1 below confirms.
    EXPECT_TRUE(part->FirstFrame());
    part->SetVisible(true);
    EXPECT_GT(Painted(scene.Render({face.Get()}, 40.0f)), 0);
    EXPECT_EQ(part->FirstFrameRuns(), 1);
}

// A model source that finds nothing, whatever name it is asked for.
const nuvik::FaceModelData* NoModel(const char*) { return nullptr; }

TEST_F(FitFacePartGLTest, MissingModelIsLoggedAndNothingIsDrawn) {
    // The source is shared by the whole process, so the previous one is kept and put back right
    // after Make; otherwise later tests would find no model either.
    const nuvik::FaceModelSource previous = nuvik::SetFaceModelSource(&NoModel);
    LogCapture log;
    auto part = Make();
    nuvik::SetFaceModelSource(previous);
    EXPECT_EQ(log.Count(LogLevel::Error, {"Fit 3DFace Model Not Exists, Plz Check Folder: Bins/"}), 1)
        << log.Dump();
    EXPECT_EQ(part->Fitter(), nullptr);
    SuitScene scene(320, 400);
    ResetGlobalState(320, 400);
    SyntheticFace face(0.2f, 60.0f, 20.0f, 320, 400);
    scene.Suit().SetParts({part.get()}, SuitFlags{});
    EXPECT_EQ(scene.Render({face.Get()}, 40.0f), scene.Frame());
    // The second render shows that the part neither tries again nor logs again, although the real
    // source is back by now.
    EXPECT_EQ(scene.Render({face.Get()}, 40.0f), scene.Frame());
    EXPECT_EQ(log.Count(LogLevel::Error, {"Fit 3DFace Model Not Exists"}), 1) << "logged once, in Prepare";
}

TEST_F(FitFacePartGLTest, CloneOwnsItsOwnPassAndFitter) {
    auto part = Make();
    std::unique_ptr<MakeupPart> copy = part->Clone();
    auto* clone = dynamic_cast<MakeupRealtimeFitFacePart*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->Fitter(), nullptr);
    // The clone must share neither fitter nor texture with the source, which is deleted before the
    // clone renders.
    EXPECT_NE(clone->Fitter(), part->Fitter());
    EXPECT_NE(clone->MaterialTexture(), part->MaterialTexture());
    part.reset();  // the clone keeps working without the source part
    SuitScene scene(320, 400);
    ResetGlobalState(320, 400);
    SyntheticFace face(0.2f, 60.0f, 20.0f, 320, 400);
    scene.Suit().SetParts({clone}, SuitFlags{});
    EXPECT_GT(Painted(scene.Render({face.Get()}, 40.0f)), 100 * 120);
    scene.Suit().Clear();
}

TEST_F(FitFacePartGLTest, SampleMaterialPutsACarnivalMaskOnTheEyes) {
    // LoadMaterial fills in the flags, and they go to the suit together with the parts.
    SuitFlags flags;
    PartList parts = LoadMaterial(SampleMaterial("face_paint"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->TypeCode(), 29);
    SuitScene scene(320, 400);
    ResetGlobalState(320, 400);
    SyntheticFace face(0.2f, 60.0f, 20.0f, 320, 400);
    scene.Suit().SetParts(Pointers(parts), flags);
    const Pixels out = scene.Render({face.Get()}, 40.0f);
    // Purple (150, 30, 200 at alpha 235) beside the eyes and on the nose bridge, the
    // face showing through the eye holes and below the mask.
    const auto purple = [](const Rgba& p) { return p[0] > 120 && p[1] < 60 && p[2] > 170; };
    // The limits leave room for the frame shining through. Blended at alpha 235 of 255, red is at
    // least 150 * 0.92 = 138 and blue at least 184, while green is at most 28 + 20 = 48.
    for (const auto& ref : {std::pair<float, float>{290, 560}, {710, 560}, {500, 560}})
        EXPECT_TRUE(purple(PixelAt(out, 320, int(face.X(ref.first)), int(face.Y(ref.second)))))
            << ref.first << ", " << ref.second;
    // The mouth lies below the mask, so the frame must come through there byte for byte, not
    // merely look similar.
    const int mouthX = int(face.X(500)), mouthY = int(face.Y(1000));
    EXPECT_EQ(PixelAt(out, 320, mouthX, mouthY), PixelAt(scene.Frame(), 320, mouthX, mouthY));
    scene.Suit().Clear();
}

}  // namespace
}  // namespace Orvix::Test
