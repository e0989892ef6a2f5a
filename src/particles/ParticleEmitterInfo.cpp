/*
 * Converts an emitter record between dictionary texts and typed fields. Reading looks each key up
 * in a table of small reader functions that parse the text straight into the record; once all keys
 * are in, the sprite sheet layout and link ids are clamped. Writing lists the same keys with texts
 * those readers accept, and the plist form wraps that list in escaped elements. The reader table,
 * the writer's list and the equality operator each name every field, so a field added to the
 * struct has to be added to all three.
 */
#include "particles/ParticleEmitterInfo.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "config/NumberText.h"
#include "config/OVPugiDict.h"
#include "config/ValueListParser.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// scanf "%d, %d, ...": an integer, then ',' right after it and any blanks before the next.
int ScanInts(const char* text, int32_t* values, int count) {
    // A null text counts as nothing read, and the caller's values stay as they were.
    if (!text) return 0;
    const char* p = text;
    int read = 0;
    for (; read < count; ++read) {
        if (read > 0) {
            // The comma must follow the previous number directly: "1 , 2" yields only the 1, while
            // "1,  2" yields both.
            if (*p != ',') break;
            ++p;
        }
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        // The start is kept before the sign is skipped, so that strtoll sees the sign again. The
        // digit check below stops on a lone sign or a word before anything is stored.
        const char* start = p;
        if (*p == '+' || *p == '-') ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p))) break;
        char* end = nullptr;
        long long value = std::strtoll(start, &end, 10);
        // strtoll saturates at the 64-bit limits, so clamping here gives the nearest 32-bit value
        // for any length of number: 3000000000 is stored as 2147483647.
        if (value > INT32_MAX) value = INT32_MAX;
        if (value < INT32_MIN) value = INT32_MIN;
        values[read] = static_cast<int32_t>(value);
        p = end;
    }
    // The count tells how many leading values were replaced; the rest of the array is untouched,
    // which is how a short text keeps defaults.
    return read;
}

}  // namespace

// Works on a copy in which the separators have become blanks, so "770, 771", "770;771" and "770
// 771" all give {770, 771, 0, 0}. Unlike ScanInts it starts from zeros, so a short list does not
// keep earlier values. The sky box reader uses it as well.
std::array<int32_t, 4> ParseBlendFactors(const char* text) {
    std::array<int32_t, 4> out{{0, 0, 0, 0}};
    if (!text) return out;
    std::string s(text);
    for (char& c : s)
        if (c == ',' || c == ';') c = ' ';
    const char* p = s.c_str();
    for (size_t i = 0; i < out.size(); ++i) {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        const char* start = p;
        if (*p == '+' || *p == '-') ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p))) break;
        char* end = nullptr;
        long long value = std::strtoll(start, &end, 10);
        if (value > INT32_MAX) value = INT32_MAX;
        if (value < INT32_MIN) value = INT32_MIN;
        out[i] = static_cast<int32_t>(value);
        p = end;
        // A number with other characters stuck to it is still stored, but ends the list: "770x
        // 771" gives {770, 0, 0, 0}.
        if (*p && !std::isspace(static_cast<unsigned char>(*p))) break;
    }
    return out;
}

namespace {

// Going through unsigned types drops the high half instead of clamping, unlike ScanInts: a parsed
// value of 4294967297 becomes 1.
int32_t Low32(const char* text) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(TextToInt64(text))));
}

// A float as "%f" when that text reads back to the same value, else the shortest text
// that does (still a number scanf reads).
std::string FloatText(float value) {
    std::string fixed = FormatFixed6(value);
    float back = 0.0f;
    // Six decimals lose small values: 0.0000001 prints as "0.000000", which reads back as 0, so
    // the shortest form is used instead. The comparison is deliberately exact.
    if (ScanFloats(fixed.c_str(), &back, 1) == 1 && back == value) return fixed;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    // to_chars writes no terminating null, so the string is built from the range up to result.ptr.
    return std::string(buffer, result.ptr);
}

// The comma sits directly behind each number with the blank after it, matching the "%f, %f" form
// the fields are read with.
template <size_t N>
std::string FloatsText(const std::array<float, N>& values) {
    std::string s;
    for (size_t i = 0; i < N; ++i) {
        if (i) s += ", ";
        s += FloatText(values[i]);
    }
    return s;
}

// Same separator rule as FloatsText: ScanInts stops at a blank that comes before the comma.
template <size_t N>
std::string IntsText(const std::array<int32_t, N>& values) {
    std::string s;
    for (size_t i = 0; i < N; ++i) {
        if (i) s += ", ";
        s += std::to_string(values[i]);
    }
    return s;
}

using Reader = std::function<void(const char*, ParticleEmitterInfo*)>;

// N is deduced from the field's own type, so the number of floats scanned cannot exceed the array.
// The scan's count is not used; a short text simply leaves the later elements as they were.
template <size_t N>
Reader FloatsReader(std::array<float, N> ParticleEmitterInfo::*field) {
    return [field](const char* t, ParticleEmitterInfo* i) {
        ScanFloats(t, (i->*field).data(), static_cast<int>(N));
    };
}

// Overwrites the field with whatever TextToInt returns, whereas the list readers leave a field
// alone when nothing matches.
Reader IntReader(int32_t ParticleEmitterInfo::*field) {
    return [field](const char* t, ParticleEmitterInfo* i) { i->*field = TextToInt(t); };
}

// For fields stored in 32 bits whose text is parsed as 64 bits; Low32 does the narrowing.
Reader Int64Reader(int32_t ParticleEmitterInfo::*field) {
    return [field](const char* t, ParticleEmitterInfo* i) { i->*field = Low32(t); };
}

// Zero and negative numbers give false, so "-1" is false and "2" is true.
Reader BoolReader(bool ParticleEmitterInfo::*field) {
    return [field](const char* t, ParticleEmitterInfo* i) { i->*field = TextToInt(t) > 0; };
}

// Maps each key to the function that fills its field. The map is a function-local static: it is
// built once on the first call, and C++ makes that initialisation thread-safe. Afterwards it is
// only read.
const std::map<std::string, Reader>& Readers() {
    using I = ParticleEmitterInfo;
    static const std::map<std::string, Reader> readers = {
        {"EmitterID", IntReader(&I::EmitterID)},
        {"FollowGyroscope", BoolReader(&I::FollowGyroscope)},
        {"BlendMode", [](const char* t, I* i) { i->BlendMode = ParseBlendFactors(t); }},
        {"TriggerType", IntReader(&I::TriggerType)},
        {"InitialType", IntReader(&I::InitialType)},
        {"InitialNumber", IntReader(&I::InitialNumber)},
        {"SubIsProTri", BoolReader(&I::SubIsProTri)},
        {"SubTriPro", [](const char* t, I* i) { ScanFloats(t, &i->SubTriPro, 1); }},
        {"SubordinationType", IntReader(&I::SubordinationType)},
        {"SubordinationNumber", IntReader(&I::SubordinationNumber)},
        {"RefreshType", IntReader(&I::RefreshType)},
        {"GenerationEmitterID", IntReader(&I::GenerationEmitterID)},
        {"RefreshEmitterID", IntReader(&I::RefreshEmitterID)},
        {"DeathEmitterID", IntReader(&I::DeathEmitterID)},
        {"Path", [](const char* t, I* i) { i->Path = t ? t : ""; }},
        {"ParticleCountMAX", Int64Reader(&I::ParticleCountMAX)},
        {"DefaultSize", FloatsReader(&I::DefaultSize)},
        {"SizeStartRange", FloatsReader(&I::SizeStartRange)},
        {"SizeEndRange", FloatsReader(&I::SizeEndRange)},
        {"EnergyRange", [](const char* t, I* i) { ScanInts(t, i->EnergyRange.data(), 2); }},
        {"ColorStart", FloatsReader(&I::ColorStart)},
        {"ColorStartVariance", FloatsReader(&I::ColorStartVariance)},
        {"ColorEnd", FloatsReader(&I::ColorEnd)},
        {"ColorEndVariance", FloatsReader(&I::ColorEndVariance)},
        {"PositionIsRandomRotate", BoolReader(&I::PositionIsRandomRotate)},
        {"PositionRandomRotateAxis", FloatsReader(&I::PositionRandomRotateAxis)},
        {"Position", FloatsReader(&I::Position)},
        {"PositionVariance", FloatsReader(&I::PositionVariance)},
        {"Velocity", FloatsReader(&I::Velocity)},
        {"VelocityVariance", FloatsReader(&I::VelocityVariance)},
        {"Acceleration", FloatsReader(&I::Acceleration)},
        {"AccelerationVariance", FloatsReader(&I::AccelerationVariance)},
        {"RotationPerParticleSpeedRange", FloatsReader(&I::RotationPerParticleSpeedRange)},
        {"RotationSpeedRange", FloatsReader(&I::RotationSpeedRange)},
        {"RotationAxis", FloatsReader(&I::RotationAxis)},
        {"RotationAxisVariance", FloatsReader(&I::RotationAxisVariance)},
        {"SpriteAnimated", BoolReader(&I::SpriteAnimated)},
        {"SpriteLooped", BoolReader(&I::SpriteLooped)},
        {"SpriteFrameInfo",
         [](const char* t, I* i) {
             // Text order rows, columns, frame count, random count; stored frame count first.
             int32_t text[4] = {i->SpriteFrameInfo[1], i->SpriteFrameInfo[2], i->SpriteFrameInfo[0],
                                i->SpriteFrameInfo[3]};
             // The temporary was filled with the current values in text order, so a text with
             // fewer than four numbers changes only the ones it gives: "2, 3" on a default record
             // sets rows and columns and keeps both counts at 1.
             ScanInts(t, text, 4);
             // Puts the numbers back into stored order: the text "2, 3, 5, 1" ends up as {5, 2, 3,
             // 1}.
             i->SpriteFrameInfo = {{text[2], text[0], text[1], text[3]}};
         }},
        {"SpriteFrameDuration", Int64Reader(&I::SpriteFrameDuration)},
        {"EmissionRate", Int64Reader(&I::EmissionRate)},
    };
    return readers;
}

// Handles each input character once and appends to a separate string, so the ampersands it inserts
// are not escaped again. Text that is already escaped would be escaped a second time, so callers
// pass raw text.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

// Floats are compared exactly, without a tolerance, so a record holding a NaN differs even from
// itself. This is why FloatText insists on texts that read back to the same value.
bool ParticleEmitterInfo::operator==(const ParticleEmitterInfo& o) const {
    return EmitterID == o.EmitterID && FollowGyroscope == o.FollowGyroscope && BlendMode == o.BlendMode &&
           TriggerType == o.TriggerType && InitialType == o.InitialType && InitialNumber == o.InitialNumber &&
           SubIsProTri == o.SubIsProTri && SubTriPro == o.SubTriPro && SubordinationType == o.SubordinationType &&
           SubordinationNumber == o.SubordinationNumber && RefreshType == o.RefreshType &&
           GenerationEmitterID == o.GenerationEmitterID && RefreshEmitterID == o.RefreshEmitterID &&
           DeathEmitterID == o.DeathEmitterID && Path == o.Path && ParticleCountMAX == o.ParticleCountMAX &&
           DefaultSize == o.DefaultSize && SizeStartRange == o.SizeStartRange && SizeEndRange == o.SizeEndRange &&
           EnergyRange == o.EnergyRange && ColorStart == o.ColorStart && ColorStartVariance == o.ColorStartVariance &&
           ColorEnd == o.ColorEnd && ColorEndVariance == o.ColorEndVariance &&
           PositionIsRandomRotate == o.PositionIsRandomRotate &&
           PositionRandomRotateAxis == o.PositionRandomRotateAxis && Position == o.Position &&
           PositionVariance == o.PositionVariance && Velocity == o.Velocity && VelocityVariance == o.VelocityVariance &&
           Acceleration == o.Acceleration && AccelerationVariance == o.AccelerationVariance &&
           RotationPerParticleSpeedRange == o.RotationPerParticleSpeedRange &&
           RotationSpeedRange == o.RotationSpeedRange && RotationAxis == o.RotationAxis &&
           RotationAxisVariance == o.RotationAxisVariance && SpriteAnimated == o.SpriteAnimated &&
           SpriteLooped == o.SpriteLooped && SpriteFrameInfo == o.SpriteFrameInfo &&
           SpriteFrameDuration == o.SpriteFrameDuration && EmissionRate == o.EmissionRate;
}

// The result tells whether the key is known, not whether its text could be parsed: a known key
// with unusable text still returns true. No validation happens here, so callers that set keys one
// by one run ValidateParticleEmitterInfo themselves.
bool ReadParticleEmitterKey(const std::string& key, const char* text, ParticleEmitterInfo* info) {
    if (!info) return false;
    const auto& readers = Readers();
    const auto it = readers.find(key);
    if (it == readers.end()) {
        OV_LOGE("key(%s)  unable to resolve", key.c_str());
        return false;
    }
    // Readers are handed an empty string in place of null, so none of them has to deal with a null
    // text.
    it->second(text ? text : "", info);
    return true;
}

ParticleEmitterInfo ReadParticleEmitterInfo(const OVPugiDict& dict) {
    ParticleEmitterInfo info;
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string key(it->first);
        if (key == "Path") {
            const char* text = it->second.GetString();
            // Path bypasses the reader table because that stores the text unresolved. An empty
            // text is kept as an empty path and does not go through ToPath.
            info.Path = (text && *text) ? it->second.ToPath() : std::string();
            continue;
        }
        // The result is ignored on purpose of the format: an unknown key is logged and the
        // remaining keys are still read.
        ReadParticleEmitterKey(key, it->second.GetString(), &info);
    }
    // Validation waits until every key is in, because the frame limits depend on several numbers
    // together and the link ids are separate keys.
    ValidateParticleEmitterInfo(&info);
    return info;
}

int ValidateParticleEmitterInfo(ParticleEmitterInfo* info) {
    if (!info) return 0;
    int changed = 0;
    // Leaves a value within lo..hi alone and unlogged. The log line comes before the assignment so
    // that it shows the rejected value.
    auto clamp = [&](int32_t* value, int32_t lo, int32_t hi, const char* what) {
        if (*value >= lo && *value <= hi) return;
        const int32_t fixed = *value < lo ? lo : hi;
        OV_LOGE("ParticleEmitterInfo(id = %d): %s %d outside %d..%d, using %d", info->EmitterID, what, *value,
                lo, hi, fixed);
        *value = fixed;
        ++changed;
    };
    int32_t& frames = info->SpriteFrameInfo[0];
    int32_t& rows = info->SpriteFrameInfo[1];
    int32_t& columns = info->SpriteFrameInfo[2];
    int32_t& random = info->SpriteFrameInfo[3];
    // 16-bit indices cap a batch near 10922 quads; a sheet of more cells is no use either.
    constexpr int32_t kMaxCells = 4096;
    // The order matters, since each limit uses values already corrected. With rows at least 1 the
    // division below is defined, and rows x columns stays within kMaxCells. For example, 2 rows, 3
    // columns, 99 frames and 50 random frames become 6 frames and 6 random frames, and the result
    // is 2.
    clamp(&rows, 1, kMaxCells, "sprite rows");
    clamp(&columns, 1, kMaxCells / rows, "sprite columns");
    clamp(&frames, 1, rows * columns, "sprite frame count");
    clamp(&random, 0, frames, "random frame count");
    // The link ids may be -1, their default, or a valid emitter id; with a limit of 20 emitters,
    // an id of 25 becomes 19 and -7 becomes -1.
    clamp(&info->GenerationEmitterID, -1, kEmitterLimit - 1, "GenerationEmitterID");
    clamp(&info->RefreshEmitterID, -1, kEmitterLimit - 1, "RefreshEmitterID");
    clamp(&info->DeathEmitterID, -1, kEmitterLimit - 1, "DeathEmitterID");
    return changed;
}

// Returns a vector of pairs rather than a map so that the keys keep the order listed here. Path is
// written exactly as the record holds it, resolved or not.
std::vector<std::pair<std::string, std::string>> WriteParticleEmitterInfo(const ParticleEmitterInfo& i) {
    auto b = [](bool v) { return std::string(v ? "1" : "0"); };
    auto n = [](int32_t v) { return std::to_string(v); };
    // Undoes the stored order, so that the SpriteFrameInfo reader finds rows and columns first:
    // stored {5, 2, 3, 1} is written as "2, 3, 5, 1".
    const std::array<int32_t, 4> frameText{{i.Rows(), i.Columns(), i.FrameCount(), i.RandomFrameCount()}};
    return {
        {"EmitterID", n(i.EmitterID)},
        {"FollowGyroscope", b(i.FollowGyroscope)},
        {"BlendMode", IntsText(i.BlendMode)},
        {"TriggerType", n(i.TriggerType)},
        {"InitialType", n(i.InitialType)},
        {"InitialNumber", n(i.InitialNumber)},
        {"SubIsProTri", b(i.SubIsProTri)},
        {"SubTriPro", FloatText(i.SubTriPro)},
        {"SubordinationType", n(i.SubordinationType)},
        {"SubordinationNumber", n(i.SubordinationNumber)},
        {"RefreshType", n(i.RefreshType)},
        {"GenerationEmitterID", n(i.GenerationEmitterID)},
        {"RefreshEmitterID", n(i.RefreshEmitterID)},
        {"DeathEmitterID", n(i.DeathEmitterID)},
        {"Path", i.Path},
        {"ParticleCountMAX", n(i.ParticleCountMAX)},
        {"DefaultSize", FloatsText(i.DefaultSize)},
        {"SizeStartRange", FloatsText(i.SizeStartRange)},
        {"SizeEndRange", FloatsText(i.SizeEndRange)},
        {"EnergyRange", IntsText(i.EnergyRange)},
        {"ColorStart", FloatsText(i.ColorStart)},
        {"ColorStartVariance", FloatsText(i.ColorStartVariance)},
        {"ColorEnd", FloatsText(i.ColorEnd)},
        {"ColorEndVariance", FloatsText(i.ColorEndVariance)},
        {"PositionIsRandomRotate", b(i.PositionIsRandomRotate)},
        {"PositionRandomRotateAxis", FloatsText(i.PositionRandomRotateAxis)},
        {"Position", FloatsText(i.Position)},
        {"PositionVariance", FloatsText(i.PositionVariance)},
        {"Velocity", FloatsText(i.Velocity)},
        {"VelocityVariance", FloatsText(i.VelocityVariance)},
        {"Acceleration", FloatsText(i.Acceleration)},
        {"AccelerationVariance", FloatsText(i.AccelerationVariance)},
        {"RotationPerParticleSpeedRange", FloatsText(i.RotationPerParticleSpeedRange)},
        {"RotationSpeedRange", FloatsText(i.RotationSpeedRange)},
        {"RotationAxis", FloatsText(i.RotationAxis)},
        {"RotationAxisVariance", FloatsText(i.RotationAxisVariance)},
        {"SpriteAnimated", b(i.SpriteAnimated)},
        {"SpriteLooped", b(i.SpriteLooped)},
        {"SpriteFrameInfo", IntsText(frameText)},
        {"SpriteFrameDuration", n(i.SpriteFrameDuration)},
        {"EmissionRate", n(i.EmissionRate)},
    };
}

// Every value becomes a string element, numbers and flags included, because the readers parse
// text. The enclosing dict element is left to the caller.
std::string ParticleEmitterInfoToPlist(const ParticleEmitterInfo& info) {
    std::string out;
    for (const auto& entry : WriteParticleEmitterInfo(info))
        out += "<key>" + XmlEscape(entry.first) + "</key><string>" + XmlEscape(entry.second) + "</string>";
    return out;
}

}  // namespace Orvix
