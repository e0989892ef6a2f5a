#pragma once
// MakeupStaticPart: one material image per face, per hand or on the screen.
//
// Inputs:  the suit's render target (front texture = picture so far), the face or the
//          placeholder face, the global state's render rectangle and hand records.
// Output:  the main pass draws into the target's back texture through the part's
//          geometry; the suit then lays that region onto the front texture.
// Placement ("LocateMethod", see StaticPartGeometry.h):
//   0, 2-10, 12-14, 26  face region mesh of the dense face (rectangle in reference units;
//                       needs a face record, FaceRecordAdapter, with its dense face)
//   1                   material rectangle scaled and centred on the screen
//   11                  the whole render rectangle
//   15, 27 / 16 / 25    screen quad fitted inside / covering / filling the render rectangle
//   17-24               rectangle sized from the screen, anchored to an edge or corner
//   28                  quad on the first tracked hand (reference square 500..1000)
// Keys (after the base part's): "FilterType" int (-1; 103 = comic pass), "Path", "AddPath",
//   "AdditionalTexture" paths, "ORGBA" "opacity%, r, g, b, a" (0..100, 0..255; missing
//   entries 1), "Rectangle" "x, y, w, h", "LocateMethod", "MUType", "Operation" ints,
//   "AlignIndexList", "AlignCenterList" ushort lists, "SupportOpenMouth", "NeedMask"
//   bools, "Brightness" (percent), "ResolutionShow" "16:9, 4:3, 1:1, other" flags,
//   "MakeUpAlphaRange" "%d, %d", "MakeUpHairAlpha" "%d, %d, %d".
// Example:
//   <dict><key>Type</key><string>Static</string><key>Path</key><string>sticker.png</string>
//   <key>LocateMethod</key><string>0</string><key>FilterType</key><string>0</string>
//   <key>Rectangle</key><string>250, 300, 500, 400</string></dict>
// Render paths by MUType/Operation: 1/6 lip mask, 3/16 and 3/17 pupil on an eye, 3/18
// and 3/19 masked overlay, anything else the plain mesh draw. GL thread only.
#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/MakeupPart.h"

namespace Orvix {

class SVFilterBase;

// Limits of the vertex copies of the overlay draws.
constexpr int kOverlayMaxVertices = 100;
constexpr int kLipMaskMaxVertices = 310;
constexpr int kLipPolygonMaxPoints = 300;

// Largest magnitude of a "Rectangle" value (reference units or pixels) the parts accept.
constexpr float kMaxRectMagnitude = 100000.0f;
// All four values finite and within kMaxRectMagnitude.
bool IsUsableRect(const float rect[4]);

// Integer box of a set of positions: (x0, y0) and size.
struct OverlayBox {
    int x0 = 0;
    int y0 = 0;
    int width = 0;
    int height = 0;
};

// Checks the vertex count of an overlay draw (at least minVertices, at most maxVertices)
// and computes the whole-pixel bounding box (size = max - min + 1). False, logged with
// the caller's name, for a count out of range, missing positions or an empty box.
bool ComputeOverlayBox(const char* caller, const float* positions, int vertexCount,
                       int minVertices, int maxVertices, OverlayBox* box);

// The mipmap rule of the hosts that keep static parts to draw them (the live view's
// material lists, the still-image renderer's position records): a static part (type code
// 0) with "MUType" 2 and "Operation" 0 or 1 gets its mipmap flag set; with "MUType" 3 the
// flag is set, or cleared for operations 4 to 7; anything else is left as it is. Applied
// before the material textures load (before Prepare, or before Clone, which prepares the
// copy). True when the part is a static part.
bool ApplyMipmapRule(MakeupPart& part);

class MakeupStaticPart : public MakeupPart {
public:
    MakeupStaticPart();
    ~MakeupStaticPart() override;

    // The main pass of a blend kind and need-mask flag: kind 103 the comic pass, any other
    // the Photoshop blender (not yet initialised).
    static std::unique_ptr<SVFilterBase> MakeMainPass(int filterType, bool needMask);

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override;
    bool NeedsHandTracking() const override;
    void Prepare() override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    bool IsVisible() const override;

    virtual void LoadMaterialTexture(const std::string& path);
    virtual void LoadAdditionalTexture(const std::string& path);
    // The "AdditionalTexture" image (replaces the one held; nothing for an empty path);
    // without mipmaps unless asked.
    void LoadAdditionalMapTexture(const std::string& path, bool mipmap = false);

    // Places the geometry by locate method (nothing for values outside the table).
    void BuildGeometry(SuitFace* face);
    void BuildFaceMeshGeometry(SuitFace* face, int regionType);
    void BuildRectGeometry(SuitFace* face);
    void BuildHandGeometry(SuitFace* face, int regionType);
    void BuildScreenQuad(SuitFace* face);
    // Frame pixels into material coordinates for locate methods 15, 25 and 27; false and
    // logged for the others (the point is left as it is).
    bool convertToMaterialSpace(float* x, float* y, SuitFace* face) const;

    // Builds the lip mask into mask (bw x bh): the lip polygon filled, the open mouth cut
    // out, blurred. lipPoints: 30 dense lip points, landmarks: 77 points, both in mask
    // coordinates. False, logged "mouth mask null", without a buffer.
    static bool BuildLipMask(uint8_t* mask, int bw, int bh, const float* lipPoints,
                             bool mouthOpen, const float* landmarks);

    int32_t FilterType() const { return mFilterType; }
    const std::string& MaterialPath() const { return mMaterialPath; }
    const std::string& AdditionalPath() const { return mAdditionalPath; }
    const std::string& AdditionalMapPath() const { return mAdditionalMapPath; }
    int32_t LocateMethod() const { return mLocateMethod; }
    void SetLocateMethod(int32_t method) { mLocateMethod = method; }
    const float* Rectangle() const { return mRect; }
    void SetRectangle(float x, float y, float w, float h);
    int32_t MUType() const { return mMUType; }
    int32_t Operation() const { return mOperation; }
    const std::vector<uint16_t>& AlignIndexList() const { return mAlignIndices; }
    const std::vector<uint16_t>& AlignCenterList() const { return mAlignCentres; }
    const float* Colour() const { return mColour; }
    // The "ORGBA" colour (r, g, b, a in 0..1) and the opacity, as a colour variant or a
    // strength of the material sets them after reading.
    void SetColour(const float colour[4]) {
        for (int i = 0; i < 4; ++i) mColour[i] = colour[i];
    }
    float Opacity() const { return mOpacity; }
    void SetOpacity(float opacity) { mOpacity = opacity; }
    bool SupportOpenMouth() const { return mSupportOpenMouth; }
    bool NeedMask() const { return mNeedMask; }
    // Hosts that draw a material through a mask or want mip-mapped material textures (the
    // still-image renderer) set these before Prepare.
    void SetNeedMask(bool on) { mNeedMask = on; }
    bool Mipmap() const { return mMipmap; }
    void SetMipmap(bool on) { mMipmap = on; }
    bool IsPrepared() const { return mPrepared; }
    float Brightness() const { return mBrightness; }
    uint32_t ResolutionMask() const { return mResolutionMask; }
    const int32_t* AlphaRange() const { return mAlphaRange; }
    const int32_t* HairAlpha() const { return mHairAlpha; }
    GLuint MaterialTexture() const { return mMaterialTexture; }
    GLuint AdditionalTexture() const { return mAdditionalTexture; }
    GLuint AdditionalMapTexture() const { return mAdditionalMapTexture; }
    SVFilterBase* MainPass() const { return mMainPass; }
    int32_t MaterialWidth() const { return mMaterialWidth; }
    int32_t MaterialHeight() const { return mMaterialHeight; }

protected:
    MakeupStaticPart(const MakeupStaticPart&) = default;
    MakeupStaticPart& operator=(const MakeupStaticPart&) = default;

    // Deletes and remakes the main and second passes (shared by the derived kinds).
    void RemakePasses();
    // Deletes the passes and the three textures (the destructor's work).
    void ReleaseRuntime();
    // Binds the main pass to the target, colour, opacity and (optionally) brightness.
    bool BindMainPass(SuitRenderTarget* target, bool setBrightness);
    // The quad through the main pass; a target is given only by a part that may overwrite
    // the whole back (mOverwritesBack).
    void DrawMesh(SuitRenderTarget* target = nullptr);
    void RenderPupil(SuitRenderTarget* target, SuitFace* face, int eye);
    void RenderMaskedOverlay(SuitRenderTarget* target);
    void RenderLipMask(SuitRenderTarget* target, SuitFace* face);
    // The quad record pointed at the face's buffers, normalised positions written, counts
    // set; vertexCount 0 empties the geometry.
    void FinishGeometry(SuitFace* face, int vertexCount, int indexCount);
    void EmptyGeometry(SuitFace* face);

    int32_t mFilterType = -1;
    std::string mMaterialPath;
    std::string mAdditionalPath;
    std::string mAdditionalMapPath;
    int32_t mLocateMethod = 0;
    float mRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mMUType = 0;
    int32_t mOperation = 0;
    std::vector<uint16_t> mAlignIndices;
    std::vector<uint16_t> mAlignCentres;
    float mColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mOpacity = 1.0f;
    // Owned (raw so that the member-wise copy of Clone works; ClearRuntimeHandles forgets
    // the copies before anything can delete them twice).
    SVFilterBase* mMainPass = nullptr;
    SVFilterBase* mSecondPass = nullptr;
    GLuint mMaterialTexture = 0;
    int32_t mMaterialWidth = 0;
    int32_t mMaterialHeight = 0;
    GLuint mAdditionalTexture = 0;
    GLuint mAdditionalMapTexture = 0;
    bool mSupportOpenMouth = false;
    bool mNeedMask = false;
    bool mPrepared = false;
    bool mMipmap = false;
    float mBrightness = 0.0f;
    uint32_t mResolutionMask = 65535;
    int32_t mAlphaRange[2] = {0, 100};
    int32_t mHairAlpha[3] = {0, 0, 0};
};

}  // namespace Orvix
