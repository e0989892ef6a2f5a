#pragma once
// ParticleEmitterInfo: the complete configuration of one particle emitter, and the one
// place where its dictionary keys, defaults and value texts are read and written. The
// scene part reads one record per entry of its "ParticleEmitterInfo" array; the particle
// editor builds records from its form and writes them back with WriteParticleEmitterInfo.
//
// Keys (= field names) and value texts:
//   integers  "EmitterID", "TriggerType", "InitialType", "InitialNumber",
//             "SubordinationType", "SubordinationNumber", "RefreshType",
//             "GenerationEmitterID", "RefreshEmitterID", "DeathEmitterID" (atoi);
//             "ParticleCountMAX", "SpriteFrameDuration", "EmissionRate" (atoll, low
//             32 bits)
//   flags     "FollowGyroscope", "SubIsProTri", "PositionIsRandomRotate",
//             "SpriteAnimated", "SpriteLooped": true when the integer is > 0
//   "SubTriPro" "%f"; "BlendMode" integer list (',' and ';' are blanks), cut or padded
//             with 0 to four values; "Path" resolved against the material folder
//   pairs     "DefaultSize", "SizeStartRange", "SizeEndRange",
//             "RotationPerParticleSpeedRange", "RotationSpeedRange" "%f, %f";
//             "EnergyRange" "%d, %d"
//   colours   "ColorStart", "ColorStartVariance", "ColorEnd", "ColorEndVariance"
//             "%f, %f, %f, %f"
//   vectors   "PositionRandomRotateAxis", "Position", "PositionVariance", "Velocity",
//             "VelocityVariance", "Acceleration", "AccelerationVariance",
//             "RotationAxis", "RotationAxisVariance" "%f, %f, %f"
//   "SpriteFrameInfo" "%d, %d, %d, %d" in the text order rows, columns, frame count,
//             random-frame count
// For the scanf forms the numbers read replace the field's values in order; values
// after the first mismatch keep what they held. An unknown key logs
// "key(%s)  unable to resolve" and is skipped.
//
// After reading, ValidateParticleEmitterInfo clamps what the emitter would otherwise
// index out of range (rows and columns >= 1, frame count 1..rows x columns, random count
// 0..frame count, link ids -1..19), logging one line per clamped field.
//
// Example entry:
//   <dict><key>EmitterID</key><string>0</string>
//         <key>TriggerType</key><string>0</string>
//         <key>Path</key><string>snow.png</string>
//         <key>SpriteFrameInfo</key><string>2, 2, 4, 4</string></dict>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orvix {

class OVPugiDict;

// Emitters per scene; valid emitter and link ids are 0 .. kEmitterLimit - 1.
constexpr int kEmitterLimit = 20;
// Largest particle capacity of one emitter.
constexpr uint32_t kParticleLimit = 10000;

struct ParticleEmitterInfo {
    int32_t EmitterID = -1;
    bool FollowGyroscope = true;
    std::array<int32_t, 4> BlendMode{{770, 771, 0, 0}};
    int32_t TriggerType = -1;
    int32_t InitialType = -1;
    int32_t InitialNumber = 0;
    bool SubIsProTri = false;
    float SubTriPro = 0.0f;
    int32_t SubordinationType = -1;
    int32_t SubordinationNumber = 0;
    int32_t RefreshType = -1;
    int32_t GenerationEmitterID = -1;
    int32_t RefreshEmitterID = -1;
    int32_t DeathEmitterID = -1;
    std::string Path;
    int32_t ParticleCountMAX = 10000;
    std::array<float, 2> DefaultSize{{5.0f, 5.0f}};
    std::array<float, 2> SizeStartRange{{1.0f, 1.0f}};
    std::array<float, 2> SizeEndRange{{1.0f, 1.0f}};
    std::array<int32_t, 2> EnergyRange{{40000, 50000}};
    std::array<float, 4> ColorStart{{1.0f, 1.0f, 1.0f, 1.0f}};
    std::array<float, 4> ColorStartVariance{{0.0f, 0.0f, 0.0f, 0.0f}};
    std::array<float, 4> ColorEnd{{1.0f, 1.0f, 1.0f, 1.0f}};
    std::array<float, 4> ColorEndVariance{{0.0f, 0.0f, 0.0f, 0.0f}};
    bool PositionIsRandomRotate = false;
    std::array<float, 3> PositionRandomRotateAxis{{0.0f, 0.0f, 0.0f}};
    std::array<float, 3> Position{{0.0f, 0.0f, 300.0f}};
    std::array<float, 3> PositionVariance{{0.0f, 0.0f, 0.0f}};
    std::array<float, 3> Velocity{{0.0f, 0.0f, 0.0f}};
    std::array<float, 3> VelocityVariance{{0.0f, 0.0f, 0.0f}};
    std::array<float, 3> Acceleration{{0.0f, 0.0f, 0.0f}};
    std::array<float, 3> AccelerationVariance{{0.0f, 0.0f, 0.0f}};
    std::array<float, 2> RotationPerParticleSpeedRange{{0.0f, 0.0f}};
    std::array<float, 2> RotationSpeedRange{{0.0f, 0.0f}};
    std::array<float, 3> RotationAxis{{0.0f, 1.0f, 0.0f}};
    std::array<float, 3> RotationAxisVariance{{0.0f, 0.0f, 0.0f}};
    bool SpriteAnimated = false;
    bool SpriteLooped = false;
    // Stored as frame count, rows, columns, random-frame count.
    std::array<int32_t, 4> SpriteFrameInfo{{1, 1, 1, 1}};
    int32_t SpriteFrameDuration = 40;
    int32_t EmissionRate = 1;

    int32_t FrameCount() const { return SpriteFrameInfo[0]; }
    int32_t Rows() const { return SpriteFrameInfo[1]; }
    int32_t Columns() const { return SpriteFrameInfo[2]; }
    int32_t RandomFrameCount() const { return SpriteFrameInfo[3]; }

    bool operator==(const ParticleEmitterInfo& other) const;
    bool operator!=(const ParticleEmitterInfo& other) const { return !(*this == other); }
};

// Sets the field of one key from its value text. The path is stored as given (callers
// resolve it first). False, with "key(%s)  unable to resolve" logged, for an unknown key.
bool ReadParticleEmitterKey(const std::string& key, const char* text, ParticleEmitterInfo* info);

// A record with the defaults, then every key of the dictionary ("Path" resolved against
// the material folder of the dictionary's document), then validated.
ParticleEmitterInfo ReadParticleEmitterInfo(const OVPugiDict& dict);

// Clamps the frame layout and link ids the emitter indexes (see the file comment); one
// log line per clamped field, naming the emitter. Returns the number of fields changed.
int ValidateParticleEmitterInfo(ParticleEmitterInfo* info);

// Every key with its value text, in the table order of the record; what
// ReadParticleEmitterKey reads back to the same record (floats with six decimals).
std::vector<std::pair<std::string, std::string>> WriteParticleEmitterInfo(
    const ParticleEmitterInfo& info);

// Blend factors as the materials write them: ',' and ';' count as blanks, integers read
// in order up to the first other word, cut or padded with 0 to four values.
std::array<int32_t, 4> ParseBlendFactors(const char* text);

// The record as the inside of one plist <dict> (key and string elements), XML-escaped.
std::string ParticleEmitterInfoToPlist(const ParticleEmitterInfo& info);

}  // namespace Orvix
