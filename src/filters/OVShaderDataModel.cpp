/*
 * Parses dictionary entries into a byte buffer or an owned texture input, then turns that state
 * into uniform, attribute and sampler uploads. ReadConfig fills the parameter through SetValue or
 * SetInput, and both begin with Release, so old data does not outlive a change of type. For a
 * draw, Apply asks NextUpload what to send and makes the GL calls from the answer; the draw
 * follows, then Unapply. NextUpload also steps sequences, so calling it twice for one frame moves
 * them twice. The random generator, the id counter and the default frame period are shared by the
 * whole process.
 */
#include "filters/OVShaderDataModel.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "config/NumberText.h"
#include "config/OVPugiDict.h"
#include "filters/OVShaderTextureStruct.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"
#include "render/GLProgram.h"

namespace Orvix {
namespace {

constexpr int32_t kTypeCount = 12;
// Indexed by type id, so the order must follow ShaderDataType: id 4 (vec3) takes 12 bytes, id 6
// (vertex) two floats, 8 bytes. Random and sequence records count by their 4-byte entries, which
// gives a sequence 5 elements.
constexpr int32_t kElementSizes[kTypeCount] = {4, 4, 4, 8, 12, 16, 8, 4, 4, 4, 4, 4};

// Built on the first call, so lookups do not depend on the initialisation order of globals in
// other translation units.
const std::map<std::string, int32_t>& TypeTable() {
    static const std::map<std::string, int32_t> table = {
        {"int", kShaderDataInt},         {"float", kShaderDataFloat},
        {"texture", kShaderDataTexture}, {"vec2", kShaderDataVec2},
        {"vec3", kShaderDataVec3},       {"vec4", kShaderDataVec4},
        {"vertex", kShaderDataVertex},   {"random", kShaderDataRandom},
        {"seqfloat", kShaderDataSeqFloat}, {"seqint", kShaderDataSeqInt},
        {"image", kShaderDataImage},     {"video", kShaderDataVideo},
    };
    return table;
}

std::atomic<int32_t> sNextId{0};
std::atomic<float> sDefaultFrameDurationMs{OVShaderDataModel::kDefaultFrameDurationMs};

// One engine without a lock serves all random parameters: drawing a value for one of them shifts
// what the others get next.
std::mt19937& RandomEngine() {
    static std::mt19937 engine(RandomSeed());
    return engine;
}

// The entries of a list text: ',', ';' and blanks separate them, empty entries are skipped.
std::vector<std::string> SplitList(const char* text) {
    std::vector<std::string> out;
    std::string current;
    // A null text is read as an empty list. For example "1,,2; 3" yields the entries 1, 2 and 3.
    for (const char* p = text ? text : ""; *p; ++p) {
        const char c = *p;
        // The cast is needed because isspace is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        if (c == ',' || c == ';' || std::isspace(static_cast<unsigned char>(c))) {
            if (!current.empty()) out.push_back(std::move(current));
            // After the move the string's content is unspecified, so it has to be cleared before
            // the next entry is collected.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::vector<int32_t> IntList(const char* text) {
    std::vector<int32_t> values;
    for (const std::string& entry : SplitList(text)) values.push_back(TextToInt(entry.c_str()));
    return values;
}

std::vector<float> FloatList(const char* text) {
    std::vector<float> values;
    for (const std::string& entry : SplitList(text)) values.push_back(NarrowToFloat(TextToDouble(entry.c_str())));
    return values;
}

// Ids 0 to 9 keep their data as bytes in mValue; image and video (10 and 11) lie outside the range
// because they hold an input object.
bool IsListType(int32_t type) { return type >= kShaderDataInt && type <= kShaderDataSeqInt; }

// Clamps to the int32 limits instead of wrapping, for sums formed in 64 bits.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// fetch_add returns the number before the increment, so the first parameter gets id 0 and
// constructions on different threads still get distinct ids.
OVShaderDataModel::OVShaderDataModel() : mId(sNextId.fetch_add(1)) {}

// The qualified call names the version that runs here: during destruction an override in a derived
// class is no longer reached, so a subclass must free its own resources in its own destructor.
OVShaderDataModel::~OVShaderDataModel() { OVShaderDataModel::Release(); }

bool OVShaderDataModel::DataTypeId(const std::string& name, int32_t* id) {
    const auto& table = TypeTable();
    const auto it = table.find(name);
    if (it == table.end()) return false;
    // The output is optional, and it stays untouched when the name is unknown.
    if (id) *id = it->second;
    return true;
}

int32_t OVShaderDataModel::ElementSize(int32_t type) {
    return (type >= 0 && type < kTypeCount) ? kElementSizes[type] : 0;
}

// Prepare of a random parameter seeds the same engine again and ends the sequence started here, so
// call this after the parameters are prepared.
void OVShaderDataModel::SeedRandom(uint32_t seed) { RandomEngine().seed(seed); }

void OVShaderDataModel::SetDefaultFrameDurationMs(float durationMs) {
    // Written as a negated comparison so that NaN is refused too; the second test refuses
    // infinity.
    if (!(durationMs > 0.0f) || !std::isfinite(durationMs)) {
        OV_LOGE("OVShaderDataModel::SetDefaultFrameDurationMs(): %f is no frame period; kept %f",
                static_cast<double>(durationMs), static_cast<double>(DefaultFrameDurationMs()));
        return;
    }
    sDefaultFrameDurationMs.store(durationMs);
}

float OVShaderDataModel::DefaultFrameDurationMs() { return sDefaultFrameDurationMs.load(); }

void OVShaderDataModel::Prepare() {
    if (mDataType == kShaderDataRandom) {
        // This restarts the values of every random parameter, not just of this one.
        RandomEngine().seed(RandomSeed());
    } else if ((mDataType == kShaderDataImage || mDataType == kShaderDataVideo) && mInput) {
        mInput->Prepare();
    }
}

void OVShaderDataModel::Update(float elapsedMs) {
    if (mDataType == kShaderDataVideo && mInput) mInput->Update(elapsedMs);
}

// Release runs before the bytes are copied, so bytes must not point into this parameter's own
// value. Id, loop flag and applied flag are left as they were.
void OVShaderDataModel::SetValue(int32_t type, const std::string& key, const void* bytes,
                                 int32_t byteCount) {
    Release();
    mDataType = type;
    mKey = key;
    const int32_t size = ElementSize(type);
    if (!IsListType(type) || byteCount <= 0 || !bytes || size == 0) {
        mByteCount = 0;
        mElementCount = 0;
        return;
    }
    mByteCount = byteCount;
    // The division drops an incomplete last element: 7 floats given as vec3 are 28 bytes, so 28 /
    // 12 makes 2 elements. The 4 spare bytes stay in the buffer but are not counted for upload. A
    // list shorter than one element has a count of 0, and NextUpload then reports nothing.
    mElementCount = byteCount / size;
    const auto* begin = static_cast<const uint8_t*>(bytes);
    mValue.assign(begin, begin + byteCount);
}

void OVShaderDataModel::SetInput(int32_t type, const std::string& key,
                                 std::unique_ptr<OVShaderTextureStruct> input) {
    Release();
    mDataType = type;
    mKey = key;
    mInput = std::move(input);
    // A null input leaves both counts at 0, as Release set them, and the parameter keeps its type
    // and key without a value.
    if (mInput) {
        mElementCount = 1;
        mByteCount = ElementSize(type);
    }
}

// Type, key, id and loop flag survive, which lets ReadImage and ReadVideo pass mKey on to SetInput
// after the old data is gone. Pointers obtained earlier from GetValue or NextUpload are invalid
// afterwards.
void OVShaderDataModel::Release() {
    mInput.reset();
    mValue.clear();
    mValue.shrink_to_fit();
    mElementCount = 0;
    mByteCount = 0;
}

const void* OVShaderDataModel::GetValue() const {
    if (mDataType == kShaderDataImage || mDataType == kShaderDataVideo) return mInput.get();
    return mValue.empty() ? nullptr : mValue.data();
}

void OVShaderDataModel::CopyFrom(const OVShaderDataModel& source) {
    // Without this test Release would empty the source before it is read.
    if (&source == this) return;
    Release();
    mId = source.mId;
    mDataType = source.mDataType;
    mKey = source.mKey;
    mLoop = source.mLoop;
    mElementCount = source.mElementCount;
    mByteCount = source.mByteCount;
    if (source.mInput) {
        mInput = std::make_unique<OVShaderTextureStruct>();
        mInput->CopyFrom(*source.mInput);
    } else {
        // A sequence is copied with its current entry, so the copy goes on from where the source
        // stands and not from the start value.
        mValue = source.mValue;
    }
    // With the flag cleared, Reset on the copy does nothing until NextUpload has run on it. The
    // array flags are cleared as well, because the copy has enabled no vertex array that Unapply
    // would have to disable.
    mApplied = false;
    mArrayEnabled = false;
    mUVArrayEnabled = false;
}

// Key, type entry and type name are checked before anything is changed, so a false return keeps
// the previous parameter intact. From Release onward the result is true even when the value is
// missing; HasValue tells the difference.
bool OVShaderDataModel::ReadConfig(const OVPugiDict& dict) {
    const auto keyIt = dict.Find("Key");
    if (keyIt == dict.End() || keyIt->second.GetString()[0] == '\0') {
        OV_LOGE("OVShaderDataModel::ReadConfig: param is invalid, please set the key.");
        return false;
    }
    const auto typeIt = dict.Find("DataType");
    if (typeIt == dict.End()) {
        OV_LOGE("OVShaderDataModel::ReadConfig: param is invalid, please set the data type.");
        return false;
    }
    int32_t type = 0;
    const std::string typeName = typeIt->second.GetString();
    if (!DataTypeId(typeName, &type)) {
        OV_LOGE("OVShaderDataModel::ReadConfig: %s data type is invalid.", typeName.c_str());
        return false;
    }
    const std::string key = keyIt->second.GetString();
    Release();
    mDataType = type;
    mKey = key;
    // Release does not touch the loop flag, so a setting from an earlier read has to be cleared
    // here.
    mLoop = false;

    const auto valueIt = dict.Find("Value");
    const bool hasValue = valueIt != dict.End();
    switch (type) {
        case kShaderDataInt:
        case kShaderDataTexture:
        case kShaderDataFloat:
        case kShaderDataVec2:
        case kShaderDataVec3:
        case kShaderDataVec4:
        case kShaderDataVertex:
            if (!hasValue) {
                OV_LOGE("OVShaderDataModel::ReadConfig: please set the Value");
            } else if (type == kShaderDataInt || type == kShaderDataTexture) {
                const std::vector<int32_t> values = IntList(valueIt->second.GetString());
                // An empty list gives a byte count of 0, which SetValue turns into a parameter
                // without a value.
                SetValue(type, key, values.data(), static_cast<int32_t>(values.size() * sizeof(int32_t)));
            } else {
                const std::vector<float> values = FloatList(valueIt->second.GetString());
                SetValue(type, key, values.data(), static_cast<int32_t>(values.size() * sizeof(float)));
            }
            if (dict.HasKey("LoopSetting")) mLoop = dict.Get("LoopSetting").ToInt() > 0;
            break;
        case kShaderDataRandom: {
            const auto rangeIt = dict.Find("RandomRange");
            if (rangeIt == dict.End()) {
                OV_LOGE("OVShaderDataModel::ReadConfig: please set the RandomRange");
                break;
            }
            std::vector<float> range = FloatList(rangeIt->second.GetString());
            // Pads a short list and cuts a long one, so NextUpload can read two floats. "5"
            // becomes the range 5 to 0, which works in descending order too.
            range.resize(2, 0.0f);
            SetValue(type, key, range.data(), 2 * sizeof(float));
            break;
        }
        case kShaderDataSeqFloat:
        case kShaderDataSeqInt:
            if (!hasValue) {
                OV_LOGE("OVShaderDataModel::ReadConfig: please set the SeqParams");
            } else if (type == kShaderDataSeqFloat) {
                std::vector<float> record = FloatList(valueIt->second.GetString());
                record.resize(5, 0.0f);
                // Entry 4 is the running value and begins as a copy of the start in entry 3, so a
                // fifth number in the list is overwritten. "0, 1, 0.25" is padded with a start of
                // 0 and therefore begins at 0.
                record[4] = record[3];
                SetValue(type, key, record.data(), 5 * sizeof(float));
            } else {
                std::vector<int32_t> record = IntList(valueIt->second.GetString());
                record.resize(5, 0);
                record[4] = record[3];
                SetValue(type, key, record.data(), 5 * sizeof(int32_t));
            }
            break;
        case kShaderDataImage:
            ReadImage(dict);
            break;
        case kShaderDataVideo:
            ReadVideo(dict);
            break;
        default:
            break;
    }
    return true;
}

void OVShaderDataModel::ReadImage(const OVPugiDict& dict) {
    const auto pathIt = dict.Find("ImagePath");
    if (pathIt == dict.End()) {
        OV_LOGE("OVShaderDataModel::ReadConfig: please set the ImagePath");
        return;
    }
    auto input = std::make_unique<OVShaderTextureStruct>();
    input->SetImagePath(pathIt->second.ToPath());
    if (dict.HasKey("GenUV")) input->genUV = dict.Get("GenUV").ToInt() > 0;
    if (dict.HasKey("GenWH")) input->genWH = dict.Get("GenWH").ToInt() > 0;
    // Passing mKey by reference to a method that assigns mKey is a self-assignment, which leaves
    // the text unchanged.
    SetInput(kShaderDataImage, mKey, std::move(input));
}

// A missing path or type is logged but does not stop the read: the input is still created, so the
// parameter counts as having a value.
void OVShaderDataModel::ReadVideo(const OVPugiDict& dict) {
    auto input = std::make_unique<OVShaderTextureStruct>();
    auto record = std::make_unique<VideoMaterialInfo>();
    if (dict.HasKey("VideoPath")) {
        record->path = dict.Get("VideoPath").ToPath();
    } else {
        OV_LOGE("OVShaderDataModel::ReadConfig: please set the VideoPath");
    }
    if (dict.HasKey("VideoType")) {
        record->type = dict.Get("VideoType").ToInt();
    } else {
        OV_LOGE("OVShaderDataModel::ReadConfig: please set the VideoType");
    }
    if (dict.HasKey("VideoInfo")) record->params = IntList(dict.Get("VideoInfo").GetString());
    float rate = 1000.0f / DefaultFrameDurationMs();
    if (dict.HasKey("VideoFrameRate")) {
        const float value = dict.Get("VideoFrameRate").ToFloat();
        if (value > 0.0f && std::isfinite(value)) {
            // Turns frames a second into milliseconds: a rate of 30 gives 33.33, stored as 33. A
            // very small rate can push the quotient past the int32 range, where the cast would be
            // undefined, so it is capped at INT32_MAX below.
            rate = 1000.0f / value;
        } else {
            OV_LOGE("OVShaderDataModel::ReadConfig: %s: VideoFrameRate %f is no rate; 24 kept",
                    mKey.c_str(), static_cast<double>(value));
            rate = 1000.0f / kDefaultFrameDurationMs;
        }
    }
    // The record's rate field is then used as the frame period in milliseconds.
    record->fps = rate >= static_cast<float>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(std::trunc(rate));
    record->loop = true;
    record->shared = false;
    if (dict.HasKey("GenUV")) input->genUV = dict.Get("GenUV").ToInt() > 0;
    if (dict.HasKey("GenWH")) input->genWH = dict.Get("GenWH").ToInt() > 0;
    if (dict.HasKey("GenIndex")) input->genIndex = dict.Get("GenIndex").ToInt() > 0;
    input->SetVideoRecord(std::move(record));
    SetInput(kShaderDataVideo, mKey, std::move(input));
}

void OVShaderDataModel::Reset() {
    // Clearing the flag makes a second Reset without an upload in between do nothing, so a video
    // is not rewound twice.
    if (!mApplied) return;
    mApplied = false;
    // A complete record is 5 entries of 4 bytes; the size test keeps the copy inside the buffer
    // when SetValue was given fewer.
    if ((mDataType == kShaderDataSeqFloat || mDataType == kShaderDataSeqInt) && mValue.size() >= 20) {
        // Entry 4 (current) = entry 3 (start), for floats and ints alike.
        std::memcpy(mValue.data() + 16, mValue.data() + 12, 4);
    } else if (mDataType == kShaderDataVideo && mInput) {
        mInput->Reset();
    }
}

// Returns what the next upload will send, since NextUpload stores the advanced value after taking
// the current one. The bytes are copied out because the buffer is a plain byte array.
float OVShaderDataModel::SequenceFloat() const {
    if (mDataType != kShaderDataSeqFloat || mValue.size() < 20) return 0.0f;
    float value = 0.0f;
    std::memcpy(&value, mValue.data() + 16, 4);
    return value;
}

int32_t OVShaderDataModel::SequenceInt() const {
    if (mDataType != kShaderDataSeqInt || mValue.size() < 20) return 0;
    int32_t value = 0;
    std::memcpy(&value, mValue.data() + 16, 4);
    return value;
}

// The returned elements pointer leads into mValue, so it holds until the next SetValue, Release or
// CopyFrom on this parameter. An early return leaves dataType at -1, which Apply treats as nothing
// to send.
ShaderUpload OVShaderDataModel::NextUpload(int frame) {
    ShaderUpload upload;
    // Set even when there turns out to be nothing to upload.
    mApplied = true;
    if (mDataType == kShaderDataImage || mDataType == kShaderDataVideo) {
        if (mInput) {
            upload.dataType = mDataType;
            upload.intValue = static_cast<int32_t>(mInput->Texture());
        }
        return upload;
    }
    if (mValue.empty() || mElementCount <= 0) return upload;
    const int32_t size = ElementSize(mDataType);
    switch (mDataType) {
        case kShaderDataInt:
        case kShaderDataFloat:
        case kShaderDataTexture:
        case kShaderDataVec2:
        case kShaderDataVec3:
        case kShaderDataVec4:
        case kShaderDataVertex: {
            int32_t first = 0;
            upload.count = mElementCount;
            if (mLoop) {
                // The second remainder brings a negative frame into range: frame -1 with 3
                // elements gives (-1 + 3) % 3 = 2, the last element.
                first = ((frame % mElementCount) + mElementCount) % mElementCount;
                upload.count = 1;
            }
            upload.elements = mValue.data() + static_cast<size_t>(first) * size;
            if (mDataType == kShaderDataTexture) std::memcpy(&upload.intValue, upload.elements, 4);
            break;
        }
        case kShaderDataRandom: {
            float range[2];
            std::memcpy(range, mValue.data(), sizeof(range));
            std::mt19937& engine = RandomEngine();
            // Scales the draw to 0 to 1 with both ends included, so both limits of the range can
            // occur. With the range 2, 6 a unit of 0.25 gives 2 + 0.25 * 4 = 3.
            const double unit = static_cast<double>(engine() - engine.min()) /
                                static_cast<double>(engine.max() - engine.min());
            upload.floatValue = static_cast<float>(range[0] + unit * (static_cast<double>(range[1]) - range[0]));
            break;
        }
        case kShaderDataSeqFloat: {
            float record[5];
            std::memcpy(record, mValue.data(), sizeof(record));
            // The current value is taken before the step, so the first upload sends the start
            // value.
            upload.floatValue = record[4];
            const float minimum = record[0], range = record[1], step = record[2];
            if (range == 0.0f) {
                record[4] = minimum;  // no range to wrap in: the value rests at its minimum
            } else {
                const float x = record[4] + step - minimum;
                // Removes whole ranges from the distance to the minimum. With minimum 1, range 2,
                // step 0.75 and current 2.5, x is 2.25, one range of 2 is taken off, and 0.25 + 1
                // = 1.25 is stored.
                record[4] = x - std::trunc(x / range) * range + minimum;
            }
            std::memcpy(mValue.data() + 16, &record[4], 4);
            break;
        }
        case kShaderDataSeqInt: {
            int32_t record[5];
            std::memcpy(record, mValue.data(), sizeof(record));
            upload.intValue = record[4];
            // The sums are formed in 64 bits because a difference of two int32 values can overflow
            // 32.
            const int64_t minimum = record[0], range = record[1], step = record[2];
            int64_t next = minimum;  // a range of 0 rests at the minimum
            // With minimum 10, range 4, step 3 and current 12 the next value is (2 + 3) % 4 + 10 =
            // 11, and the one after it 10. The test for 0 avoids a division by zero.
            if (range != 0) next = ((record[4] - minimum + step) % range) + minimum;
            record[4] = Saturate(next);
            std::memcpy(mValue.data() + 16, &record[4], 4);
            break;
        }
        default:
            return upload;
    }
    upload.dataType = mDataType;
    return upload;
}

// Checks the unit without advancing it; the caller adds 1 once the texture is bound, so a refused
// parameter uses up no unit.
bool OVShaderDataModel::TakeUnit(const int* textureUnit) const {
    GLint maxUnits = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    if (*textureUnit < 0 || *textureUnit >= maxUnits) {
        OV_LOGE("OVShaderDataModel::Apply(): %s: texture unit %d outside 0..%d", mKey.c_str(),
                *textureUnit, static_cast<int>(maxUnits) - 1);
        return false;
    }
    return true;
}

// Leaves the given unit active, so later texture calls that rely on the active unit act on this
// one.
void OVShaderDataModel::SetTexture(int unit, GLuint texture) const {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

void OVShaderDataModel::Apply(CGLProgram* program, int* textureUnit, int frame, int vertexCount) {
    // Cleared before any return, so that Unapply after an Apply that did nothing does not disable
    // arrays from an earlier draw. With a null program or unit the method leaves before
    // NextUpload, and sequences do not advance.
    mArrayEnabled = false;
    mUVArrayEnabled = false;
    if (!program || !textureUnit) return;
    const ShaderUpload upload = NextUpload(frame);
    const char* key = mKey.c_str();
    switch (upload.dataType) {
        case kShaderDataInt:
            program->SetUniform1iv(key, upload.count, static_cast<const int*>(upload.elements));
            break;
        case kShaderDataFloat:
            program->SetUniform1fv(key, upload.count, static_cast<const float*>(upload.elements));
            break;
        case kShaderDataVec2:
            program->SetUniform2fv(key, upload.count, static_cast<const float*>(upload.elements));
            break;
        case kShaderDataVec3:
            program->SetUniform3fv(key, upload.count, static_cast<const float*>(upload.elements));
            break;
        case kShaderDataVec4:
            program->SetUniform4fv(key, upload.count, static_cast<const float*>(upload.elements));
            break;
        case kShaderDataVertex: {
            const auto* vertices = static_cast<const float*>(upload.elements);
            // Four listed vertices serve a draw of 4 as an array; with three, vertex 0 holds for
            // the whole draw. The loop test is needed because a looped upload has a count of 1,
            // which a draw of one vertex would otherwise accept as an array.
            if (!mLoop && upload.count >= vertexCount) {
                // The pointer leads into mValue and no copy is made here, so changing or releasing
                // the value before the draw would leave it dangling.
                program->SetVertexAttribPointer(key, 2, GL_FLOAT, false, 0, vertices);
                mArrayEnabled = true;
            } else {
                // Too few vertices for an array: the selected vertex holds for the whole draw.
                const GLint location = program->AttribLocation(key);
                if (location < 0) {
                    OV_LOGE("OVShaderDataModel::Apply(): attribute %s not found in program %u", key,
                            program->Program());
                    break;
                }
                // An enabled array takes precedence over the constant attribute, so one left on at
                // this location must be turned off first.
                glDisableVertexAttribArray(static_cast<GLuint>(location));
                glVertexAttrib2f(static_cast<GLuint>(location), vertices[0], vertices[1]);
            }
            break;
        }
        case kShaderDataTexture:
            if (!TakeUnit(textureUnit)) break;
            // A list of several texture ids still takes one unit: NextUpload picks the first id,
            // or the one for the frame when looping.
            SetTexture(*textureUnit, static_cast<GLuint>(upload.intValue));
            // A sampler uniform takes the index of the unit, not the texture id.
            program->SetUniform1i(key, *textureUnit);
            *textureUnit += 1;
            break;
        case kShaderDataRandom:
        case kShaderDataSeqFloat:
            program->SetUniform1f(key, upload.floatValue);
            break;
        case kShaderDataSeqInt:
            program->SetUniform1i(key, upload.intValue);
            break;
        case kShaderDataImage:
        case kShaderDataVideo: {
            if (upload.intValue == 0 || !mInput) break;  // no texture: no unit taken
            if (!TakeUnit(textureUnit)) break;
            SetTexture(*textureUnit, static_cast<GLuint>(upload.intValue));
            program->SetUniform1i(key, *textureUnit);
            if (mInput->genUV && mInput->UVArray()) {
                const std::string name = mKey + "UV";
                // The coordinate array covers 4 vertices, so a longer draw would read past its
                // end; the texture itself stays bound in that case.
                if (vertexCount <= 4) {
                    program->SetVertexAttribPointer(name.c_str(), 2, GL_FLOAT, false, 0, mInput->UVArray());
                    mUVArrayEnabled = true;
                } else {
                    OV_LOGE("OVShaderDataModel::Apply(): %s holds 4 vertices, the draw uses %d",
                            name.c_str(), vertexCount);
                }
            }
            if (mInput->genWH) {
                program->SetUniform1i((mKey + "Width").c_str(), mInput->Width());
                program->SetUniform1i((mKey + "Height").c_str(), mInput->Height());
            }
            if (mDataType == kShaderDataVideo && mInput->genIndex)
                program->SetUniform1i((mKey + "Index").c_str(), mInput->FrameIndex());
            *textureUnit += 1;
            break;
        }
        default:
            break;
    }
}

// Needs the program that Apply was given, since the arrays are named by key. The flags are cleared
// afterwards, so a repeated call does nothing.
void OVShaderDataModel::Unapply(CGLProgram* program) {
    if (!program) return;
    if (mArrayEnabled) program->DisableVertexAttribArray(mKey.c_str());
    if (mUVArrayEnabled) program->DisableVertexAttribArray((mKey + "UV").c_str());
    mArrayEnabled = false;
    mUVArrayEnabled = false;
}

}  // namespace Orvix
