/*
 * Computes the four corners of each sprite on the CPU and hands them as one quad to a mesh batch,
 * which in turn owns the technique with program and texture. Before Init there is no batch, and
 * the calls that need one do nothing or return null, 0 or false.
 */
#include "particles/MGLSpriteBatch.h"

#include "particles/MGLTechnique.h"
#include "platform/Log.h"

namespace Orvix {

MGLSpriteBatch::~MGLSpriteBatch() = default;

bool MGLSpriteBatch::Init(const std::string& texturePath, uint32_t capacity) {
    auto technique = std::make_unique<MGLTechnique>();
    const bool program = technique->InitProgram();
    // Every step runs even if an earlier one failed, so each can log its own failure and the batch
    // object exists either way. The texture is loaded before the move, which leaves the local
    // pointer null.
    const bool texture = technique->LoadTexture(texturePath);
    mBatch = std::make_unique<MGLMeshBatch>(std::move(technique));
    const bool arrays = mBatch->Resize(capacity);
    return program && texture && arrays;
}

MGLTechnique* MGLSpriteBatch::Technique() const { return mBatch ? mBatch->Technique() : nullptr; }
int MGLSpriteBatch::TextureWidth() const { return Technique() ? Technique()->TextureWidth() : 0; }
int MGLSpriteBatch::TextureHeight() const { return Technique() ? Technique()->TextureHeight() : 0; }

bool MGLSpriteBatch::Ready() const {
    const MGLTechnique* t = Technique();
    // Evaluated afresh on each call: a batch that was ready stops being so once the technique's
    // program is gone.
    return t && t->Program() && t->HasTexture() && mBatch->Capacity() > 0;
}

void MGLSpriteBatch::Restart() {
    if (mBatch) mBatch->Restart();
}

void MGLSpriteBatch::Finish() {
    if (mBatch) mBatch->Finish();
}

void MGLSpriteBatch::Flush() {
    if (mBatch) mBatch->Draw();
}

void MGLSpriteBatch::Draw(const Vec3f& centre, const Vec3f& axisA, const Vec3f& axisB, const Vec3f& axisC,
                          float width, float height, float uMin, float vMin, float uMax, float vMax,
                          const float color[4], const float pivot[2], float angleDegrees, bool useAxesAB,
                          bool keepX, const Vec3f& uprightH, const Vec3f& uprightV) {
    if (!mBatch) return;
    Vec3f q = centre;
    if (!keepX) q[0] = -centre[0];
    const Vec3f& r0 = useAxesAB ? axisA : uprightH;
    const Vec3f& u0 = useAxesAB ? axisB : uprightV;
    const Vec3f r = {r0[0] * width, r0[1] * width, r0[2] * width};
    const Vec3f u = {u0[0] * height, u0[1] * height, u0[2] * height};
    Vec3f k[4];
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of i picks the width side and bit 1 the height side, so i = 2 gives -R/2 + U/2.
        // The uv table below follows the same order.
        const float sr = (i & 1) ? 0.5f : -0.5f;
        const float su = (i & 2) ? 0.5f : -0.5f;
        for (int c = 0; c < 3; ++c) k[i][c] = q[c] + r[c] * sr + u[c] * su;
    }
    if (angleDegrees != 0.0f) {
        const float px = pivot ? pivot[0] : 0.5f;
        const float py = pivot ? pivot[1] : 0.5f;
        Vec3f o;
        // The pivot is a fraction of the sprite measured from K0: (0, 0) is K0 itself, and the
        // default (0.5, 0.5) lands on the centre Q, since K0 + R/2 + U/2 = Q.
        for (int c = 0; c < 3; ++c) o[c] = k[0][c] + r[c] * px + u[c] * py;
        nuvik::Matrix4 m;
        m.rotate(angleDegrees, axisC[0], axisC[1], axisC[2]);
        for (Vec3f& corner : k) {
            const Vec3f d = Rotate3(m, {corner[0] - o[0], corner[1] - o[1], corner[2] - o[2]});
            corner = {d[0] + o[0], d[1] + o[1], d[2] + o[2]};
        }
    }
    const float uv[4][2] = {{uMin, vMin}, {uMax, vMin}, {uMin, vMax}, {uMax, vMax}};
    SpriteVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) quad[i].position[c] = k[i][c];
        quad[i].texCoord[0] = uv[i][0];
        quad[i].texCoord[1] = uv[i][1];
        // Without a colour the vertices are opaque white.
        for (int c = 0; c < 4; ++c) quad[i].color[c] = color ? color[c] : 1.0f;
    }
    mBatch->Add(quad);
}

}  // namespace Orvix
