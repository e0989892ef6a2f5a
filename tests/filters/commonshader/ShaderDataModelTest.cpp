// The shader parameter model without GL: reading every data type, refusing malformed
// entries, and what each upload carries over frames (sequences, loops, random values).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "CommonShaderTestUtil.h"
#include "filters/OVShaderDataModel.h"
#include "filters/OVShaderTextureStruct.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// more is raw XML placed after the two common keys, in the same dictionary. Nothing is escaped, so
// it has to be complete key and string pairs.
std::string Entry(const std::string& key, const std::string& type, const std::string& more) {
    return "<key>Key</key><string>" + key + "</string><key>DataType</key><string>" + type + "</string>" + more;
}

std::string Value(const std::string& text) { return "<key>Value</key><string>" + text + "</string>"; }

// Copies the value bytes out so that they can be compared as a vector. A parameter without bytes
// gives an empty vector, and GetValue() is not touched.
std::vector<int32_t> Ints(const OVShaderDataModel& p) {
    std::vector<int32_t> out(static_cast<size_t>(p.ByteCount()) / 4);
    if (!out.empty()) std::memcpy(out.data(), p.GetValue(), out.size() * 4);
    return out;
}

// The length comes from the byte count, not the element count, so the floats of an incomplete
// element are seen too: "1,2,3,4" read as vec3 gives four floats here although ElementCount() is
// 1.
std::vector<float> Floats(const OVShaderDataModel& p) {
    std::vector<float> out(static_cast<size_t>(p.ByteCount()) / 4);
    if (!out.empty()) std::memcpy(out.data(), p.GetValue(), out.size() * 4);
    return out;
}

// elements and bytes are stated separately because one does not follow from the other: a vec3 with
// four floats is 1 element but 16 bytes, not 12. Each case fills one of the two value lists; the
// empty one is not compared.
struct ReadCase {
    const char* name;
    std::string body;
    int32_t type;
    int32_t elements;
    int32_t bytes;
    bool loop;
    std::vector<int32_t> ints;   // expected value bytes as ints (int-like types)
    std::vector<float> floats;   // or as floats
};

// Checks what ReadConfig stores before any upload. The fixed-size types are brought to their
// length: random holds two numbers, so "5" becomes 5, 0 and "1, 2, 3" loses its 3. A sequence
// reads four numbers and stores five, the last a copy of the fourth: "0,4,1" becomes 0, 4, 1, 0,
// 0, and "1,2,3,4,5,6,7" becomes 1, 2, 3, 4, 4.
TEST(ShaderDataModelTest, ReadsEveryListTypeFromItsDictionary) {
    const std::vector<ReadCase> cases = {
        {"int", Entry("u", "int", Value("1, 2;3")), kShaderDataInt, 3, 12, false, {1, 2, 3}, {}},
        {"int loop", Entry("u", "int", Value("1,2,3") + "<key>LoopSetting</key><string>1</string>"),
         kShaderDataInt, 3, 12, true, {1, 2, 3}, {}},
        {"loop text true reads false", Entry("u", "int", Value("4") + "<key>LoopSetting</key><string>true</string>"),
         kShaderDataInt, 1, 4, false, {4}, {}},
        {"texture", Entry("u", "texture", Value("7,9")), kShaderDataTexture, 2, 8, false, {7, 9}, {}},
        {"float, blanks separate", Entry("u", "float", Value("0.25 0.5")), kShaderDataFloat, 2, 8, false, {}, {0.25f, 0.5f}},
        {"vec2", Entry("u", "vec2", Value("1,2,3,4")), kShaderDataVec2, 2, 16, false, {}, {1, 2, 3, 4}},
        {"vec3 six floats", Entry("u", "vec3", Value("1,2,3,4,5,6")), kShaderDataVec3, 2, 24, false, {}, {1, 2, 3, 4, 5, 6}},
        {"vec3 partial element", Entry("u", "vec3", Value("1,2,3,4")), kShaderDataVec3, 1, 16, false, {}, {1, 2, 3, 4}},
        {"vec4", Entry("u", "vec4", Value("0.1,0.2,0.3,0.4")), kShaderDataVec4, 1, 16, false, {}, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"vertex", Entry("u", "vertex", Value("0,0, 1,0, 0,1, 1,1")), kShaderDataVertex, 4, 32, false, {}, {0, 0, 1, 0, 0, 1, 1, 1}},
        {"random padded", Entry("u", "random", "<key>RandomRange</key><string>5</string>"), kShaderDataRandom, 2, 8,
         false, {}, {5, 0}},
        {"random cut", Entry("u", "random", "<key>RandomRange</key><string>1, 2, 3</string>"), kShaderDataRandom, 2, 8,
         false, {}, {1, 2}},
        {"seqfloat", Entry("u", "seqfloat", Value("0, 1, 0.25, 0.5")), kShaderDataSeqFloat, 5, 20, false, {},
         {0, 1, 0.25f, 0.5f, 0.5f}},
        {"seqint padded", Entry("u", "seqint", Value("0,4,1")), kShaderDataSeqInt, 5, 20, false, {0, 4, 1, 0, 0}, {}},
        {"seqint cut", Entry("u", "seqint", Value("1,2,3,4,5,6,7")), kShaderDataSeqInt, 5, 20, false, {1, 2, 3, 4, 4}, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        DictText dict(c.body);
        OVShaderDataModel p;
        ASSERT_TRUE(p.ReadConfig(dict.Dict()));
        EXPECT_EQ(p.GetKey(), "u");
        EXPECT_EQ(p.DataType(), c.type);
        EXPECT_EQ(p.ElementCount(), c.elements);
        EXPECT_EQ(p.ByteCount(), c.bytes);
        EXPECT_EQ(p.Loop(), c.loop);
        if (!c.ints.empty()) {
            EXPECT_EQ(Ints(p), c.ints);
        }
        if (!c.floats.empty()) {
            EXPECT_EQ(Floats(p), c.floats);
        }
    }
}

// Two degrees of failure are told apart by accepted: without a usable key or type the entry is
// refused, while a missing value is logged and the parameter is still read, only empty.
struct BadCase {
    const char* name;
    std::string body;
    bool accepted;                    // ReadConfig's answer
    std::vector<std::string> logged;  // fragments of error lines that must appear
};

// In both kinds of failure the parameter has to end up without a value, so a caller that goes on
// to upload it sends nothing.
TEST(ShaderDataModelTest, MalformedEntriesAreRefusedOrLeftWithoutValueWithALogLine) {
    const std::vector<BadCase> cases = {
        {"no key", "<key>DataType</key><string>int</string>" + Value("1"), false,
         {"OVShaderDataModel::ReadConfig: param is invalid, please set the key."}},
        {"empty key", Entry("", "int", Value("1")), false, {"please set the key."}},
        {"no data type", "<key>Key</key><string>u</string>" + Value("1"), false,
         {"OVShaderDataModel::ReadConfig: param is invalid, please set the data type."}},
        {"type names are case-sensitive", Entry("u", "Float", Value("1")), false,
         {"OVShaderDataModel::ReadConfig: Float data type is invalid."}},
        {"unknown type", Entry("u", "vec5", Value("1")), false, {"vec5 data type is invalid."}},
        {"int without Value", Entry("u", "int", ""), true, {"OVShaderDataModel::ReadConfig: please set the Value"}},
        {"vec2 without Value", Entry("u", "vec2", ""), true, {"please set the Value"}},
        {"random without range", Entry("u", "random", Value("1,2")), true,
         {"OVShaderDataModel::ReadConfig: please set the RandomRange"}},
        {"seqint without Value", Entry("u", "seqint", ""), true, {"OVShaderDataModel::ReadConfig: please set the SeqParams"}},
        {"image without path", Entry("u", "image", ""), true, {"OVShaderDataModel::ReadConfig: please set the ImagePath"}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before ReadConfig so that it catches the lines logged while reading, and anew
        // for each case so that a line from an earlier case cannot satisfy this one.
        LogCapture log;
        DictText dict(c.body);
        OVShaderDataModel p;
        EXPECT_EQ(p.ReadConfig(dict.Dict()), c.accepted);
        // Only fragments are searched for, so a case can pin the whole message or just the part
        // that tells it from the others. The dump shows what was logged instead.
        for (const std::string& fragment : c.logged) EXPECT_TRUE(log.HasError({fragment})) << log.Dump();
        EXPECT_FALSE(p.HasValue());
        // A parameter without value uploads nothing.
        EXPECT_EQ(p.NextUpload(0).dataType, -1);
    }
}

// For an image the value is not a block of numbers but the input structure itself, which carries
// the resolved path and the generation flags. Reading only records these; it needs neither the
// file nor GL.
TEST(ShaderDataModelTest, ImageEntryResolvesItsPathAndGenFlags) {
    DictText dict(Entry("uMask", "image",
                        "<key>ImagePath</key><string>mask.png</string><key>GenUV</key><string>1</string>"
                        "<key>GenWH</key><string>1</string><key>GenIndex</key><string>1</string>"));
    OVShaderDataModel p;
    ASSERT_TRUE(p.ReadConfig(dict.Dict()));
    // Stops the test here if there is no input structure, since the checks below dereference it.
    ASSERT_NE(p.Input(), nullptr);
    EXPECT_EQ(p.GetValue(), p.Input());
    EXPECT_EQ(p.Input()->ImagePath(), CommonShaderData("res/mask.png"));
    EXPECT_TRUE(p.Input()->genUV);
    EXPECT_TRUE(p.Input()->genWH);
    EXPECT_FALSE(p.Input()->genIndex);  // an image has no frame index
    EXPECT_EQ(p.Input()->VideoRecord(), nullptr);
    EXPECT_EQ(p.Input()->Texture(), 0u);  // nothing loads before Prepare
}

// The expected period is 1000 divided by a number, with the fraction dropped. That number is
// VideoFrameRate when it is given, otherwise the published duration: 30 gives 33, 100 gives 10,
// and 2000 gives 0. A rate of 0 cannot be divided by; it is logged and the result is the same 24
// as without the key.
struct VideoCase {
    const char* name;
    std::string keys;
    float publishedDurationMs;  // the default frame period while reading
    int32_t periodMs;           // the record's rate field, used as ms per frame
    bool logged;
};

// The keys in base are the same for all cases, so only the rate and the published duration can
// change the period. The remaining record fields must come out alike each time.
TEST(ShaderDataModelTest, VideoEntryFillsItsRecord) {
    const std::string base = "<key>VideoPath</key><string>clip.png</string><key>VideoType</key><string>2</string>"
                             "<key>VideoInfo</key><string>1,1,3,3</string><key>GenIndex</key><string>1</string>";
    const std::vector<VideoCase> cases = {
        {"default rate", "", OVShaderDataModel::kDefaultFrameDurationMs, 24, false},
        {"30 frames a second", "<key>VideoFrameRate</key><string>30</string>", OVShaderDataModel::kDefaultFrameDurationMs,
         33, false},
        {"published part period", "", 100.0f, 10, false},
        {"rate above 1000", "<key>VideoFrameRate</key><string>2000</string>", OVShaderDataModel::kDefaultFrameDurationMs,
         0, false},
        {"rate 0 refused", "<key>VideoFrameRate</key><string>0</string>", OVShaderDataModel::kDefaultFrameDurationMs, 24,
         true},
    };
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // This setting is static and is consulted while reading, so it has to be in place before
        // ReadConfig runs.
        OVShaderDataModel::SetDefaultFrameDurationMs(c.publishedDurationMs);
        DictText dict(Entry("uVid", "video", base + c.keys));
        OVShaderDataModel p;
        ASSERT_TRUE(p.ReadConfig(dict.Dict()));
        // Put back at once because the setting is shared by all parameters, including those of
        // later cases and tests. The record already holds its period, so the checks below are not
        // affected.
        OVShaderDataModel::SetDefaultFrameDurationMs(OVShaderDataModel::kDefaultFrameDurationMs);
        ASSERT_NE(p.Input(), nullptr);
        const VideoMaterialInfo* record = p.Input()->VideoRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->path, CommonShaderData("res/clip.png"));
        EXPECT_EQ(record->type, 2);
        EXPECT_EQ(record->params, (std::vector<int32_t>{1, 1, 3, 3}));
        EXPECT_EQ(record->fps, c.periodMs);
        EXPECT_TRUE(record->loop);
        EXPECT_FALSE(record->shared);
        // Unlike an image, a video accepts GenIndex, because it has frames to number. Its path
        // goes into the record and the image path stays empty.
        EXPECT_TRUE(p.Input()->genIndex);
        EXPECT_TRUE(p.Input()->ImagePath().empty());
        EXPECT_EQ(log.ErrorCount() > 0, c.logged) << log.Dump();
    }
}

// A missing path or type is only logged: reading goes on to the flags that follow, and the record
// exists with its default period. The 24 expected here relies on the default frame duration being
// in force, so a test that changes it must restore it.
TEST(ShaderDataModelTest, VideoEntryWithoutPathOrTypeKeepsReading) {
    LogCapture log;
    DictText dict(Entry("uVid", "video", "<key>GenUV</key><string>1</string>"));
    OVShaderDataModel p;
    ASSERT_TRUE(p.ReadConfig(dict.Dict()));
    EXPECT_TRUE(log.HasError({"please set the VideoPath"}));
    EXPECT_TRUE(log.HasError({"please set the VideoType"}));
    ASSERT_NE(p.Input(), nullptr);
    EXPECT_TRUE(p.Input()->genUV);
    ASSERT_NE(p.Input()->VideoRecord(), nullptr);
    EXPECT_EQ(p.Input()->VideoRecord()->fps, 24);
}

// Uploads of a sequence over successive frames.
std::vector<double> Uploads(OVShaderDataModel& p, int count) {
    std::vector<double> out;
    for (int frame = 0; frame < count; ++frame) {
        const ShaderUpload u = p.NextUpload(frame);
        // dataType tells which field of the upload is filled. Both are widened to double, which
        // holds every int32 and float exactly, so one expected list serves both sequence types.
        out.push_back(u.dataType == kShaderDataSeqInt ? u.intValue : u.floatValue);
    }
    return out;
}

// The length of uploads also decides how many frames are run, so a case must list enough values to
// show the wrap.
struct SequenceCase {
    const char* name;
    std::string body;
    std::vector<double> uploads;
};

// The four numbers are minimum, range, step and start. An upload hands out the current value and
// then moves on by minimum + (value - minimum + step) % range. With "10, 5, 2, 12" that is 12,
// then 14, then 10 + 6 % 5 = 11, then 13, then 10 + 5 % 5 = 10, then 12. The remainder keeps its
// sign, so "0, 3, -1, 2" counts down past the minimum to -2 before it returns to 0. With range 0
// there is no remainder to take, and the value goes to the minimum after the first upload.
TEST(ShaderDataModelTest, SequencesStepAndWrapOverFrames) {
    const std::vector<SequenceCase> cases = {
        {"seqfloat", Entry("s", "seqfloat", Value("0, 1, 0.25, 0.5")), {0.5, 0.75, 0, 0.25, 0.5, 0.75}},
        {"seqint", Entry("s", "seqint", Value("10, 5, 2, 12")), {12, 14, 11, 13, 10, 12}},
        {"seqint padded", Entry("s", "seqint", Value("0, 4, 1")), {0, 1, 2, 3, 0, 1}},
        {"seqint counting down, truncating remainder", Entry("s", "seqint", Value("0, 3, -1, 2")), {2, 1, 0, -1, -2, 0}},
        {"seqint range 0 rests at the minimum", Entry("s", "seqint", Value("3, 0, 1, 5")), {5, 3, 3}},
        {"seqfloat range 0 rests at the minimum", Entry("s", "seqfloat", Value("0.5, 0, 0.1, 0.75")), {0.75, 0.5, 0.5}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        DictText dict(c.body);
        OVShaderDataModel p;
        ASSERT_TRUE(p.ReadConfig(dict.Dict()));
        const std::vector<double> got = Uploads(p, static_cast<int>(c.uploads.size()));
        ASSERT_EQ(got.size(), c.uploads.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.uploads[i], 1e-6) << "upload " << i;
        // Reset after an upload starts again at the start value.
        EXPECT_TRUE(p.Applied());
        // Reset clears the applied mark as well as the running value. The start has to be kept
        // apart from the running value, or it would be lost after the first step.
        p.Reset();
        EXPECT_FALSE(p.Applied());
        EXPECT_NEAR(Uploads(p, 1)[0], c.uploads[0], 1e-6);
    }
}

TEST(ShaderDataModelTest, ExtremeIntegerSequenceSaturatesInsteadOfOverflowing) {
    // 47 + 1 + 2147483600 does not fit: the value stops at the int32 limit.
    DictText dict(Entry("s", "seqint", Value("2147483600, 100, 1, 2147483647")));
    OVShaderDataModel p;
    ASSERT_TRUE(p.ReadConfig(dict.Dict()));
    // The first upload is the start value, which is already the limit, so it proves nothing about
    // the step. The step taken after it is what saturates, and SequenceInt() shows the result; a
    // wrapped sum would be negative here.
    EXPECT_EQ(p.NextUpload(0).intValue, 2147483647);
    EXPECT_EQ(p.SequenceInt(), 2147483647);
}

// count is in elements, not in numbers: the whole vec3 list has count 2 but six floats.
struct LoopCase {
    const char* name;
    std::string body;
    int frame;
    int32_t count;
    std::vector<float> floats;  // the selected elements (float types)
    std::vector<int32_t> ints;  // or ints
};

// With LoopSetting the element is chosen by the frame modulo the element count: frame 4 of three
// ints takes index 1, the value 2. A negative frame wraps to the end, so -1 takes index 2, the
// value 3, where a plain C++ remainder would give index -1. Without LoopSetting the frame is
// ignored and the whole list goes up.
TEST(ShaderDataModelTest, LoopSettingUploadsOneElementPerFrame) {
    const std::string loop = "<key>LoopSetting</key><string>1</string>";
    const std::vector<LoopCase> cases = {
        {"int loop frame 0", Entry("u", "int", Value("1,2,3") + loop), 0, 1, {}, {1}},
        {"int loop frame 1", Entry("u", "int", Value("1,2,3") + loop), 1, 1, {}, {2}},
        {"int loop frame 2", Entry("u", "int", Value("1,2,3") + loop), 2, 1, {}, {3}},
        {"int loop frame 4", Entry("u", "int", Value("1,2,3") + loop), 4, 1, {}, {2}},
        {"int loop negative frame", Entry("u", "int", Value("1,2,3") + loop), -1, 1, {}, {3}},
        {"int whole list", Entry("u", "int", Value("1,2,3")), 4, 3, {}, {1, 2, 3}},
        {"vec3 two elements", Entry("u", "vec3", Value("1,2,3,4,5,6")), 1, 2, {1, 2, 3, 4, 5, 6}, {}},
        {"vec3 loop frame 1", Entry("u", "vec3", Value("1,2,3,4,5,6") + loop), 1, 1, {4, 5, 6}, {}},
        {"texture loop even", Entry("u", "texture", Value("7,9") + loop), 6, 1, {}, {7}},
        {"texture loop odd", Entry("u", "texture", Value("7,9") + loop), 3, 1, {}, {9}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        DictText dict(c.body);
        OVShaderDataModel p;
        ASSERT_TRUE(p.ReadConfig(dict.Dict()));
        const ShaderUpload u = p.NextUpload(c.frame);
        EXPECT_EQ(u.dataType, p.DataType());
        // Must hold before the copies below, which read as many bytes from elements as the
        // expected count asks for.
        ASSERT_EQ(u.count, c.count);
        // Turns elements into 4-byte numbers: one vec3 is 1 * 12 / 4 = 3, two are 6.
        const int32_t scalars = c.count * OVShaderDataModel::ElementSize(p.DataType()) / 4;
        if (!c.floats.empty()) {
            std::vector<float> got(static_cast<size_t>(scalars));
            std::memcpy(got.data(), u.elements, got.size() * 4);
            EXPECT_EQ(got, c.floats);
        } else {
            std::vector<int32_t> got(static_cast<size_t>(scalars));
            std::memcpy(got.data(), u.elements, got.size() * 4);
            EXPECT_EQ(got, c.ints);
        }
    }
}

// Each upload draws a new number, so the order and count of calls determine what a given seed
// produces.
std::vector<float> RandomDraws(OVShaderDataModel& p, int count) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) out.push_back(p.NextUpload(i).floatValue);
    return out;
}

// The seed is static, not part of a parameter, so it is set again right before each series. Any
// other draw in between would shift the numbers and break the comparison.
TEST(ShaderDataModelTest, RandomValuesStayInRangeAndRepeatWithTheSameSeed) {
    DictText dict(Entry("r", "random", "<key>RandomRange</key><string>0.25, 0.75</string>"));
    OVShaderDataModel p;
    ASSERT_TRUE(p.ReadConfig(dict.Dict()));
    OVShaderDataModel::SeedRandom(42);
    const std::vector<float> first = RandomDraws(p, 50);
    OVShaderDataModel::SeedRandom(42);
    EXPECT_EQ(RandomDraws(p, 50), first);
    OVShaderDataModel::SeedRandom(43);
    EXPECT_NE(RandomDraws(p, 50), first);
    std::set<float> distinct(first.begin(), first.end());
    // Not all 50 need to differ, since two draws may coincide; the margin still rules out a value
    // that is drawn once and then kept.
    EXPECT_GT(distinct.size(), 40u);  // a new number on every upload
    for (float v : first) {
        EXPECT_GE(v, 0.25f);
        EXPECT_LE(v, 0.75f);
    }

    // A single number is padded to the pair 5, 0, so the first bound is the larger one. The draws
    // still have to lie between the two, whichever comes first.
    DictText padded(Entry("r", "random", "<key>RandomRange</key><string>5</string>"));
    OVShaderDataModel q;
    ASSERT_TRUE(q.ReadConfig(padded.Dict()));
    for (float v : RandomDraws(q, 200)) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 5.0f);
    }
}

// A copy stands for the same parameter, so it takes over the id in place of the one it was created
// with, but it gets an input structure of its own.
TEST(ShaderDataModelTest, CopiesKeepIdLoopAndGenFlagsButNoTexture) {
    DictText dict(Entry("uMask", "image",
                        "<key>ImagePath</key><string>mask.png</string><key>GenUV</key><string>1</string>"));
    OVShaderDataModel image;
    ASSERT_TRUE(image.ReadConfig(dict.Dict()));
    OVShaderDataModel imageCopy;
    EXPECT_NE(imageCopy.GetId(), image.GetId());
    imageCopy.CopyFrom(image);
    EXPECT_EQ(imageCopy.GetId(), image.GetId());
    ASSERT_NE(imageCopy.Input(), nullptr);
    // Different pointers: the copy must not share the structure, or a change to one parameter's
    // input would show in the other.
    EXPECT_NE(imageCopy.Input(), image.Input());
    EXPECT_EQ(imageCopy.Input()->ImagePath(), image.Input()->ImagePath());
    EXPECT_TRUE(imageCopy.Input()->genUV);
    EXPECT_EQ(imageCopy.Input()->Texture(), 0u);

    DictText seqDict(Entry("u", "seqint", Value("0, 4, 1")));
    OVShaderDataModel seq;
    ASSERT_TRUE(seq.ReadConfig(seqDict.Dict()));
    // Set by hand because the entry has no LoopSetting; with the default of false a flag that was
    // not copied would go unnoticed.
    seq.SetLoop(true);
    // One upload moves the value from 0 to 1 and marks the source as applied. The copy must take
    // the moved value but not the mark.
    seq.NextUpload(0);
    OVShaderDataModel seqCopy;
    seqCopy.CopyFrom(seq);
    EXPECT_EQ(seqCopy.GetId(), seq.GetId());
    EXPECT_TRUE(seqCopy.Loop());
    EXPECT_FALSE(seqCopy.Applied());
    EXPECT_EQ(seqCopy.SequenceInt(), 1);  // the value as it stood
    EXPECT_EQ(Ints(seqCopy), Ints(seq));
}

// Only differences are compared, because parameters made by earlier tests have already used up
// ids. The three must be created one after another with no other parameter between them.
TEST(ShaderDataModelTest, EveryNewParameterTakesTheNextId) {
    OVShaderDataModel a, b, c;
    EXPECT_EQ(b.GetId(), a.GetId() + 1);
    EXPECT_EQ(c.GetId(), b.GetId() + 1);
}

// The position in this list is the expected type id, from 0 for int to 11 for video, so a new or
// moved type has to change here as well. Sizes are in bytes per element.
TEST(ShaderDataModelTest, TypeTableNamesAndSizes) {
    const std::vector<std::pair<const char*, int32_t>> names = {
        {"int", 4}, {"float", 4}, {"texture", 4}, {"vec2", 8}, {"vec3", 12}, {"vec4", 16},
        {"vertex", 8}, {"random", 4}, {"seqfloat", 4}, {"seqint", 4}, {"image", 4}, {"video", 4}};
    for (size_t i = 0; i < names.size(); ++i) {
        // Starts at a value that is no type id, so a lookup that succeeds without writing its
        // result fails the comparison.
        int32_t id = -1;
        ASSERT_TRUE(OVShaderDataModel::DataTypeId(names[i].first, &id)) << names[i].first;
        EXPECT_EQ(id, static_cast<int32_t>(i));
        EXPECT_EQ(OVShaderDataModel::ElementSize(id), names[i].second);
    }
    // An unknown name, here one that differs only in case, is refused even with no place for the
    // result. An id just past the table has size 0.
    EXPECT_FALSE(OVShaderDataModel::DataTypeId("Int", nullptr));
    EXPECT_EQ(OVShaderDataModel::ElementSize(12), 0);
}

}  // namespace
}  // namespace Orvix::Test
