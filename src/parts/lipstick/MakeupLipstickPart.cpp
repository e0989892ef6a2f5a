/*
 * Colours the lips of a face: settings are parsed, the mouth area is analysed on the CPU, and a
 * filter pass blends the result into the picture. Prepare builds the pass, the gloss texture and
 * the shimmer pictures and has to follow ReadConfig, whose paths it uses. Process takes its pixels
 * from the frame in memory, ProcessMouth from a texture; both hand a box reader to RunPipeline,
 * which uploads masks and factors to the pass. Render draws only while mHasBox says that the last
 * analysis succeeded, and it uses the box stored then.
 */
#include "parts/lipstick/MakeupLipstickPart.h"

#include <GL/glew.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "config/OVPathHelper.h"
#include "config/OVPugiDict.h"
#include "config/ValueListParser.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "face/Face.h"
#include "face/InterFacePoint.h"
#include "filters/FilterResources.h"
#include "filters/SVFilterLipstickTeethWhiten.h"
#include "nuvik/SFDSP.h"
#include "parts/lipstick/LipGlossTexture.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"

namespace Orvix {

namespace {

// RunPipeline reads 30 points from here, entries 50 to 79, so the dense face must hold at least
// 80.
constexpr int kFirstLipPoint = 50;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The whole text (blanks around allowed) as one number.
bool StrictFloat(const std::string& text, float* out) {
    const char* begin = text.c_str();
    while (IsBlank(*begin)) ++begin;
    if (*begin == '\0') return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // reject a good number.
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(v)) return false;
    while (IsBlank(*end)) ++end;
    // The second test catches numbers that fit a double but not a float, such as 1e300. On failure
    // *out is left alone, which lets callers keep their setting.
    if (*end != '\0' || !std::isfinite(static_cast<float>(v))) return false;
    *out = static_cast<float>(v);
    return true;
}

// A number as an integer, its fraction dropped as the C reader does ("80.5" reads 80).
bool StrictInt(const std::string& text, int32_t* out) {
    float v = 0.0f;
    // The bounds are tested before the cast, because converting a float outside the int range is
    // undefined. Going through a float also rounds large integers: 16777217 reads as 16777216.
    if (!StrictFloat(text, &v) || v <= -2147483648.0f || v >= 2147483648.0f) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// The first group of a value list ("a, b, c;" ...), every value a number.
bool StrictFloatList(const std::string& text, std::vector<float>* out) {
    // Without a semicolon, find returns npos and the whole text is the group.
    const std::string group = text.substr(0, text.find(';'));
    out->clear();
    size_t start = 0;
    while (true) {
        const size_t comma = group.find(',', start);
        float v = 0.0f;
        // A blank piece is not a number, so "1,,2" and a trailing comma fail the whole list. The
        // vector may then hold the values read so far, so callers use it only on success.
        if (!StrictFloat(group.substr(start, comma == std::string::npos ? std::string::npos
                                                                         : comma - start),
                         &v))
            return false;
        out->push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !out->empty();
}

// One non-zero coordinate among landmarks 69 to 72 is enough to count them as placed.
bool UpperLipLandmarksPlaced(const float* landmarks) {
    for (int k = 69; k <= 72; ++k)
        if (landmarks[2 * k] != 0.0f || landmarks[2 * k + 1] != 0.0f) return true;
    return false;
}

// Null for a null face and for a SuitFace that is not a FaceRecordAdapter; Process then skips the
// face without logging.
Face* RecordOf(SuitFace* face) {
    auto* adapter = dynamic_cast<FaceRecordAdapter*>(face);
    return adapter ? adapter->Record() : nullptr;
}

// RGBA rows of a rectangle of a texture (rows in texture order).
bool ReadRect(GLuint texture, int x, int y, int w, int h, uint8_t* out) {
    // Needs a current GL context, as it creates a framebuffer for this one read.
    ScopedFramebuffer framebuffer;
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    framebuffer.reset(name);
    return Orvix::ReadTextureRect(name, texture, x, y, w, h, GL_RGBA, out);
}

}  // namespace

MakeupLipstickPart::MakeupLipstickPart() { mTypeCode = kPartTypeLipstick; }

MakeupLipstickPart::~MakeupLipstickPart() = default;

std::unique_ptr<MakeupPart> MakeupLipstickPart::Clone() const {
    std::unique_ptr<MakeupLipstickPart> copy(new MakeupLipstickPart());
    // Only the base state and the settings are taken over. Prepare runs last because it reads the
    // copied shimmer paths, and it gives the copy its own pass, gloss and pictures. The copy has
    // no mouth box until its own Process or ProcessMouth succeeds.
    copy->MakeupPart::operator=(*this);
    copy->mConfig = mConfig;
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupLipstickPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    const OVPathHelper* helper = dict.GetPathHelper();
    const std::string file = helper ? helper->GetConfigPath() : std::string();
    // Logs the file, key and text. The branches that call it leave the field untouched, so one bad
    // value does not spoil the rest of the settings.
    const auto malformed = [&](std::string_view key, const char* text, const char* expected) {
        OV_LOGE("MakeupLipstickPart::ReadConfig(): %s: \"%.*s\" value \"%s\" is not %s; the "
                "default is kept",
                file.c_str(), static_cast<int>(key.size()), key.data(), text, expected);
    };
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        // A value without text becomes an empty string, since building a std::string from a null
        // pointer is undefined.
        const std::string text = value.GetValue() ? value.GetValue() : "";
        if (key == "LipstickMode") {
            int32_t mode = 0;
            if (StrictInt(text, &mode) && mode >= 0 && mode < kLipstickModeCount)
                mConfig.mode = mode;
            else
                malformed(key, text.c_str(), "a mode 0..6");
        } else if (key == "ORGBA") {
            std::vector<float> v;
            if (StrictFloatList(text, &v)) {
                // Opacity in percent, then red, green, blue and alpha in 0..255: "80, 255, 0, 51,
                // 255" gives opacity 0.8 and colour (1, 0, 0.2, 1). Values past the fifth are
                // dropped.
                v.resize(5, 1.0f);
                mConfig.opacity = v[0] * 0.01f;
                for (int i = 0; i < 4; ++i) mConfig.colour[i] = v[static_cast<size_t>(i) + 1] / 255.0f;
            } else {
                malformed(key, text.c_str(), "a list of numbers");
            }
        } else if (key == "TeethWhiten") {
            int32_t flag = 0;
            if (StrictInt(text, &flag)) mConfig.teethWhiten = flag > 0;
            else malformed(key, text.c_str(), "an integer");
        } else if (key == "WhitenDegree") {
            float degree = 0.0f;
            if (StrictFloat(text, &degree)) mConfig.whitenDegree = degree;
            else malformed(key, text.c_str(), "a number");
        } else if (key == "ShimmerMetalPath") {
            // An empty text stays an empty path, which LoadShimmer takes as the request for the
            // built-in picture.
            mConfig.shimmerMetalPath = text.empty() ? std::string() : value.ToPath();
        } else if (key == "ShimmerPeralPath") {
            mConfig.shimmerPearlPath = text.empty() ? std::string() : value.ToPath();
        } else if (key == "GlossAlpha" || key == "LightAlpha") {
            int32_t percent = 0;
            // Read as whole percent, so "80.5" gives 0.8.
            if (StrictInt(text, &percent)) {
                (key == "GlossAlpha" ? mConfig.glossAlpha : mConfig.lightAlpha) =
                    static_cast<float>(percent) / 100.0f;
            } else {
                malformed(key, text.c_str(), "an integer percentage");
            }
        } else if (key == "Path") {
            mConfig.path = value.ToPath();
        } else if (key == "AddPath") {
            mConfig.addPath = value.ToPath();
        } else if (key == "Rectangle") {
            float r[4] = {0, 0, 0, 0};
            // All four numbers must be read and finite, so a partly read rectangle does not
            // replace the old one.
            if (ParseRect(text.c_str(), r) == 4 && std::isfinite(r[0]) && std::isfinite(r[1]) &&
                std::isfinite(r[2]) && std::isfinite(r[3]))
                mConfig.rectangle = nuvik::OvRectF(r[0], r[1], r[2], r[3]);
            else
                malformed(key, text.c_str(), "four numbers");
        } else if (key == "LocateMethod") {
            int32_t method = 0;
            if (StrictInt(text, &method)) mConfig.locateMethod = method;
            else malformed(key, text.c_str(), "an integer");
        } else if (key == "LightColorRGBA") {
            std::vector<float> v;
            if (StrictFloatList(text, &v)) {
                v.resize(4, 1.0f);
                for (int i = 0; i < 4; ++i) mConfig.lightColor[i] = v[static_cast<size_t>(i)] / 255.0f;
            } else {
                malformed(key, text.c_str(), "a list of numbers");
            }
        }
    }
    return true;
}

std::vector<uint8_t> MakeupLipstickPart::LoadShimmer(const std::string& path,
                                                     const char* fallback) const {
    // The built-in picture stands in only for an empty path. A configured picture that cannot be
    // read gives an empty result instead.
    const std::string file = path.empty() ? FilterResources::ResolveResourcePath(fallback) : path;
    int w = 0, h = 0;
    std::unique_ptr<uint8_t[]> rgba = LoadImagePixels(file, &w, &h);
    if (!rgba || w <= 0 || h <= 0) {
        OV_LOGE("MakeupLipstickPart::Prepare(): %s: cannot read the shimmer picture; no shimmer",
                file.c_str());
        return {};
    }
    // Brought to one fixed square RGBA size, because RunPipeline cuts its patch with kShimmerSide
    // as the row length.
    std::vector<uint8_t> out(static_cast<size_t>(kShimmerSide * kShimmerSide * 4));
    if (w == kShimmerSide && h == kShimmerSide) {
        std::memcpy(out.data(), rgba.get(), out.size());
    } else {
        nuvik::SFDSP::BilinearReSample(rgba.get(), w, h, out.data(), kShimmerSide, kShimmerSide, 4);
    }
    return out;
}

void MakeupLipstickPart::Prepare() {
    mPass = std::make_unique<SVFilterLipstickTeethWhiten>();
    mPass->Initialize();
    mGloss = std::make_unique<LipGlossTexture>();
    mGloss->Reset();
    mGloss->SetShape(0.95f, 0.1f);
    // Has to follow Reset, which puts the intensity back to 0.7 and without which the call is
    // ignored.
    mGloss->SetIntensity(1.0f);
    mShimmerMetal = LoadShimmer(mConfig.shimmerMetalPath, "BeautyResource/shimmer_metal.png");
    mShimmerPearl = LoadShimmer(mConfig.shimmerPearlPath, "BeautyResource/shimmer_pearl.png");
    // The new pass has no uploads yet, so a box from an earlier analysis must not let Render draw.
    mHasBox = false;
}

void MakeupLipstickPart::Process(SuitFace* face) {
    // Cleared before the checks, so that each early return leaves Render with nothing to draw
    // instead of the previous face's box.
    mHasBox = false;
    Face* record = RecordOf(face);
    if (!record || record->NoFace()) return;
    CInterFacePoint* dense = record->DenseFace();
    const FacePoint* points = dense ? dense->GetFacePoints(record->Index()) : nullptr;
    const int W = record->ImageWidth(), H = record->ImageHeight();
    const uint8_t* pixels = record->FramePixels();
    // The box is clamped to the image size but read from the frame buffer, so the buffer must be
    // at least as large as the image.
    if (!points || !pixels || record->FrameWidth() < W || record->FrameHeight() < H) {
        // Logged once for this part, as the condition can repeat with each frame.
        if (!mLoggedNoFrame)
            OV_LOGE("MakeupLipstickPart::Process(): face %d has no %s; the lips are not drawn",
                    record->Index(), points ? "frame pixels of its image size" : "dense face");
        mLoggedNoFrame = true;
        return;
    }
    // Rows are as long as the frame buffer, which may be wider than the image. With a 640 pixel
    // wide buffer, the box corner (10, 20) starts at byte 20 x 2560 + 40 = 51240.
    const int stride = record->FrameWidth() * 4;
    mHasBox = RunPipeline(points + kFirstLipPoint, record->Landmarks(), W, H, false,
                          [&](const MouthBox& box, uint8_t* rgba) {
                              for (int y = 0; y < box.height; ++y)
                                  std::memcpy(rgba + static_cast<size_t>(y) * box.width * 4,
                                              pixels + static_cast<size_t>(box.top + y) * stride +
                                                  static_cast<size_t>(box.left) * 4,
                                              static_cast<size_t>(box.width) * 4);
                              return true;
                          });
}

void MakeupLipstickPart::ProcessMouth(SuitRenderTarget* target, Face* face, uint32_t picture) {
    mHasBox = false;
    if (!target || !face || picture == 0) {
        OV_LOGE("MakeupLipstickPart::ProcessMouth(): no target, face or picture");
        return;
    }
    CInterFacePoint* dense = face->DenseFace();
    const FacePoint* points = dense ? dense->GetFacePoints(face->Index()) : nullptr;
    if (!points) {
        OV_LOGE("MakeupLipstickPart::ProcessMouth(): face %d has no dense face", face->Index());
        return;
    }
    // The box is clamped to the target's size and then read from picture, so the picture and the
    // face's points must share the target's pixel coordinates.
    mHasBox = RunPipeline(points + kFirstLipPoint, face->Landmarks(), target->Width(),
                          target->Height(), true, [&](const MouthBox& box, uint8_t* rgba) {
                              return ReadRect(picture, box.left, box.top, box.width, box.height, rgba);
                          });
}

// Analyses one mouth and fills the pass with all that Render needs. readBox must write box.width x
// box.height tightly packed RGBA pixels and return false on failure. A false result means that
// nothing was uploaded and mBox is unchanged; the callers store the result in mHasBox.
template <typename ReadBox>
bool MakeupLipstickPart::RunPipeline(const nuvik::Vector2* lipFrame, const float* landmarks,
                                     int W, int H, bool stillImage, ReadBox readBox) {
    if (!mPass) return false;
    const int mode = mConfig.mode;
    // 1-2. Box and its pixels.
    const MouthBox box = ComputeMouthBox(lipFrame, mode, W, H);
    // Also covers lips that lie wholly outside the frame.
    if (box.Empty()) return false;
    const int w = box.width, h = box.height;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    if (!readBox(box, rgba.data())) {
        OV_LOGE("MakeupLipstickPart: the mouth box (%d, %d, %d, %d) could not be read", box.left,
                box.top, w, h);
        return false;
    }
    // 3. Luma (the live frame is weighted as B, G, R).
    std::vector<uint8_t> luma(static_cast<size_t>(w) * h);
    // The byte order changes the result: the bytes 10, 20, 200 give 72 on the live path, where the
    // last is red, and 37 for a still image. The min guards the cast against rounding just above
    // 255.
    for (size_t i = 0; i < luma.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        const float y = stillImage ? 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]
                                   : 0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0];
        luma[i] = static_cast<uint8_t>(std::min(255.0f, y));
    }
    // 4. At most 160 pixels wide.
    float s = 1.0f;
    int ww = w, wh = h;
    // A 320 x 180 box is analysed at 160 x 90 with s = 0.5. Smaller boxes keep their size. The max
    // keeps one row for very flat boxes: 400 x 2 would otherwise give a height of 0.
    if (w > kLipWorkMaxWidth) {
        s = static_cast<float>(kLipWorkMaxWidth) / static_cast<float>(w);
        wh = std::max(1, static_cast<int>(static_cast<float>(h) * s));
        ww = kLipWorkMaxWidth;
        std::vector<uint8_t> scaled(static_cast<size_t>(ww) * wh);
        nuvik::SFDSP::BilinearReSample(luma.data(), w, h, scaled.data(), ww, wh, 1);
        luma.swap(scaled);
    }
    const size_t size = static_cast<size_t>(ww) * wh;
    // 5. Points in box coordinates.
    const auto toBox = [&](float x, float y) {
        // Shifts to the box corner, then scales: with the box at 100 and s = 0.5, frame x = 140
        // becomes 20.
        return nuvik::Vector2((x - static_cast<float>(box.left)) * s,
                              (y - static_cast<float>(box.top)) * s);
    };
    nuvik::Vector2 lip[kLipPointCount];
    for (int k = 0; k < kLipPointCount; ++k) lip[k] = toBox(lipFrame[k].x, lipFrame[k].y);
    // Trackers that do not place landmarks 69-72 (the upper outer lip between corner and
    // peak) leave them at (0, 0): the outer contour then follows the dense lip points.
    std::vector<nuvik::Vector2> marks;
    // Still images skip the landmarks here and take the outer contour from the dense lip points;
    // landmarks still decide whether the mouth is open.
    if (!stillImage && landmarks && UpperLipLandmarksPlaced(landmarks)) {
        marks.resize(kFaceLandmarkCount);
        for (int k = 0; k < kFaceLandmarkCount; ++k)
            marks[static_cast<size_t>(k)] = toBox(landmarks[2 * k], landmarks[2 * k + 1]);
    }
    // 6-8. Open mouth and masks.
    mMouthOpen = IsLipstickMouthOpen(landmarks);
    std::vector<uint8_t> lipMask(size), glossMask(size), innerMask(size), lowerLipMask(size);
    // All four masks are passed, so the mouth opening is cut out of the lip mask as well.
    BuildMouthMasks(lipMask.data(), glossMask.data(), innerMask.data(), lowerLipMask.data(), ww, wh,
                    lip, mMouthOpen, marks.empty() ? nullptr : marks.data(), mode);
    nuvik::SFDSP::stackBlurOneChannel(lipMask.data(), ww, wh, 2);
    // The blurs above soften the edge outwards too: the colour is taken back inside the
    // lip line.
    KeepInsideLipLine(lipMask.data(), ww, wh, lip, marks.empty() ? nullptr : marks.data());
    // 9. Statistics, tone curve and factors.
    const LipHistogram histogram(luma.data(), lowerLipMask.data(), ww, wh);
    // Depends on the lower-lip mask from above. If no pixel of it exceeds 128, each level is 255
    // and the curve is 255 throughout.
    mTone = ComputeLipTone(histogram, mode, mConfig.colour, stillImage);
    // 10. Gloss image.
    std::vector<uint8_t> glossImage(size, 0);
    if (mode >= 2 && mode <= 4 && mGloss) {
        // Rebuilds the gloss texture with the configured strength before it is fitted to the lower
        // lip. If the table could not be read, Apply writes nothing and the gloss image stays
        // zero.
        mGloss->SetIntensity(mConfig.lightAlpha);
        mGloss->Apply(luma.data(), lowerLipMask.data(), glossImage.data(), ww, wh);
    }
    // 11. Shimmer patch.
    int pw = 0, ph = 0;
    // Measured on the full box, not on the reduced work size. A still image 1280 pixels wide
    // halves the patch. W cannot be 0 here, since a non-empty box needs a positive frame width.
    ShimmerPatchSize(w, h, kShimmerSide, stillImage ? 640.0f / static_cast<float>(W) : 1.0f, &pw,
                     &ph);
    std::vector<uint8_t> patch;
    if ((mode == 4 || mode == 5) && HasShimmer() && pw > 0 && ph > 0) {
        const std::vector<uint8_t>& image = mode == 4 ? mShimmerPearl : mShimmerMetal;
        // Cuts the patch from the middle of the picture. ShimmerPatchSize limits both sides to
        // kShimmerSide, so the copy stays inside it.
        const int x0 = kShimmerSide / 2 - pw / 2, y0 = kShimmerSide / 2 - ph / 2;
        patch.resize(static_cast<size_t>(pw) * ph * 4);
        for (int y = 0; y < ph; ++y)
            std::memcpy(&patch[static_cast<size_t>(y) * pw * 4],
                        &image[(static_cast<size_t>(y0 + y) * kShimmerSide + x0) * 4],
                        static_cast<size_t>(pw) * 4);
    }
    // 12. Light mask.
    std::vector<uint8_t> lightMask = lipMask;
    // Modes 4 and 5 get a wider falloff for the light; the others use the lip mask unchanged.
    if (mode == 4 || mode == 5) nuvik::SFDSP::stackBlurOneChannel(lightMask.data(), ww, wh, 6);
    // 13. Combined masks.
    std::vector<uint8_t> combined(size * 4);
    // Four masks travel in one texture: lip, gloss area, gloss picture and mouth opening. Mode 5
    // has a gloss area but no gloss picture.
    for (size_t i = 0; i < size; ++i) {
        combined[i * 4 + 0] = lipMask[i];
        combined[i * 4 + 1] = (mode >= 2 && mode <= 5) ? glossMask[i] : 0;
        combined[i * 4 + 2] = (mode >= 2 && mode <= 4) ? glossImage[i] : 0;
        combined[i * 4 + 3] = innerMask[i];
    }
    // 14. Blurred luma.
    std::vector<uint8_t> blurred;
    // Only modes 3 and 4 need the blurred luma; in the others the vector stays empty.
    mOpenSmooth = (mode == 3 || mode == 4) ? 1 : 0;
    if (mOpenSmooth) {
        blurred = luma;
        nuvik::SFDSP::BlurOneChannel(blurred.data(), ww, wh, 4);
    }
    // 15-16. Uploads.
    SVFilterLipstickTeethWhiten& pass = *mPass;
    pass.UploadMaterial(mTone.curve, 256, 1, SVFilterLipstickTeethWhiten::kSlotWeight2,
                        GL_LUMINANCE);
    // Given in frame pixels, while the uploaded masks may have the reduced work size.
    pass.SetMouthRect(box.left, box.top, w, h);
    pass.UploadMaterial(combined.data(), ww, wh, SVFilterLipstickTeethWhiten::kSlotCombine,
                        GL_RGBA);
    if (!patch.empty())
        pass.UploadMaterial(patch.data(), pw, ph, SVFilterLipstickTeethWhiten::kSlotGlitter,
                            GL_RGBA);
    pass.UploadMaterial(lightMask.data(), ww, wh, SVFilterLipstickTeethWhiten::kSlotLight,
                        GL_LUMINANCE);
    std::vector<uint8_t> smooth(size * 4);
    for (size_t i = 0; i < size; ++i) {
        // The test also keeps the empty blurred vector from being indexed. The second channel is
        // the plain luma for still images and the tone table's value on the live path.
        smooth[i * 4 + 0] = mOpenSmooth ? blurred[i] : 0;
        smooth[i * 4 + 1] = stillImage ? luma[i] : kLipLiveToneTable[luma[i]];
        smooth[i * 4 + 2] = 255;
        smooth[i * 4 + 3] = 255;
    }
    pass.UploadMaterial(smooth.data(), ww, wh, SVFilterLipstickTeethWhiten::kSlotSmooth, GL_RGBA);
    // 17. Parameters.
    pass.SetFactors(mTone.factorScale, mTone.factorShift, mTone.factorShrink, mTone.factorThreshold);
    pass.SetWhitenDegree(mConfig.whitenDegree);
    pass.SetFlags(mOpenSmooth, 1, mConfig.teethWhiten ? 1 : 0);
    // A configured gloss of 80 percent reaches the pass as 0.6.
    pass.SetGlossAlpha(mConfig.glossAlpha * 0.75f);
    pass.SetLightColorMode(mode == 5 ? 1 : 0);
    pass.SetShimmerColorMode((mode == 4 || mode == 5) ? 1 : 0);
    // lightAlpha serves twice: as the strength of the gloss texture in modes 2 to 4 and here as
    // the metal light in mode 5.
    pass.SetMetalLightAlpha(mode == 5 ? mConfig.lightAlpha : 0.0f);
    if (mode == 4 || mode == 5)
        pass.SetLightColor(mConfig.lightColor[0], mConfig.lightColor[1], mConfig.lightColor[2],
                           mConfig.lightColor[3]);
    else
        pass.SetLightColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Stored after the uploads, so the box belongs to the masks now in the pass.
    mBox = box;
    return true;
}

void MakeupLipstickPart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    if (!IsVisible() || !target || !mPass || !mHasBox) return;
    const int W = target->Width(), H = target->Height();
    if (W <= 0 || H <= 0) return;
    // The pass reads the front texture and writes the back texture. The box is in pixels of the
    // analysed image, so the target needs the same size for it to land on the lips.
    mPass->BindSource(target->FrontTexture(), W, H, 0);
    mPass->SetTargetFrameBuffer(target->FrameBuffer());
    mPass->SetTargetTexture(target->BackTexture());
    // Set at drawing time, so a new colour or opacity shows without another analysis. In mode 5
    // the tone factors also depend on the colour and stay as they were until the next one.
    mPass->SetColor(mConfig.colour[0], mConfig.colour[1], mConfig.colour[2], mConfig.colour[3]);
    mPass->SetOpacity(mConfig.opacity * mConfig.intensity);
    if (mPass->FilterToFBO() == 0) return;
    const float left = static_cast<float>(mBox.left), top = static_cast<float>(mBox.top);
    const float right = left + static_cast<float>(mBox.width);
    const float bottom = top + static_cast<float>(mBox.height);
    const float positions[8] = {left, bottom, right, bottom, left, top, right, top};
    float texcoords[8];
    for (int i = 0; i < 8; i += 2) {
        // Texture coordinates come from the same pixels as the positions, so the quad shows its
        // own part of the picture: x from 100 to 200 in a 400 pixel wide target gives 0.25 to 0.5.
        texcoords[i] = positions[i] / static_cast<float>(W);
        texcoords[i + 1] = positions[i + 1] / static_cast<float>(H);
    }
    // Corners are bottom-left, bottom-right, top-left, top-right. The two triangles share the edge
    // between corners 1 and 2 and turn the same way.
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    target->DrawElements(positions, texcoords, 6, kIndices);
}

}  // namespace Orvix
