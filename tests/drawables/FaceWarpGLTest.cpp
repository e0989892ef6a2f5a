// The face warp of face-anchored drawables: the tracked face is fused into the material's
// face (given by its face-point file) through the face model's fuse mesh, whose shape lies
// between the two faces as the mesh alpha says. The material's face here is the tracked
// face with its mouth moved, so the mesh has the material's shape at alpha 0 and the
// tracked face's at alpha 1. Expected pixels are worked out from the dense face, the
// material's points and the mesh's triangle table alone: a pixel inside a triangle of the
// blended shape shows the frame mixed, by the fuse pass's blend and the mask, with the
// material picture at the same barycentric point of the tracked face's triangle; a pixel
// outside the mesh keeps the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "DrawableGLFixture.h"
#include "drawables/FaceAnimatedDrawable.h"
#include "face/DenseFace.h"
#include "face/Face.h"
#include "face/FaceFixtures.h"
#include "face/FaceFuseMesh.h"
#include "face/InterFacePoint.h"
#include "filters/SVFilterFaceFuse.h"
#include "render/DoubleBuffer.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 400;  // the reference frame (1000 x 1500) at 0.4
constexpr int kH = 600;
constexpr float kScale = 0.4f;
constexpr Rgba kFrame = {40, 60, 80, 255};
constexpr Rgba kRed = {230, 20, 20, 255};   // material picture: horizontal stripes
constexpr Rgba kBlue = {20, 40, 230, 255};
constexpr int kStripe = 10;                 // stripe height in pixels
constexpr float kMouthShift = 9.0f;         // the material's mouth lies this much lower
constexpr double kMargin = 1.5;             // pixels kept away from edges

struct P {
    double x, y;
};

Rgba Stripe(double y) { return (int(std::floor(y)) / kStripe) % 2 == 0 ? kRed : kBlue; }

bool MovedInMaterial(int point) { return (point >= 50 && point <= 79) || (point >= 153 && point <= 168); }

// What the pixels of the warped frame must be, worked out from the triangle table: each
// pixel centre (x + 0.5, y + 0.5) lies inside one triangle of the blended shape, outside
// the mesh, or too near an edge (or where the shape folds) to say.
class ExpectedWarp {
public:
    enum class Where { Outside, Inside, Unsure };

    // tracked / material: the 171 points; alpha: the mesh alpha.
    ExpectedWarp(const std::vector<P>& tracked, const std::vector<P>& material, double alpha)
        : mTracked(tracked), mMaterial(material), mCells(size_t(kW) * kH) {
        std::vector<P> blended;
        for (size_t i = 0; i < tracked.size(); ++i)
            blended.push_back({alpha * tracked[i].x + (1 - alpha) * material[i].x,
                               alpha * tracked[i].y + (1 - alpha) * material[i].y});
        const CFaceFuseMesh mesh(false);  // only its triangle table is read
        for (int t = 0; t < mesh.IndexCount() / 3; ++t) Cover(blended, mesh.Indices() + 3 * t);
    }

    Where At(int x, int y) const { return mCells[size_t(y) * kW + x].where; }
    // For an inside pixel: the same barycentric point on the tracked face (where the
    // frame is fetched) and on the material's face (where the mask is read).
    P OnTracked(int x, int y) const { return Mix(mTracked, mCells[size_t(y) * kW + x]); }
    P OnMaterial(int x, int y) const { return Mix(mMaterial, mCells[size_t(y) * kW + x]); }

private:
    struct Cell {
        Where where = Where::Outside;
        const uint16_t* triangle = nullptr;
        double weights[3] = {0, 0, 0};
    };

    void Cover(const std::vector<P>& v, const uint16_t* tri) {
        const P& a = v[tri[0]];
        const P& b = v[tri[1]];
        const P& c = v[tri[2]];
        const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) < 1e-9) return;
        const double sign = area > 0 ? 1.0 : -1.0;
        const P* corner[3] = {&a, &b, &c};
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}) - 2)));
        const int x1 = std::min(kW - 1, int(std::ceil(std::max({a.x, b.x, c.x}) + 2)));
        const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}) - 2)));
        const int y1 = std::min(kH - 1, int(std::ceil(std::max({a.y, b.y, c.y}) + 2)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const P q = {x + 0.5, y + 0.5};
                double nearest = std::numeric_limits<double>::max();
                for (int e = 0; e < 3; ++e) {
                    const P& p0 = *corner[e];
                    const P& p1 = *corner[(e + 1) % 3];
                    const double length = std::hypot(p1.x - p0.x, p1.y - p0.y);
                    nearest = std::min(nearest, sign * ((p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x)) / length);
                }
                Cell& cell = mCells[size_t(y) * kW + x];
                if (nearest > kMargin && cell.where == Where::Outside) {
                    cell.where = Where::Inside;
                    cell.triangle = tri;
                    cell.weights[0] = ((b.x - q.x) * (c.y - q.y) - (b.y - q.y) * (c.x - q.x)) / area;
                    cell.weights[1] = ((c.x - q.x) * (a.y - q.y) - (c.y - q.y) * (a.x - q.x)) / area;
                    cell.weights[2] = 1.0 - cell.weights[0] - cell.weights[1];
                } else if (nearest > -kMargin) {
                    cell.where = Where::Unsure;  // an edge, or a second triangle
                }
            }
        }
    }
    static P Mix(const std::vector<P>& points, const Cell& cell) {
        P out{0, 0};
        for (int k = 0; k < 3; ++k) {
            out.x += cell.weights[k] * points[cell.triangle[k]].x;
            out.y += cell.weights[k] * points[cell.triangle[k]].y;
        }
        return out;
    }

    std::vector<P> mTracked;
    std::vector<P> mMaterial;
    std::vector<Cell> mCells;
};

class FaceWarpGLTest : public DrawableGLTest {
protected:
    // The points as fractions of the frame, one frame, little-endian.
    std::string WriteFacePoints(const std::vector<P>& points) {
        const std::string path = Scratch() + "/face.bin";
        std::ofstream out(path, std::ios::binary);
        const uint32_t header[4] = {1, uint32_t(kFacePointCount), 0, 1};
        out.write(reinterpret_cast<const char*>(header), sizeof(header));
        const char record[16] = {};
        out.write(record, sizeof(record));
        for (const P& p : points) {
            const float xy[2] = {float(p.x / kW), float(p.y / kH)};
            out.write(reinterpret_cast<const char*>(xy), sizeof(xy));
        }
        return path;
    }
    // The drawable over the whole frame: the striped picture, the face points, a mask.
    void MakeDrawable(FaceAnimatedDrawable& drawable, const std::string& mask, const std::string& points,
                      float meshAlpha) {
        drawable.SetImagePath(WriteImage("material.png", kW, kH, [](int, int y) { return Stripe(y); }));
        drawable.SetFacePointPath(points);
        drawable.SetMaskPath(mask);
        drawable.SetMeshAlpha(meshAlpha);
        DrawablePlacement fill;
        fill.anchor[0] = fill.anchor[1] = 0.5f;
        fill.position[0] = fill.position[1] = 0.5f;
        drawable.SetPlacement(Drawable2D::kPortrait, fill);
        drawable.SetPlacement(Drawable2D::kLandscape, fill);
        drawable.Prepare();
        drawable.SetViewport(kW, kH, 0, 0, kW, kH);
    }
    // One frame: the drawable drawn into the front texture of a fresh buffer over the
    // plain frame, then warped onto the face; returns the back texture's pixels.
    Pixels Warp(FaceAnimatedDrawable& drawable, const Face& face) {
        DoubleBuffer buffer;
        buffer.Init(SolidTexture(kW, kH, kFrame), kW, kH);
        if (mFramebuffer == 0) glGenFramebuffers(1, &mFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.FrontTexture(), 0);
        drawable.Render(TextureProgram());
        drawable.RenderToFBO(face, buffer, TextureProgram());
        return ReadTexture(buffer.BackTexture(), kW, kH);
    }
};

TEST_F(FaceWarpGLTest, TrackedFaceIsFusedIntoTheMaterialFaceWithTheBlendedShape) {
    struct Case {
        const char* name;
        FaceFixture::PlaneTransform move;
        float meshAlpha;
        bool leftMask;  // mask white on the frame's left half, black on the right
    };
    const FaceFixture::PlaneTransform still = {"still", 0, 0, 1, 0};
    const FaceFixture::PlaneTransform& turned = FaceFixture::Transforms()[4];  // turn -33
    const FaceFixture::PlaneTransform& shifted = FaceFixture::Transforms()[0];
    const Case cases[] = {
        {"material shape", still, 0.0f, false},     {"between the shapes", still, 0.48f, false},
        {"tracked shape", still, 1.0f, false},      {"left-half mask", still, 0.48f, true},
        {"turned face", turned, 0.3f, false},       {"shifted face", shifted, 0.7f, false},
    };
    const float blend = SVFilterFaceFuse::kDefaultAlphaBlend;
    std::vector<Pixels> stillOutputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> landmarks = FaceFixture::Transformed(FaceFixture::CanonicalLandmarks(kLandmarkCount77), c.move);
        for (float& v : landmarks) v *= kScale;
        CInterFacePoint dense;
        ASSERT_TRUE(dense.UpdateFace(landmarks.data(), 0, kW, kH, kModel77, -1, -1, -1, -1));
        Face face;
        face.SetIndex(0);
        face.SetImageSize(kW, kH);
        face.SetDenseFace(&dense);
        std::vector<P> tracked, material;
        for (int j = 0; j < kFacePointCount; ++j) {
            const FacePoint& u = dense.GetFacePoints(0)[j];
            tracked.push_back({u.x, u.y});
            material.push_back({u.x, u.y + (MovedInMaterial(j) ? kMouthShift : 0.0)});
        }
        const std::string mask =
            c.leftMask ? WriteImage("mask.png", kW, kH,
                                    [](int x, int) { return x < kW / 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}; })
                       : std::string();
        FaceAnimatedDrawable drawable(kDrawableFaceImage);
        MakeDrawable(drawable, mask, WriteFacePoints(material), c.meshAlpha);
        const Pixels out = Warp(drawable, face);
        if (std::strcmp(c.move.name, still.name) == 0 && !c.leftMask) stillOutputs.push_back(out);

        const ExpectedWarp expected(tracked, material, c.meshAlpha);
        int red = 0, blue = 0, kept = 0, outside = 0, wrong = 0;
        for (int y = 0; y < kH; y += 2) {
            for (int x = 0; x < kW; x += 2) {
                const ExpectedWarp::Where where = expected.At(x, y);
                Rgba want = kFrame;
                if (where == ExpectedWarp::Where::Unsure) continue;
                if (where == ExpectedWarp::Where::Inside) {
                    const P s = expected.OnTracked(x, y);   // where the frame is fetched
                    const P m = expected.OnMaterial(x, y);  // where the mask is read
                    const double toStripeEdge = std::fabs(s.y - kStripe * std::round(s.y / kStripe));
                    if (toStripeEdge < kMargin || s.y < 0 || s.y >= kH) continue;
                    if (c.leftMask && std::fabs(m.x - kW / 2.0) < 2.0) continue;
                    const double k = c.leftMask && m.x > kW / 2.0 ? 0.0 : blend;
                    const Rgba picture = Stripe(s.y);
                    for (size_t ch = 0; ch < 3; ++ch)
                        want[ch] = uint8_t(std::lround(kFrame[ch] + (picture[ch] - kFrame[ch]) * k));
                    (k == 0.0 ? kept : (picture == kRed ? red : blue))++;
                } else {
                    ++outside;
                }
                if (Difference(At(out, kW, x, y), want) > 4 && wrong++ < 10)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": got " << int(At(out, kW, x, y)[0]) << " "
                                  << int(At(out, kW, x, y)[1]) << " " << int(At(out, kW, x, y)[2]) << ", want "
                                  << int(want[0]) << " " << int(want[1]) << " " << int(want[2]);
            }
        }
        if (wrong > 0) {
            std::string name = std::string("face_warp_") + c.name;
            std::replace(name.begin(), name.end(), ' ', '_');
            ADD_FAILURE() << wrong << " pixels differ; picture: " << SaveImage(name, out, kW, kH);
        }
        // Both stripe colours reach the fused face and most of the frame is outside it.
        EXPECT_GT(red, 200);
        EXPECT_GT(blue, 200);
        EXPECT_GT(outside, 20000);
        if (c.leftMask) {
            EXPECT_GT(kept, 200);
        }
    }
    // The mesh alpha moves the shape: the three still cases differ around the mouth.
    ASSERT_EQ(stillOutputs.size(), 3u);
    for (size_t a = 0; a + 1 < stillOutputs.size(); ++a) {
        int differing = 0;
        for (size_t i = 0; i < stillOutputs[a].size(); i += 4)
            differing += Difference({stillOutputs[a][i], stillOutputs[a][i + 1], stillOutputs[a][i + 2], 255},
                                    {stillOutputs[a + 1][i], stillOutputs[a + 1][i + 1], stillOutputs[a + 1][i + 2], 255}) > 20;
        EXPECT_GT(differing, 300) << "alpha cases " << a << " and " << a + 1;
    }
}

TEST_F(FaceWarpGLTest, NoFaceMarkerLeavesTheFrame) {
    std::vector<float> landmarks = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
    for (float& v : landmarks) v *= kScale;
    CInterFacePoint dense;
    ASSERT_TRUE(dense.UpdateFace(landmarks.data(), 0, kW, kH, kModel77, -1, -1, -1, -1));
    std::vector<P> points;
    for (int j = 0; j < kFacePointCount; ++j) points.push_back({dense.GetFacePoints(0)[j].x, dense.GetFacePoints(0)[j].y});
    FaceAnimatedDrawable drawable(kDrawableFaceImage);
    MakeDrawable(drawable, std::string(), WriteFacePoints(points), 1.0f);
    Face face;
    face.SetIndex(0);
    face.SetImageSize(kW, kH);
    face.SetDenseFace(&dense);
    face.SetNoFace(true);
    const Pixels out = Warp(drawable, face);
    const FacePoint nose = dense.GetFacePoints(0)[45];
    EXPECT_EQ(At(out, kW, int(nose.x), int(nose.y)), kFrame);
}

TEST_F(FaceWarpGLTest, FusePassRefusesMissingInputs) {
    SVFilterFaceFuse fuse;
    fuse.Initialize();
    EXPECT_FLOAT_EQ(fuse.AlphaBlend(), 0.2f);
    const GLuint a = SolidTexture(8, 8, kRed), b = SolidTexture(8, 8, kBlue);
    const float positions[6] = {-1, -1, 1, -1, -1, 1};
    const GLushort indices[3] = {0, 1, 2};
    {
        Orvix::Test::LogCapture log;
        fuse.BindSource(a, 8, 8, 0);
        fuse.BindSource(b, 8, 8, 1);
        EXPECT_EQ(fuse.FilterFuse(positions, positions, positions, positions, indices, 3), 0u);
        EXPECT_TRUE(log.HasError({"SVFilterFaceFuse::FilterFuse: RefSourceID error !", "MaskID = 0"})) << log.Dump();
    }
    fuse.BindSource(SolidTexture(8, 8, {255, 255, 255, 255}), 8, 8, 2);
    for (int count : {0, 3}) {
        Orvix::Test::LogCapture log;
        const GLushort* list = count == 0 ? indices : nullptr;
        EXPECT_EQ(fuse.FilterFuse(positions, positions, positions, positions, list, count), 0u);
        EXPECT_TRUE(log.HasError({"SVFilterFaceFuse::FilterFuse: parameters is nullptr !"}));
    }
    // The background copy, then a full-frame fuse at alpha 1 into a borrowed target.
    const GLuint target = SolidTexture(8, 8, kFrame);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    fuse.SetTargetFrameBuffer(framebuffer);
    fuse.SetTargetTexture(target);
    EXPECT_EQ(fuse.DrawBackGround(), target);
    EXPECT_EQ(At(ReadTexture(target, 8, 8), 8, 4, 4), kRed);
    fuse.SetAlphaBlend(1.0f);
    const float quad[12] = {-1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1, 1};
    const float uv[12] = {0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1};
    const GLushort two[6] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(fuse.FilterFuse(quad, uv, uv, uv, two, 6), target);
    EXPECT_EQ(At(ReadTexture(target, 8, 8), 8, 4, 4), kBlue);
    glDeleteFramebuffers(1, &framebuffer);
}

}  // namespace
}  // namespace Orvix::Test
