// The engine's logged errors as the windows tell them: in the window's language, the file
// named, the function that logged left out; one language on a line.
#include "shell/UiReason.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvix {
namespace {

// One logged message and the reason expected in each language. The file is the path the caller is
// already telling the user about: where the message opens with it, the reason leaves it out, while
// an empty file keeps the path in the reason. The name labels a failure.
struct Case {
    const char* name;
    std::string message;
    std::string file;
    std::string chinese;
    std::string english;
};

TEST(UiReasonTest, EngineMessagesInTheWindowsLanguage) {
    const Case cases[] = {
        {"picture missing", "LoadTextureFromFile(): /m/res/a.png: cannot open the file", "",
         "/m/res/a.png：文件不存在或无法打开", "/m/res/a.png: missing or cannot be opened"},
        {"picture too large for a texture",
         "LoadTextureFromFile(): /m/res/big.png: the image is 9000x9000, larger than the largest texture (8192 a "
         "side); refused",
         "", "/m/res/big.png：图片为 9000x9000，超过最大纹理尺寸（边长 8192 像素），未载入",
         "/m/res/big.png: the picture is 9000x9000, larger than the largest texture (8192 pixels a side); not loaded"},
        {"picture over the pixel bound",
         "LoadImagePixels(): /m/p.jpg: the image is 10000x8000, over 64 megapixels; refused", "",
         "/m/p.jpg：图片为 10000x8000，超过 64 百万像素，未载入",
         "/m/p.jpg: the picture is 10000x8000, over 64 megapixels; not loaded"},
        {"file too large",
         "LoadImagePixels(): /m/p.png: the file has 300000000 bytes, more than an image of 64 megapixels needs; "
         "refused",
         "", "/m/p.png：文件有 300000000 字节，超过 64 百万像素的图片所需，未载入",
         "/m/p.png: the file has 300000000 bytes, more than a picture of 64 megapixels needs; not loaded"},
        {"not a picture", "LoadTextureFromFile(): /m/x.png: not a readable image (corrupt or unknown format)", "",
         "/m/x.png：不是可读的图片（已损坏或格式未知）",
         "/m/x.png: not a readable picture (damaged or of an unknown format)"},
        {"shader refused", "Could not compile shader 35632 (/m/res/vignette.fs):\n0:11(43): error: `uGain' undeclared\n",
         "", "着色器 /m/res/vignette.fs 第 11 行第 43 列无法编译：`uGain' undeclared",
         "shader /m/res/vignette.fs, line 11, column 43, does not compile: `uGain' undeclared"},
        {"program not linked", "Could not link program (vs:/m/a.vs,fs:/m/a.fs)\nerror: x", "",
         "着色器 /m/a.vs 与 /m/a.fs 无法链接成程序", "shaders /m/a.vs and /m/a.fs do not link into a program"},
        {"program failed", "CreateProgram failed! (vs:/m/a.vs,fs:/m/a.fs)", "", "无法用着色器 /m/a.vs 与 /m/a.fs 建立程序",
         "no program could be built from the shaders /m/a.vs and /m/a.fs"},
        {"sky box picture missing",
         "Makeup3DSkyBoxPart::Prepare(): /m/sky.plist: the sky box is refused and draws nothing: picture 3 (top) "
         "/m/top.png does not load (missing, or not a readable picture); a sky box (cube map) needs six readable "
         "square pictures of one size: right, left, top, bottom, front and back (+X, -X, +Y, -Y, +Z, -Z)",
         "/m/sky.plist", "天空盒不绘制：第3张（上） /m/top.png 不存在或不是可读的图片",
         "the sky box draws nothing: picture 3 (Top) /m/top.png does not exist or is not a readable picture"},
        {"sky box sizes differ",
         "MGLSkyBox: picture 2 (left) /m/l.png is 512x512 but picture 1 (right) /m/r.png is 256x256; a sky box "
         "(cube map) needs six readable square pictures of one size; the sky box draws nothing",
         "", "天空盒不绘制：第2张（左） /m/l.png 是 512x512，而 第1张（右） /m/r.png 是 256x256",
         "the sky box draws nothing: picture 2 (Left) /m/l.png is 512x512 but picture 1 (Right) /m/r.png is 256x256"},
        {"sky box not square",
         "MGLSkyBox: all six pictures are 500x334 (picture 1 (right) /m/r.png and the others), which is not square; "
         "a sky box (cube map) needs six",
         "", "天空盒不绘制：六张图片都是 500x334，不是正方形",
         "the sky box draws nothing: all six pictures are 500x334, which is not square"},
        {"photo list opened as a material",
         "CShowView::LoadMakeupConfig(): /m/makeup.json: a still-image makeup list (3 looks, none marked "
         "\"support_real\"): the list holds no real-time material",
         "/m/makeup.json", "这是“照片美妆”（静态图片）用的妆容列表，其中没有实时效果；请在“照片美妆”中打开它",
         "this is a makeup list for the photo makeup tool (still pictures) and holds no real-time effect; open it in "
         "“Photo makeup”"},
        {"real-time list opened as a material",
         "CShowView::LoadMakeupConfig(): /m/list.json: a makeup list of real-time materials: it opens with the "
         "makeup-list button",
         "/m/list.json", "这是实时妆容列表：请用“载入美妆配置”打开，再在列表中选择妆容",
         "this is a list of real-time makeups: open it with “Load makeup list”, then choose a makeup in the list"},
        {"json that is neither", "CShowView::LoadMakeupConfig(): /m/x.json: the file name is not a material number",
         "/m/x.json", "既不是妆容列表，文件名也不是已载入列表中的妆容编号（<编号>.json）",
         "neither a makeup list nor a material of the loaded list (<number>.json)"},
        {"no such material", "CShowView::LoadMakeupConfig(): /m/7.json: no material 7 in the material list (3 materials)",
         "/m/7.json", "妆容列表中没有第 7 号妆容（共 3 个）", "the makeup list has no material 7 (3 materials)"},
        {"known reason after the file", "CShowView::LoadMakeupConfig(): /m/a.plist: no such file", "/m/a.plist",
         "文件不存在", "file not found"},
        // A sentence the tables do not know: the file it names and the log, never the sentence
        // in the other language.
        {"unknown English", "SomePart::Prepare(): /m/res/x.dat: the grid has too many rows for the mesh", "",
         "/m/res/x.dat 有问题，详情见日志", "/m/res/x.dat: the grid has too many rows for the mesh"},
        {"unknown Chinese", "配置文件中未发现FacePart键 (/m/b.plist)", "/m/b.plist", "配置文件中未发现FacePart键 (/m/b.plist)",
         "details are in the log"},
        {"summary line", "Error ret = -2 info:ERROR in load pixel shader! glGetError = 0", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both languages start from the same raw message, so a row shows that the numbers and
        // paths survive each translation alike.
        const std::string chinese = ReasonInWords(c.message, c.file, UiLanguage::Chinese);
        const std::string english = ReasonInWords(c.message, c.file, UiLanguage::English);
        EXPECT_EQ(chinese, c.chinese);
        EXPECT_EQ(english, c.english);
        // Matters most for the Chinese message the tables do not know: with an English window none
        // of its text may come through.
        EXPECT_FALSE(ContainsCjk(english)) << english;
        // A sentence passed through unchanged would bring its "Prepare():" along, so this guards
        // the removal of the prefix beyond the exact comparison above.
        EXPECT_EQ(english.find("()"), std::string::npos) << "no function name: " << english;
    }
}

// A program's failure after the compiler's message adds nothing; the same reason is told once.
TEST(UiReasonTest, TheCompilerSaysWhyAndTheProgramFailureIsLeftOut) {
    // The order is that of one failed load: the compiler's message, a summary line, the program
    // that could not be built, and then a picture reported twice. The summary gives no reason, the
    // program failure is dropped because a compile error is already told, and the second picture
    // message repeats the first, so five messages leave two reasons.
    const std::vector<std::string> messages{
        "Could not compile shader 35632 (/m/v.fs):\n0:3(1): error: syntax error\n",
        "Error ret = -2 info:ERROR in load pixel shader! glGetError = 0",
        "Error ret = -2 info:CreateProgram failed! (vs:/m/v.vs,fs:/m/v.fs)",
        "LoadTextureFromFile(): /m/a.png: cannot open the file",
        "LoadTextureFromFile(): /m/a.png: cannot open the file",
    };
    // The limit of 5 is as high as the number of messages, so whatever is missing was left out by
    // the rules and not by the limit.
    const std::vector<std::string> reasons = ReasonsInWords(messages, "", UiLanguage::English, 5);
    // Stops the test on a wrong count, since the lines below index both entries.
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons[0], "shader /m/v.fs, line 3, column 1, does not compile: syntax error");
    EXPECT_EQ(reasons[1], "/m/a.png: missing or cannot be opened");
    // The same messages hold two reasons, so a single one here shows the limit at work.
    EXPECT_EQ(ReasonsInWords(messages, "", UiLanguage::Chinese, 1).size(), 1u);
    // Alone, the program's failure is told.
    EXPECT_EQ(ReasonsInWords({messages[2]}, "", UiLanguage::Chinese, 2),
              std::vector<std::string>{"无法用着色器 /m/v.vs 与 /m/v.fs 建立程序"});
}

}  // namespace
}  // namespace Orvix
