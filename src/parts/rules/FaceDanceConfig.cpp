/*
 * Fills FaceDanceSettings from a part's dictionary in one pass over its keys.
 * ReadFaceDanceSettings dispatches on the key name and leaves nested dictionaries to the small
 * readers above it, which in turn go through ReadFloats for fixed-length float lists. Each reader
 * overwrites only the fields whose keys it meets, so defaults must be in the settings before the
 * call. Unknown keys are passed over silently.
 */
#include "parts/rules/FaceDanceConfig.h"

#include <string_view>

#include "config/OVPugiAny.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// Element 0 of an array of dictionaries, or null.
const OVPugiDict* FirstDict(const OVPugiAny& value) {
    const OVPugiArray* array = value.ToArray();
    if (!array || array->Count() < 1) return nullptr;
    const OVPugiDict* dict = array->At(0);
    // An empty dictionary is treated like a missing one, so callers need only the null test.
    return dict && dict->Count() > 0 ? dict : nullptr;
}

// All or nothing: out is written only when enough values are present, which is why callers may
// pass a live field directly. Surplus values are ignored, so four values for a three-float key use
// the first three.
bool ReadFloats(std::string_view key, const OVPugiAny& value, float* out, size_t count) {
    const std::vector<float> values = value.ToFloatVector();
    if (values.size() < count) {
        // The key is a string_view and need not end in a null character, hence the explicit length
        // in the format.
        OV_LOGE("MakeupFaceDancePart::ReadConfig(): \"%.*s\": %d values, %d needed",
                static_cast<int>(key.size()), key.data(), static_cast<int>(values.size()),
                static_cast<int>(count));
        return false;
    }
    for (size_t i = 0; i < count; ++i) out[i] = values[i];
    return true;
}

void ReadFraction(const OVPugiDict& d, FractionConfig* f) {
    for (auto it = d.Begin(); it != d.End(); ++it) {
        const std::string_view key = it->first;
        if (key == "TexturePath") f->texturePath = it->second.ToPath();
        else if (key == "TextString") f->textString = it->second.GetString() ? it->second.GetString() : "";
        else if (key == "Row") f->rows = it->second.ToInt();
        else if (key == "Column") f->columns = it->second.ToInt();
        else if (key == "Position") ReadFloats(key, it->second, f->position, 3);
        else if (key == "WidthHeight") {
            // Read into a local first because the two sizes go to separate fields. On failure the
            // local stays uninitialised, so it may be copied only after ReadFloats returns true.
            float wh[2];
            if (ReadFloats(key, it->second, wh, 2)) {
                f->glyphWidth = wh[0];
                f->glyphHeight = wh[1];
            }
        }
    }
}

// Absent keys keep what the target already holds. On fresh settings, a "GameConfig" with only
// "Rate" 3 keeps range 1, 10 sprites and velocity -7, while a "CrazyConfig" with only "Rate" keeps
// zeros for the rest.
void ReadSpawn(const OVPugiDict& d, SpriteSpawnConfig* s) {
    for (auto it = d.Begin(); it != d.End(); ++it) {
        const std::string_view key = it->first;
        if (key == "Rate") s->rate = it->second.ToFloat();
        else if (key == "RateRange") s->rateRange = it->second.ToFloat();
        else if (key == "MaxSpriteCount") s->maxSpriteCount = it->second.ToInt();
        else if (key == "Velocity") s->velocity = it->second.ToFloat();
    }
}

// Only the path and the info list come from the dictionary; the record's width and height are left
// untouched.
void ReadVideo(const OVPugiDict& d, FaceDanceVideoParam* v) {
    for (auto it = d.Begin(); it != d.End(); ++it) {
        if (it->first == "Path") v->path = it->second.ToPath();
        else if (it->first == "Info") v->info = it->second.ToIntVector();
    }
}

}  // namespace

// Serves as the initialiser of FaceDanceConfig::game, so these values are in place before any key
// is read.
SpriteSpawnConfig DefaultSpawnConfig() {
    SpriteSpawnConfig s;
    s.rate = 2.0f;
    s.rateRange = 1.0f;
    s.maxSpriteCount = 10;
    s.velocity = -7.0f;
    return s;
}

// The outcome does not depend on the order of different keys, since each one writes its own
// fields. The out pointer must not be null.
void ReadFaceDanceSettings(const OVPugiDict& dict, FaceDanceSettings* out) {
    FaceDanceConfig& c = out->config;
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "SoundEffect") {
            out->soundEffect = value.ToPath();
        } else if (key == "PointsFractionConfig" || key == "BatterFractionConfig") {
            if (const OVPugiDict* d = FirstDict(value))
                ReadFraction(*d, key == "PointsFractionConfig" ? &c.pointsDisplay : &c.comboDisplay);
        } else if (key == "GameConfig" || key == "CrazyConfig") {
            // Both keys share one layout but different homes: the normal settings sit inside the
            // game's config, the crazy ones beside it in the settings.
            if (const OVPugiDict* d = FirstDict(value))
                ReadSpawn(*d, key == "GameConfig" ? &c.game : &out->crazyConfig);
        } else if (key == "GameArea") {
            if (const OVPugiDict* d = FirstDict(value)) {
                // The names compared here are the material's spelling, so "PrefectArea" is what
                // fills perfectArea; respelling the literal would leave that area at its default.
                // The same holds for "SilderPath" and "SpriteWidthHeigth" below.
                for (auto a = d->Begin(); a != d->End(); ++a) {
                    if (a->first == "MissArea") ReadFloats(a->first, a->second, c.missArea, 2);
                    else if (a->first == "GoodArea") ReadFloats(a->first, a->second, c.goodArea, 2);
                    else if (a->first == "GreatArea") ReadFloats(a->first, a->second, c.greatArea, 2);
                    else if (a->first == "PrefectArea") ReadFloats(a->first, a->second, c.perfectArea, 2);
                }
            }
        } else if (key == "FaceActionConfig" || key == "AddPointsConfig") {
            const OVPugiArray* array = value.ToArray();
            // These two keys use the whole array, not just element 0. The null test sits in the
            // loop condition, so a value that is no array gives no rounds, and an element that is
            // no dictionary is skipped without ending the loop.
            for (int i = 0; array && i < array->Count(); ++i) {
                const OVPugiDict* d = array->At(i);
                if (!d) continue;
                const OVPugiAny path = d->Get("Path");
                if (key == "FaceActionConfig") {
                    const OVPugiAny code = d->Get("FaceAction");
                    // An element without "FaceAction" is dropped rather than filed under a
                    // converted absent value. If a code is repeated, the later path replaces the
                    // earlier one.
                    if (code.GetObject()) c.faceActionImages[code.ToInt()] = path.ToPath();
                } else {
                    // Points stay text because the map is keyed by names such as "miss" as well as
                    // by numbers. The GetString test matters: building a std::string key from a
                    // null pointer is undefined behaviour.
                    const OVPugiAny points = d->Get("Points");
                    if (points.GetObject() && points.GetString())
                        c.pointsImages[points.GetString()] = path.ToPath();
                }
            }
        } else if (key == "ReadyDecoderParam" || key == "BackGroundParam" || key == "WarningParam" ||
                   key == "Fulmination" || key == "PerfectBatter" || key == "GreatBatter" ||
                   key == "GoodBatter") {
            const OVPugiDict* d = FirstDict(value);
            // Leaves only this key; the outer loop goes on with the next one.
            if (!d) continue;
            // The last arm has no test of its own, so a name added to the condition above without
            // an arm here would end up in goodFeedback. The first four targets belong to the
            // settings and the three feedback records to the nested config.
            FaceDanceVideoParam* v = key == "ReadyDecoderParam" ? &out->readyParam
                                     : key == "BackGroundParam" ? &out->backgroundParam
                                     : key == "WarningParam"    ? &out->warningParam
                                     : key == "Fulmination"     ? &out->fulminationParam
                                     : key == "PerfectBatter"   ? &c.perfectFeedback
                                     : key == "GreatBatter"     ? &c.greatFeedback
                                                                : &c.goodFeedback;
            ReadVideo(*d, v);
        } else if (key == "CrazyKeepTime") {
            out->crazyKeepTime = value.ToFloat();
        } else if (key == "CrazyPoints") {
            out->crazyPoints = value.ToInt();
        } else if (key == "BatterPosition") {
            // The result can be ignored here: a short list has been logged and the position is
            // unchanged.
            ReadFloats(key, value, c.feedbackPosition, 3);
        } else if (key == "BatterWH") {
            float wh[2];
            if (ReadFloats(key, value, wh, 2)) {
                c.feedbackWidth = wh[0];
                c.feedbackHeight = wh[1];
            }
        } else if (key == "Progress") {
            if (const OVPugiDict* d = FirstDict(value)) {
                // Size and images are independent, so a bad "WidthHeight" does not keep the two
                // paths from being read.
                for (auto p = d->Begin(); p != d->End(); ++p) {
                    if (p->first == "WidthHeight") {
                        float wh[2];
                        if (ReadFloats(p->first, p->second, wh, 2)) {
                            out->progressWidth = wh[0];
                            out->progressHeight = wh[1];
                        }
                    } else if (p->first == "SilderPath") {
                        out->progressSliderPath = p->second.ToPath();
                    } else if (p->first == "FullPath") {
                        out->progressFullPath = p->second.ToPath();
                    }
                }
            }
        } else if (key == "SpriteWidthHeigth") {
            float wh[2];
            if (ReadFloats(key, value, wh, 2)) {
                out->spriteWidth = wh[0];
                out->spriteHeight = wh[1];
            }
        }
    }
}

}  // namespace Orvix
