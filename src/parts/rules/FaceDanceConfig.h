#pragma once
// The face-dance game's configuration records and the reader of its part dictionary.
//
// Keys (exact names; container keys hold an array whose element 0 is a dictionary):
//   "PointsFractionConfig", "BatterFractionConfig": "TexturePath" (path), "TextString",
//       "Row", "Column" (int), "Position" (3 floats), "WidthHeight" (2 floats)
//   "GameConfig", "CrazyConfig": "Rate", "RateRange" (float s), "MaxSpriteCount" (int),
//       "Velocity" (float px per frame)
//   "GameArea": "MissArea", "GoodArea", "GreatArea", "PrefectArea" (upper, lower)
//   "FaceActionConfig": array of dicts "FaceAction" (int), "Path" (path)
//   "AddPointsConfig": array of dicts "Points" ("100", "150", "200", "miss"), "Path"
//   "ReadyDecoderParam", "BackGroundParam", "WarningParam", "Fulmination",
//       "PerfectBatter", "GreatBatter", "GoodBatter": "Path" (path), "Info" (int list)
//   "CrazyKeepTime" float (10.0), "CrazyPoints" int (1000), "SoundEffect" path,
//   "BatterPosition" (3 floats), "BatterWH" (2 floats),
//   "Progress": "WidthHeight" (2 floats), "SilderPath", "FullPath" (paths),
//   "SpriteWidthHeigth" (2 floats)
// A container key whose value is not a non-empty array of dictionaries is ignored. A
// float list shorter than its key needs is logged with the key and leaves the fields as
// they were. Without "GameConfig" the game keeps the field's defaults (10 icons, rate
// 2.0 s, range 1.0 s, velocity -7.0).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orvix {

class OVPugiDict;

struct FaceDanceVideoParam {
    std::vector<int32_t> info;
    std::string path;
    int32_t width = 0;
    int32_t height = 0;
};

struct FractionConfig {
    std::string texturePath;
    int32_t rows = 0;
    int32_t columns = 0;
    std::string textString;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float glyphWidth = 0.0f;
    float glyphHeight = 0.0f;
};

struct SpriteSpawnConfig {
    float rate = 0.0f;
    float rateRange = 0.0f;
    int32_t maxSpriteCount = 0;
    float velocity = 0.0f;
};

// The field's own defaults (used when a material gives no "GameConfig").
SpriteSpawnConfig DefaultSpawnConfig();

struct FaceDanceConfig {
    std::map<int32_t, std::string> faceActionImages;
    std::map<std::string, std::string> pointsImages;
    FractionConfig pointsDisplay;
    FractionConfig comboDisplay;
    FaceDanceVideoParam goodFeedback, greatFeedback, perfectFeedback;
    float feedbackPosition[3] = {0.0f, 0.0f, 0.0f};
    float feedbackWidth = 0.0f;
    float feedbackHeight = 0.0f;
    SpriteSpawnConfig game = DefaultSpawnConfig();
    float missArea[2] = {0.0f, 0.0f};
    float perfectArea[2] = {0.0f, 0.0f};
    float greatArea[2] = {0.0f, 0.0f};
    float goodArea[2] = {0.0f, 0.0f};
};

// Everything a face-dance part reads from its dictionary.
struct FaceDanceSettings {
    FaceDanceConfig config;
    SpriteSpawnConfig crazyConfig;
    float crazyKeepTime = 10.0f;
    int32_t crazyPoints = 1000;
    FaceDanceVideoParam readyParam, backgroundParam, warningParam, fulminationParam;
    float progressWidth = 0.0f;
    float progressHeight = 0.0f;
    std::string progressFullPath;
    std::string progressSliderPath;
    float spriteWidth = 0.0f;
    float spriteHeight = 0.0f;
    std::string soundEffect;
};

// Reads the keys above into settings (fields of absent keys keep their values).
void ReadFaceDanceSettings(const OVPugiDict& dict, FaceDanceSettings* settings);

}  // namespace Orvix
