#pragma once
// OVShaderDataModel: one named input of a data-driven shader pass (SVFilterCommonShader).
//
// Read from one dictionary of a filter pool or a filter-rule file, kept in the filter's
// parameter groups (or handed in by the caller), advanced with time and uploaded to the
// pass program each time the pass binds its textures (Apply).
//
// Dictionary keys:
//   "Key"        string, required: the uniform or attribute name, and the prefix of the
//                derived names of image and video inputs.
//   "DataType"   string, required, one of the table below (case-sensitive).
//   "Value"      list (',', ';' or blanks separate entries) for int, float, texture,
//                vec2, vec3, vec4, vertex, seqfloat, seqint.
//   "LoopSetting" bool (int text > 0): upload one element per frame (index frame mod
//                count) instead of the whole list.
//   "RandomRange" list "min, max" for random (padded with 0).
//   "ImagePath"  material path of an image input; "GenUV", "GenWH" bools.
//   "VideoPath", "VideoType", "VideoInfo", "VideoFrameRate" (frames a second; the input
//                steps one frame per trunc(1000 / rate) ms), "GenUV", "GenWH", "GenIndex".
//
//   name      id  uploads
//   int        0  uniform int[] ("Value" list)            SetUniform1iv
//   float      1  uniform float[]                         SetUniform1fv
//   texture    2  GL texture id on the next unit           sampler = unit
//   vec2..4  3-5  uniform vecN[]                          SetUniformNfv
//   vertex     6  attribute vec2 (2 floats a vertex)      vertex array
//   random     7  uniform float in [min, max], new every upload
//   seqfloat   8  uniform float: "min, range, step, start"; then current + step,
//                 wrapped into [min, min + range) by the truncating remainder
//   seqint     9  the same as an int uniform
//   image     10  sampler on the next unit (+ "<key>UV", "<key>Width", "<key>Height")
//   video     11  like image, plus "<key>Index" (the frame index)
//
// Example:
//   <dict><key>Key</key><string>uPhase</string><key>DataType</key><string>seqfloat</string>
//         <key>Value</key><string>0, 1, 0.25, 0.5</string></dict>
//   uploads 0.5, 0.75, 0, 0.25, 0.5, ...
//
// Texture-consuming parameters take units from *textureUnit upward (the filters start at
// 5); units beyond the driver's limit are refused with a log line. A vertex attribute is
// uploaded as an array only when the list holds a vertex for each vertex of the draw;
// otherwise (and with LoopSetting) the selected vertex is set as a constant attribute, so
// the GL never reads past the list. Arrays enabled by Apply are disabled by Unapply after
// the draw.
//
// Random values come from one process-wide generator, reseeded by every Prepare of a random
// parameter with RandomSeed() (platform/RandomSeed.h: the clock, or the process's fixed
// seed); SeedRandom makes the following values reproducible.
//
// Ids: every new parameter takes the next number of a process-wide counter; CopyFrom
// carries the source's id, so equal ids mean the same parameter or a copy of it.
// Everything runs on the thread that owns the GL context.
#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvix {

class CGLProgram;
class OVPugiDict;
class OVShaderTextureStruct;

enum ShaderDataType : int32_t {
    kShaderDataInt = 0,
    kShaderDataFloat = 1,
    kShaderDataTexture = 2,
    kShaderDataVec2 = 3,
    kShaderDataVec3 = 4,
    kShaderDataVec4 = 5,
    kShaderDataVertex = 6,
    kShaderDataRandom = 7,
    kShaderDataSeqFloat = 8,
    kShaderDataSeqInt = 9,
    kShaderDataImage = 10,
    kShaderDataVideo = 11,
};

// What one Apply uploads (before the GL calls): for ids 0 to 6 `count` elements starting
// at `elements` inside the parameter's value; for random and seqfloat `floatValue`; for
// seqint `intValue`; for texture `intValue` is the texture id. dataType -1: nothing.
struct ShaderUpload {
    int32_t dataType = -1;
    int32_t count = 0;
    const void* elements = nullptr;
    float floatValue = 0.0f;
    int32_t intValue = 0;
};

class OVShaderDataModel {
public:
    OVShaderDataModel();
    virtual ~OVShaderDataModel();
    OVShaderDataModel(const OVShaderDataModel&) = delete;
    OVShaderDataModel& operator=(const OVShaderDataModel&) = delete;

    // random: reseeds the generator with RandomSeed(); image, video: the input's Prepare.
    virtual void Prepare();
    // video: the input's Update; other types nothing.
    virtual void Update(float elapsedMs);
    // False (logged) for a missing "Key", a missing "DataType" or an unknown type name;
    // any other missing value is logged and leaves the parameter without value.
    virtual bool ReadConfig(const OVPugiDict& dict);
    // Release, then type, key and a copy of byteCount bytes (element count = bytes /
    // element size). Not for image and video (they hold an input: see SetInput).
    virtual void SetValue(int32_t type, const std::string& key, const void* bytes, int32_t byteCount);
    // Frees the value (and the input of image and video).
    virtual void Release();
    // Uploads the current value to the current program (see the table above); texture,
    // image and video parameters take *textureUnit and advance it. vertexCount is the
    // number of vertices the following draw uses.
    virtual void Apply(CGLProgram* program, int* textureUnit, int frame, int vertexCount);
    void Apply(CGLProgram* program, int* textureUnit, int frame) { Apply(program, textureUnit, frame, 4); }
    virtual int32_t GetId() const { return mId; }
    virtual std::string GetKey() const { return mKey; }
    // Only after an Apply: sequences back to their start value, videos rewound.
    virtual void Reset();
    // The input object for image and video, the value bytes otherwise, null without value.
    virtual const void* GetValue() const;

    // Release, then id, type, key, loop flag, counts and a copy of the value (a fresh,
    // unprepared input for image and video). The copy has not been applied.
    void CopyFrom(const OVShaderDataModel& source);
    // Disables the vertex arrays the last Apply enabled (call after the draw).
    void Unapply(CGLProgram* program);
    // What Apply uploads for this frame, advancing sequences and random values as Apply
    // does; sets the applied flag. Makes no GL call.
    ShaderUpload NextUpload(int frame);

    // Image or video input (owned); makes the parameter of that type and key.
    void SetInput(int32_t type, const std::string& key, std::unique_ptr<OVShaderTextureStruct> input);
    OVShaderTextureStruct* Input() const { return mInput.get(); }

    int32_t DataType() const { return mDataType; }
    bool Loop() const { return mLoop; }
    void SetLoop(bool loop) { mLoop = loop; }
    int32_t ElementCount() const { return mElementCount; }
    int32_t ByteCount() const { return mByteCount; }
    bool Applied() const { return mApplied; }
    bool HasValue() const { return !mValue.empty() || mInput != nullptr; }
    // The current sequence value (entry 4 of the record); 0 for other types.
    float SequenceFloat() const;
    int32_t SequenceInt() const;

    // Type-name table: false for a name not in it.
    static bool DataTypeId(const std::string& name, int32_t* id);
    // Element size in bytes of a type id; 0 for an id outside the table.
    static int32_t ElementSize(int32_t type);
    // Makes the values of random parameters reproducible from here on.
    static void SeedRandom(uint32_t seed);
    // The frame period (ms) a video parameter without "VideoFrameRate" takes its rate from
    // (1000 / period, truncated); 41.666668 unless a part publishes another one while it
    // reads its files.
    static void SetDefaultFrameDurationMs(float durationMs);
    static float DefaultFrameDurationMs();
    static constexpr float kDefaultFrameDurationMs = 41.666668f;

private:
    void ReadVideo(const OVPugiDict& dict);
    void ReadImage(const OVPugiDict& dict);
    void SetTexture(int unit, GLuint texture) const;
    bool TakeUnit(const int* textureUnit) const;

    int32_t mId = 0;
    int32_t mDataType = kShaderDataInt;
    std::string mKey;
    std::vector<uint8_t> mValue;                     // elements of ids 0 to 9
    std::unique_ptr<OVShaderTextureStruct> mInput;   // image and video
    bool mLoop = false;
    int32_t mElementCount = 0;
    int32_t mByteCount = 0;
    bool mApplied = false;
    // What Unapply disables.
    bool mArrayEnabled = false;
    bool mUVArrayEnabled = false;
};

}  // namespace Orvix
