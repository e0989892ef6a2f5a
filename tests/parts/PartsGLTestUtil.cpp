/*
 * Renders parts over a known frame on the GPU and compares the pixels read back with values worked
 * out on the CPU. A SuitScene uploads its frame as the input texture, lets the suit draw into a
 * double buffer and reads the front texture into memory, where CheckRegion judges it zone by zone.
 * Parts come from LoadMaterial, which needs the kinds and the program pool that the fixture's
 * SetUp puts in place. The suit is handed raw pointers from Pointers, so the PartList has to stay
 * alive while the suit uses them.
 */
#include "PartsGLTestUtil.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "config/OVPathHelper.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/GlobalStateService.h"
#include "parts/PartKinds.h"
#include "platform/GLContext.h"
#include "render/GLUtils.h"

namespace Orvix::Test {

Pixels StillFrame(int width, int height) {
    Pixels p(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* q = &p[static_cast<size_t>((y * width + x) * 4)];
            // The ramp reaches 255 in the last column: at width 320, x = 160 gives 127 and x = 319
            // gives 255. The max keeps a frame one pixel wide or high from dividing by zero.
            q[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            q[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            q[2] = 96;
            q[3] = 255;
        }
    return p;
}

// There is no bounds check; the caller keeps x and y inside the image and passes the width it was
// made with.
Rgba PixelAt(const Pixels& image, int width, int x, int y) {
    const uint8_t* q = &image[static_cast<size_t>((y * width + x) * 4)];
    return {q[0], q[1], q[2], q[3]};
}

std::string SampleMaterial(const std::string& name) {
    return std::string(OV_SOURCE_ROOT) + "/samples/materials/" + name + "/material.plist";
}

std::string FlatMaterialFile(const std::string& name, const std::string& file) {
    return std::string(OV_SOURCE_ROOT) + "/tests/data/materials/" + name + "/" + file;
}

std::string FlatMaterial(const std::string& name) { return FlatMaterialFile(name, "material.plist"); }

SuitScene::SuitScene(int width, int height) : SuitScene(width, height, StillFrame(width, height)) {}

// The frame must hold width * height * 4 bytes, because the upload reads that many from its
// pointer. It is kept afterwards as the reference for untouched pixels.
SuitScene::SuitScene(int width, int height, Pixels frame)
    : mWidth(width), mHeight(height), mFrame(std::move(frame)) {
    mInput = CreateTextureEx(mFrame.data(), width, height, GL_RGBA, false, false);
    mSuit.SetRenderTarget(std::make_unique<DoubleBufferTarget>());
    mSuit.SetInputTexture(mInput);
    mSuit.SetSize(width, height);
    mSuit.SetBorrowInput(false);
    auto state = GlobalStateService::getInstance();
    state->Reset();
    // Set after Reset, so that the reset cannot wipe the rectangle again.
    state->frameRect = RectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
}

SuitScene::~SuitScene() {
    // The suit lets go of its parts and input before the input texture is deleted. The GL context
    // must still be current at this point.
    mSuit.Clear();
    if (mInput) glDeleteTextures(1, &mInput);
}

Pixels SuitScene::Render(const std::vector<SuitFace*>& faces, float dtMs) {
    // The suit takes a pointer to mutable entries, so the const argument is copied first. An empty
    // list goes in as count 0 with a null pointer.
    std::vector<SuitFace*> list = faces;
    mSuit.Render(static_cast<int>(list.size()), list.empty() ? nullptr : list.data(), 1.0f, dtMs);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // glReadPixels reads from the bound framebuffer, not from a texture, so the front texture is
    // attached to a temporary one.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           mSuit.RenderTarget()->FrontTexture(), 0);
    Pixels out(static_cast<size_t>(mWidth * mHeight * 4));
    // Rows of 4-byte pixels already meet GL's default pack alignment of 4, so the rows arrive
    // without padding.
    glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    // Bind the view's framebuffer again before the delete; deleting a bound framebuffer would
    // leave binding 0, which need not be the view's.
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteFramebuffers(1, &fbo);
    return out;
}

PartList LoadMaterial(const std::string& plistPath, SuitFlags* flags) {
    PartList parts = ReadSuitConfig(OVPathHelper(plistPath), flags);
    // The sort is stable, so parts on the same layer keep the order in which the reader returned
    // them.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a->Layer() < b->Layer(); });
    for (auto& p : parts) p->Prepare();
    return parts;
}

std::vector<MakeupPart*> Pointers(const PartList& parts) {
    std::vector<MakeupPart*> out;
    for (const auto& p : parts) out.push_back(p.get());
    return out;
}

// Splits the image into three zones by pixel centre: inside, outside and an unchecked band along
// the edges. For x0 = 272, x1 = 320 and margin 1, columns 273 to 318 count as inside, columns up
// to 270 as outside, and 271, 272 and 319 are skipped.
int PartsGLTest::CheckRegion(const Pixels& actual, const Pixels& frame, int width, int height, float x0,
                float y0, float x1, float y1, float margin,
                const std::function<bool(int x, int y, Rgba* expected)>& inside, int tolerance,
                const std::string& name) {
    int bad = 0;
    std::ostringstream first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            const Rgba got = PixelAt(actual, width, x, y);
            Rgba want{};
            int tol = 0;
            if (cx > x0 + margin && cx < x1 - margin && cy > y0 + margin && cy < y1 - margin) {
                // The callback can return false to leave out a pixel whose colour it cannot
                // predict.
                if (!inside(x, y, &want)) continue;
                tol = tolerance;
            } else if (cx < x0 - margin || cx > x1 + margin || cy < y0 - margin || cy > y1 + margin) {
                want = PixelAt(frame, width, x, y);
            } else {
                continue;  // the edge band, where coverage depends on rasterisation rules
            }
            bool same = true;
            for (int c = 0; c < 4; ++c) same = same && std::abs(got[c] - want[c]) <= tol;
            if (!same) {
                // Only the first three mismatches are spelled out, to keep the message short; the
                // count covers them all.
                if (bad < 3)
                    first << " (" << x << "," << y << ") got " << int(got[0]) << "," << int(got[1]) << ","
                          << int(got[2]) << "," << int(got[3]) << " want " << int(want[0]) << ","
                          << int(want[1]) << "," << int(want[2]) << "," << int(want[3]) << ";";
                ++bad;
            }
        }
    if (bad > 0) {
        // Row 0 at the bottom for the saved picture.
        Pixels flipped(actual.size());
        for (int y = 0; y < height; ++y)
            std::copy_n(&actual[static_cast<size_t>((height - 1 - y) * width * 4)], width * 4,
                        &flipped[static_cast<size_t>(y * width * 4)]);
        const std::string path = SaveImage(name, flipped, width, height);
        // A non-fatal failure, so the caller goes on and also gets the count.
        ADD_FAILURE() << name << ": " << bad << " pixels differ:" << first.str() << " saved " << path;
    }
    return bad;
}

void PartsGLTest::SetUp() {
    GLTest::SetUp();
    // The pool is a member of the fixture, so each test starts with a new one.
    CGLProgramPool::SetProgramPool(&mPool);
    RegisterAllPartKinds();
}

void PartsGLTest::TearDown() {
    // The global pointer is dropped while mPool still exists; otherwise it would dangle once the
    // fixture is destroyed.
    CGLProgramPool::SetProgramPool(nullptr);
    GlobalStateService::getInstance()->Reset();
    GLTest::TearDown();
}

}  // namespace Orvix::Test
