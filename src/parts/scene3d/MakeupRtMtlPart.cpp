/*
 * Fills a texture with the patch of the live frame around the chosen face points, then lets the
 * base class draw the model that shows it. ReadConfig only stores settings; Prepare turns them
 * into the programs, the material texture and the quads, so it has to run after ReadConfig and
 * before the first useful Render. Render runs the material passes ahead of the base draw, because
 * the mesh samples the texture they write. The material texture is handed to the renderer, while
 * the work texture stays with this class and is created on first use.
 */
#include "parts/scene3d/MakeupRtMtlPart.h"

#include <cstdio>

#include "config/OVPugiDict.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "face/Face.h"
#include "face/InterFacePoint.h"
#include "nuvik/PoseSolver.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"

namespace Orvix {

namespace {

// Column-major and row-major order agree for the identity, so it can be uploaded as it stands; the
// quads are already in clip space.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The frame buffer stays bound whether or not the check succeeds, so the draw that follows goes to
// the given texture and callers only log a failure.
bool AttachTo(GLuint framebuffer, GLuint texture) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

MakeupRtMtlPart::MakeupRtMtlPart() { mTypeCode = kPartTypeRtMtl; }

// The texture names, work size and programs are left out on purpose: two parts holding the same
// work texture name would both delete it, and the program pointers cannot be copied. The base copy
// likewise starts without a renderer, so the copy draws no material until its own Prepare.
MakeupRtMtlPart::MakeupRtMtlPart(const MakeupRtMtlPart& other)
    : Makeup3DPart(other),
      mRefPoints(other.mRefPoints),
      mRefRatio(other.mRefRatio),
      mQuadPositions(other.mQuadPositions),
      mMapped(other.mMapped),
      mMaterialQuad(other.mMaterialQuad),
      mQuadTexCoords(other.mQuadTexCoords),
      mFacialFeature(other.mFacialFeature),
      mTargetMesh(other.mTargetMesh) {}

MakeupRtMtlPart::~MakeupRtMtlPart() {
    mMaterialTexture = 0;  // the renderer's texture object owns it
    DeleteWorkTexture();
}

// Clearing the name and size together makes the next material pass see a mismatch and create a new
// texture.
void MakeupRtMtlPart::DeleteWorkTexture() {
    if (mWorkTexture != 0) glDeleteTextures(1, &mWorkTexture);
    mWorkTexture = 0;
    mWorkWidth = mWorkHeight = 0;
}

bool MakeupRtMtlPart::ReadConfig(const OVPugiDict& dict) {
    Makeup3DPart::ReadConfig(dict);
    auto it = dict.Find("RefPoints");
    if (it != dict.End()) {
        float v[4] = {0, 0, 0, 0};
        const char* text = it->second.GetString();
        // Reading stops at the first item that does not parse and the rest stay 0, so "0.2,0.3"
        // gives (0.2, 0.3, 0, 0). The separators must be commas.
        if (text) std::sscanf(text, "%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3]);
        mRefPoints = {v[0], v[1], v[2], v[3]};
    }
    it = dict.Find("RefRatio");
    if (it != dict.End()) {
        const float ratio = it->second.ToFloat();
        // A refused ratio leaves the earlier value in place. The negated test also catches NaN,
        // and the upper bound keeps the material at most 8192 texels wide, so a ratio of 17 (8160)
        // passes and 18 (8640) does not.
        if (ratio == 0.0f) OV_LOGE("ratio must not be zero");
        else if (!(ratio > 0.0f) || ratio * kMaterialHeight > 8192.0f)
            OV_LOGE("MakeupRtMtlPart::ReadConfig(): RefRatio %g gives no usable material size; kept %g", ratio, mRefRatio);
        else mRefRatio = ratio;
    }
    it = dict.Find("FacialFeature");
    // Keeps the low 32 bits of the number, so 4294967297 is read as 1.
    if (it != dict.End()) mFacialFeature = static_cast<int32_t>(static_cast<uint32_t>(it->second.ToInt64()));
    it = dict.Find("TargetMeshIndex");
    if (it != dict.End()) {
        const int index = it->second.ToInt();
        if (index < 0 || index >= MGLSkinnedMesh::kMeshTextureSlots) {
            OV_LOGE("MakeupRtMtlPart::ReadConfig(): TargetMeshIndex %d outside 0..%d: no mesh shows the material",
                    index, MGLSkinnedMesh::kMeshTextureSlots - 1);
            // With -1 Prepare creates no material texture, which in turn makes RunMaterialPasses
            // return at once; the model itself is still drawn.
            mTargetMesh = -1;
        } else {
            mTargetMesh = index;
        }
    }
    return true;
}

void MakeupRtMtlPart::Prepare() {
    Makeup3DPart::Prepare();  // a new renderer: the previous material texture went with the old one
    mMaterialTexture = 0;
    mFirst = std::make_unique<CGLProgram>(-1, "Shaders/OVFilter_BaseTexture.vs", "Shaders/denoise1.fs", "");
    mSecond = std::make_unique<CGLProgram>(-1, "Shaders/OVFilter_BaseTexture.vs", "Shaders/denoise2.fs", "");
    if (mTargetMesh >= 0 && Renderer()) {
        const int w = MaterialWidth();
        // The size is fixed here from the ratio, and pass 2 computes its viewport from the same
        // ratio, so the ratio must not change between Prepare and Render.
        mMaterialTexture = CreateTexture(w, kMaterialHeight);
        Renderer()->SetMeshTexture(mTargetMesh, mMaterialTexture, w, kMaterialHeight);
    }
    const float r = mRefRatio;
    // All the quads list their corners as top left, bottom left, top right, bottom right, the
    // order the triangle strip needs; changing one means changing the others.
    mQuadPositions = {nuvik::Vector2(-1, 1), nuvik::Vector2(-1, -1), nuvik::Vector2(1, 1), nuvik::Vector2(1, -1)};
    // The half height 1/r gives the quad the shape of the material texture: with r = 1.5 it is 2
    // by 1.333 and the texture 720 by 480, so the region is not stretched.
    mMaterialQuad = {nuvik::Vector2(-1, 1 / r), nuvik::Vector2(-1, -1 / r), nuvik::Vector2(1, 1 / r),
                     nuvik::Vector2(1, -1 / r)};
    mQuadTexCoords = {nuvik::Vector2(0, 1), nuvik::Vector2(0, 0), nuvik::Vector2(1, 1), nuvik::Vector2(1, 0)};
    mMapped = {};
}

// Render has already checked both pointers for null. Each early return leaves the material texture
// with its previous content.
void MakeupRtMtlPart::RunMaterialPasses(SuitRenderTarget* target, SuitFace* face) {
    if (mMaterialTexture == 0 || !mFirst || !mSecond || mFirst->Program() == 0 || mSecond->Program() == 0) return;
    // Dense points are reached only through a FaceRecordAdapter; for another kind of face the cast
    // gives null and the passes are skipped.
    auto* adapter = dynamic_cast<FaceRecordAdapter*>(face);
    Face* record = adapter ? adapter->Record() : nullptr;
    const CInterFacePoint* dense = record ? record->DenseFace() : nullptr;
    const FacePoint* points = dense ? dense->GetFacePoints(record->Index()) : nullptr;
    const int W = face->FrameWidth(), H = face->FrameHeight();
    if (points == nullptr || W <= 0 || H <= 0) return;
    // The work texture is kept from frame to frame and replaced only when the frame size changes.
    if (mWorkTexture == 0 || mWorkWidth != W || mWorkHeight != H) {
        DeleteWorkTexture();
        mWorkTexture = CreateTexture(W, H);
        mWorkWidth = W;
        mWorkHeight = H;
    }
    int a = 0, b = 5;
    if (mFacialFeature == 1) a = 10, b = 15;
    else if (mFacialFeature == 2) a = 50, b = 58;
    const nuvik::Vector2 source[2] = {nuvik::Vector2(mRefPoints[0], mRefPoints[1]),
                                      nuvik::Vector2(mRefPoints[2], mRefPoints[3])};
    const nuvik::Vector2 anchors[2] = {points[a], points[b]};
    nuvik::PosEstimator estimator;
    estimator.Run(2, source, anchors);  // coincident reference points keep the identity
    // Takes the quad from material space to frame pixels. With reference points (-1,0) and (1,0)
    // on anchors (300,400) and (500,400), the scale is 100 and the centre (400,400), so corner
    // (-1,1) lands on (300,500); in a 1000 by 1000 frame the division below makes that (0.3, 0.5).
    estimator.GetPoints(4, mMaterialQuad.data(), mMapped.data());
    for (nuvik::Vector2& p : mMapped) {
        p.x /= float(W);
        p.y /= float(H);
    }
    // Both passes read the front texture and write to other textures through the target's frame
    // buffer, so no texture is read while it is being drawn to.
    const GLuint frame = target->FrontTexture();
    const GLuint fbo = target->FrameBuffer();

    // Pass 1: the frame smoothed into the work texture.
    if (!AttachTo(fbo, mWorkTexture)) OV_LOGE("MakeupRtMtlPart : bind fbo fail");
    glViewport(0, 0, W, H);
    // The passes must replace the old texels, not mix with them.
    glDisable(GL_BLEND);
    glUseProgram(mFirst->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame);
    mFirst->SetUniform2f("texSize", 1.0f / float(W), 1.0f / float(H));
    mFirst->SetUniform1i("materialMap", 0);
    mFirst->SetUniformMatrix4fv("mvpMatrix", kIdentity);
    mFirst->SetVertexAttribPointer("vPosition", 2, GL_FLOAT, false, 0, mQuadPositions.data());
    mFirst->SetVertexAttribPointer("vUV", 2, GL_FLOAT, false, 0, mQuadTexCoords.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    mFirst->DisableVertexAttribArray("vPosition");
    mFirst->DisableVertexAttribArray("vUV");

    // Pass 2: the mapped region into the material texture.
    if (!AttachTo(fbo, mMaterialTexture)) OV_LOGE("MakeupRtMtlPart : bind fbo fail");
    // The material texture has its own size, so the viewport of pass 1 would not fit.
    glViewport(0, 0, MaterialWidth(), kMaterialHeight);
    glUseProgram(mSecond->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mWorkTexture);
    // Still one texel of the frame, since both input textures have the frame's size, not the
    // material's.
    mSecond->SetUniform2f("texSize", 1.0f / float(W), 1.0f / float(H));
    mSecond->SetUniform1i("materialMap", 0);
    mSecond->SetUniform1i("midWare", 1);
    mSecond->SetUniformMatrix4fv("mvpMatrix", kIdentity);
    mSecond->SetVertexAttribPointer("vPosition", 2, GL_FLOAT, false, 0, mQuadPositions.data());
    // These coordinates do the cropping: the full output quad samples only the mapped region,
    // turned and scaled with the face.
    mSecond->SetVertexAttribPointer("vUV", 2, GL_FLOAT, false, 0, mMapped.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    mSecond->DisableVertexAttribArray("vPosition");
    mSecond->DisableVertexAttribArray("vUV");
    // Unit 1 is still active here, so this releases the work texture before unit 0 becomes the
    // active unit again.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    // The target's frame buffer gets its own texture back before anyone else draws.
    AttachTo(fbo, target->BackTexture());
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
}

void MakeupRtMtlPart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (target == nullptr || face == nullptr) return;
    // The material texture is shared by all faces, so it has to be refilled for this face right
    // before its model is drawn.
    RunMaterialPasses(target, face);
    Makeup3DPart::Render(target, face);
}

}  // namespace Orvix
