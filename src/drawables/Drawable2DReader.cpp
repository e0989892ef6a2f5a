/*
 * Turns one material dictionary into a configured drawable. ReadDrawable2D picks the class from
 * the type text and lets the helpers read the class's own keys while the concrete type is still
 * known. It then goes on through the base pointer with placement, image path and show mode, which
 * all classes share. Helpers apply a setting when its key is present, so an absent key leaves the
 * default. The image path is just stored here; the texture is loaded later by Prepare.
 */
#include "drawables/Drawable2DReader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/OVPugiPlist.h"
#include "config/ValueListParser.h"
#include "drawables/AnimatedDrawable2D.h"
#include "drawables/FaceAnimatedDrawable.h"
#include "drawables/Label.h"
#include "drawables/MotionDrawable.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// The material file the dictionary came from: the path helper's configuration path,
// else what the document loaded.
const char* SourceOf(const OVPugiDict& dict) {
    // Serves the log messages, so a dictionary without an owner gets a placeholder text instead of
    // failing.
    const OVPugiPlist* owner = dict.GetOwner();
    if (!owner) return "(no file)";
    const std::string& config = owner->GetPathHelper().GetConfigPath();
    return config.empty() ? owner->GetSource().c_str() : config.c_str();
}

// Up to count numbers "%f,%f,..." into values, all zeroed first (missing numbers are 0).
void ReadFloats(const OVPugiAny& value, float* values, int count) {
    // Zeroing first means a short text replaces the whole value: "0.5" read into two numbers gives
    // 0.5 and 0, whatever was there before.
    for (int i = 0; i < count; ++i) values[i] = 0.0f;
    ScanFloats(value.GetValue(), values, count);
}

// Up to count integers "%d,%d,..." (saturating), all zeroed first.
void ReadInts(const OVPugiAny& value, int32_t* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = 0;
    const char* p = value.GetValue();
    if (!p) return;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // The comma must follow the number directly, while strtoll itself skips blanks after
            // it: "1, 0" gives 1 and 0, but "1 ,5" stops after the 1 and leaves the second number
            // 0.
            if (*p != ',') return;
            ++p;
        }
        char* end = nullptr;
        errno = 0;
        const long long number = std::strtoll(p, &end, 10);
        // No digits were read, so this number and the ones after it keep the 0 set above: "2,abc"
        // gives 2 and 0.
        if (end == p) return;
        // Clamped rather than cut to 32 bits: 5000000000 becomes 2147483647. A text beyond the
        // long long range ends up at the same limits, because strtoll saturates too.
        values[i] = number > INT32_MAX ? INT32_MAX : (number < INT32_MIN ? INT32_MIN : int32_t(number));
        p = end;
    }
}

void ReadLabelKeys(const OVPugiDict& dict, Label* label) {
    if (dict.HasKey("TextRegion")) {
        // Starts from the label's current region instead of zeros, so numbers missing from the
        // text keep their defaults, unlike the values read by ReadFloats.
        std::array<float, 4> region = label->TextRegion();
        ScanFloats(dict.Get("TextRegion").GetValue(), region.data(), 4);
        label->SetTextRegion(region);
    }
    if (dict.HasKey("Text")) label->SetText(dict.Get("Text").GetValue());
    if (dict.HasKey("TextShowMode")) {
        // The cast keeps the low 16 bits, so -1 would be stored as 65535.
        label->SetTextShowMode(static_cast<uint16_t>(dict.Get("TextShowMode").ToInt()));
    }
}

void ReadVideoKeys(const OVPugiDict& dict, AnimatedDrawable2D* drawable) {
    if (dict.HasKey("VideoFPS")) {
        const int fps = dict.Get("VideoFPS").ToInt();
        // Guards the division and keeps the interval positive; 25 frames per second gives 0.04 s.
        if (fps > 0) {
            drawable->SetFrameInterval(1.0f / float(fps));
        } else {
            OV_LOGE("ReadDrawable2D(): %s: \"VideoFPS\" %d is not above 0; the frame period stays %f s",
                    SourceOf(dict), fps, static_cast<double>(drawable->FrameInterval()));
        }
    }
    if (dict.HasKey("VideoType")) drawable->SetVideoType(dict.Get("VideoType").ToInt());
    if (dict.HasKey("VideoInfo")) drawable->SetVideoParams(dict.Get("VideoInfo").ToIntVector());
}

void ReadFaceKeys(const OVPugiDict& dict, FaceAnimatedDrawable* drawable) {
    if (dict.HasKey("MaskPath")) drawable->SetMaskPath(dict.Get("MaskPath").ToPath());
    if (dict.HasKey("FacePointPath")) drawable->SetFacePointPath(dict.Get("FacePointPath").ToPath());
    if (dict.HasKey("MeshAlphaBlend")) drawable->SetMeshAlpha(dict.Get("MeshAlphaBlend").ToFloat());
}

// Appends every "time,x,y,z" text of the array under key; false for a value that is
// not an array.
template <typename Add>
void ReadKeyFrames(const OVPugiDict& dict, const char* key, Add add) {
    // An absent list is normal and passes silently, while a present key of another kind is logged
    // below.
    if (!dict.HasKey(key)) return;
    const OVPugiArray* frames = dict.Get(key).ToArray();
    if (!frames) {
        OV_LOGE("ReadDrawable2D(): %s: \"%s\" is not an array of key frames; ignored", SourceOf(dict), key);
        return;
    }
    for (int i = 0; i < frames->Count(); ++i) {
        const OVPugiDict* item = frames->At(i);
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // An entry that is null still adds a key of four zeros, so the number of keys matches the
        // array. A short text such as "0.5,10,20" gives time 0.5, x 10, y 20 and z 0.
        if (item) ScanFloats(item->GetValue(), values, 4);
        add(MotionKey{values[0], values[1], values[2], values[3]});
    }
}

void ReadMotionKeys(const OVPugiDict& dict, MotionDrawable* drawable) {
    // A reference into the drawable, so the setters below change its motion in place.
    Motion& motion = drawable->GetMotion();
    if (dict.HasKey("MotionType")) motion.SetType(dict.Get("MotionType").ToInt());
    float speed[3];
    if (dict.HasKey("TranslationSpeed")) {
        ReadFloats(dict.Get("TranslationSpeed"), speed, 3);
        // Signs are dropped, so the text gives speeds and not directions: "3,-4" is stored as 3,
        // 4, 0.
        motion.SetTranslationSpeed(nuvik::Vector3(std::fabs(speed[0]), std::fabs(speed[1]), std::fabs(speed[2])));
    }
    if (dict.HasKey("ScaleSpeed")) {
        ReadFloats(dict.Get("ScaleSpeed"), speed, 3);
        motion.SetScaleSpeed(nuvik::Vector3(std::fabs(speed[0]), std::fabs(speed[1]), std::fabs(speed[2])));
    }
    // Keys are added in the order of the array; no sorting by time happens here.
    ReadKeyFrames(dict, "TranslationKeyFrames", [&motion](const MotionKey& k) { motion.AddTranslationKey(k); });
    ReadKeyFrames(dict, "ScaleKeyFrames", [&motion](const MotionKey& k) { motion.AddScaleKey(k); });
    if (dict.HasKey("LoopCount")) motion.SetLoopCount(dict.Get("LoopCount").ToInt());
}

// The placement keys with the given suffix ("" portrait, "L" landscape) over placement.
void ReadPlacement(const OVPugiDict& dict, const std::string& suffix, DrawablePlacement* placement) {
    // Both lambdas add the suffix to the key, so one list of names serves both views: "Size" with
    // suffix "L" looks up "SizeL".
    auto has = [&](const char* key) { return dict.HasKey(std::string(key) + suffix); };
    auto get = [&](const char* key) { return dict.Get(std::string(key) + suffix); };
    if (has("AnchorPoint")) ReadFloats(get("AnchorPoint"), placement->anchor, 2);
    if (has("Position")) ReadFloats(get("Position"), placement->position, 2);
    // A key that is present replaces both numbers. A landscape "SizeL" of "0.5" therefore gives
    // 0.5 and 0, and does not keep the portrait height.
    if (has("Size")) ReadFloats(get("Size"), placement->size, 2);
    if (has("SizeUnit")) ReadInts(get("SizeUnit"), placement->sizeUnit, 2);
    if (has("PositionUnit")) placement->positionUnit = get("PositionUnit").ToInt();
    if (has("Degree")) placement->degree = get("Degree").ToFloat();
}

}  // namespace

// The returned drawable belongs to the caller. It still needs SetViewport and Prepare before it
// can draw.
std::unique_ptr<Drawable2D> ReadDrawable2D(const OVPugiDict& dict) {
    if (!dict.HasKey("Type")) {
        OV_LOGE("Drawable2D must has a type key (%s)", SourceOf(dict));
        return nullptr;
    }
    const std::string type = dict.Get("Type").GetValue();
    std::unique_ptr<Drawable2D> drawable;
    if (type == "Drawable2D") {
        drawable.reset(new Drawable2D());
    } else if (type == "Label") {
        auto label = std::make_unique<Label>();
        ReadLabelKeys(dict, label.get());
        drawable = std::move(label);
    } else if (type == "AnimatedDrawable2D") {
        auto animated = std::make_unique<AnimatedDrawable2D>();
        ReadVideoKeys(dict, animated.get());
        drawable = std::move(animated);
    } else if (type == "FaceAnimatedDrawable") {
        auto face = std::make_unique<FaceAnimatedDrawable>(kDrawableFaceAnimated);
        // The face sequence takes the same video keys as the plain sequence, followed by its own.
        ReadVideoKeys(dict, face.get());
        ReadFaceKeys(dict, face.get());
        drawable = std::move(face);
    } else if (type == "FaceDrawable") {
        // Same class as the face sequence, told apart by the kind. The video keys are not read for
        // it, because a still image has no frames to step through.
        auto face = std::make_unique<FaceAnimatedDrawable>(kDrawableFaceImage);
        ReadFaceKeys(dict, face.get());
        drawable = std::move(face);
    } else if (type == "MotionDrawable") {
        auto motion = std::make_unique<MotionDrawable>();
        ReadMotionKeys(dict, motion.get());
        drawable = std::move(motion);
    } else {
        OV_LOGE("invalid drawable2d type \"%s\" (%s)", type.c_str(), SourceOf(dict));
        // An unknown type ends here, before any setter below could use the null pointer.
        return nullptr;
    }

    DrawablePlacement portrait;
    ReadPlacement(dict, "", &portrait);
    // The copy must be made after the portrait keys are read and before the landscape ones. With
    // "Size" "0.5,0.5" and "DegreeL" "90", landscape keeps the size 0.5 x 0.5 and turns by 90
    // degrees.
    DrawablePlacement landscape = portrait;
    ReadPlacement(dict, "L", &landscape);
    // Both blocks are set even when the dictionary has no placement keys, so PlacementsSet() is
    // true for a drawable made here.
    drawable->SetPlacement(Drawable2D::kPortrait, portrait);
    drawable->SetPlacement(Drawable2D::kLandscape, landscape);
    if (dict.HasKey("Background")) drawable->SetImagePath(dict.Get("Background").ToPath());
    if (dict.HasKey("ShowMode")) drawable->SetShowMode(static_cast<uint16_t>(dict.Get("ShowMode").ToInt()));
    return drawable;
}

}  // namespace Orvix
