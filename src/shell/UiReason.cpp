/*
 * Turns errors logged by the engine into a sentence for the window by recognising their fixed
 * English wording, so a change to that wording has to be followed here. ReasonInWords peels off
 * the wrapper, function name and file prefix, then tries the matchers from the most specific to
 * the most general. A parsing helper that does not recognise its text returns an empty string or
 * false, which lets the next matcher try. Text that nothing recognises passes through if it suits
 * the window's language. ReasonsInWords applies this to a list and drops empty and repeated
 * results.
 */
#include "shell/UiReason.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Orvix {
namespace {

// compare cuts the range to the text's length, so a text shorter than start is simply unequal and
// needs no length check first.
bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// "第 L 行第 C 列" (English: "line L, column C") from "... line L, column C" in an engine
// message; empty without one.
std::string LineAndColumn(const std::string& message, UiLanguage language) {
    const size_t at = message.find("line ");
    int line = 0, column = 0;
    // Both numbers have to be read. A message that gives a line without a column counts as having
    // no position.
    if (at == std::string::npos || std::sscanf(message.c_str() + at, "line %d, column %d", &line, &column) != 2)
        return std::string();
    return UiFormat(TextId::ReasonLineColumn, language, {std::to_string(line), std::to_string(column)});
}

// The shader file and the compiler's first line: "Could not compile shader 35632 (PATH):\nL:C(COL): error: TEXT".
// Mesa writes "0:11(43): error: ..."; others "ERROR: 0:11: ...".
std::string ShaderCompileReason(const std::string& message, UiLanguage language) {
    static const std::string kCompile = "Could not compile shader ";
    // For "Could not compile shader 35632 (/m/v.fs):\n0:11(43): error: x" the path lies between "
    // (" and "):\n", giving "/m/v.fs". The compiler's text starts three characters after close,
    // past the bracket, colon and line end.
    const size_t open = message.find(" ("), close = message.find("):\n");
    if (open == std::string::npos || close == std::string::npos || close < open) return std::string();
    const std::string path = message.substr(open + 2, close - open - 2);
    std::string compiler = message.substr(close + 3);
    compiler = compiler.substr(0, compiler.find('\n'));
    int source = 0, line = 0, column = 0, used = 0;
    // sscanf does not count %n in its result, so 3 alone does not show that the "): " after the
    // column matched; used stays 0 if it did not. For "0:11(43): error: x" used is 10, and the
    // rest begins at "error: ".
    if (std::sscanf(compiler.c_str(), "%d:%d(%d): %n", &source, &line, &column, &used) == 3 && used > 0) {
        std::string what = compiler.substr(static_cast<size_t>(used));
        if (StartsWith(what, "error: ")) what.erase(0, 7);
        return UiFormat(TextId::ReasonShaderCompile, language,
                        {path, std::to_string(line), std::to_string(column), what});
    }
    // Another layout keeps its numbers as part of the text: "ERROR: 0:11: bad" is shown as "0:11:
    // bad" after the path.
    if (StartsWith(compiler, "ERROR: ")) compiler.erase(0, 7);
    return UiFormat(TextId::ReasonShaderCompileNoLine, language, {path, compiler});
}

// "(vs:A,fs:B)" of the program messages: the two shader files.
bool ProgramFiles(const std::string& message, std::string* vertex, std::string* fragment) {
    const size_t vs = message.find("(vs:"), fs = message.find(",fs:"), end = message.find(')', fs);
    // A missing ",fs:" makes the search for ')' start at npos, which finds nothing, so all three
    // tests are sound. The outputs are written only after this check; on false the caller's
    // strings are unchanged.
    if (vs == std::string::npos || fs == std::string::npos || end == std::string::npos || fs < vs) return false;
    *vertex = message.substr(vs + 4, fs - vs - 4);
    *fragment = message.substr(fs + 4, end - fs - 4);
    return true;
}

// The face of a cube-face description, "picture 3 (top) PATH", in words; `end` is where
// the path ends (before " is ", " does not load" or " and the others").
std::string CubeFace(const std::string& text, size_t* consumed, const char* pathEnd, UiLanguage language) {
    static const std::pair<const char*, TextId> kFaces[] = {{"right", TextId::SbRight}, {"left", TextId::SbLeft},
                                                            {"top", TextId::SbTop},     {"bottom", TextId::SbBottom},
                                                            {"front", TextId::SbFront}, {"back", TextId::SbBack}};
    int number = 0, used = 0;
    char face[16] = {};
    // The width 15 leaves room for the NUL in face. used becomes the offset of the path, and it
    // stays 0 when the closing bracket is missing.
    if (std::sscanf(text.c_str(), "picture %d (%15[a-z]) %n", &number, face, &used) != 2 || used <= 0)
        return std::string();
    // Searching from the path's start keeps the blanks in "picture 3 (top) " from matching. The
    // caller picks pathEnd: a longer phrase such as " does not load" lets the path itself contain
    // blanks.
    const size_t end = text.find(pathEnd, static_cast<size_t>(used));
    if (end == std::string::npos) return std::string();
    TextId name = TextId::SbRight;
    for (const auto& known : kFaces)
        if (std::strcmp(face, known.first) == 0) name = known.second;
    // consumed may be null, and it is left untouched when the description is not recognised.
    if (consumed) *consumed = end;
    return UiFormat(TextId::SbFaceName, language, {std::to_string(number), UiText(name, language)}) + " " +
           text.substr(static_cast<size_t>(used), end - static_cast<size_t>(used));
}

// A sky box's refusal (render/CubeFaces.cpp: the fault, "; ", the rule) in words; empty
// when the text is not one.
std::string CubeFaceReason(const std::string& text, UiLanguage language) {
    // Without the rule part find gives npos, and substr then keeps the whole text as the fault.
    const std::string fault = text.substr(0, text.find("; a sky box (cube map) needs"));
    std::string told;
    int w = 0, h = 0, used = 0;
    size_t at = 0;
    if (StartsWith(fault, "picture ")) {
        const std::string face = CubeFace(fault, &at, " ", language);
        if (fault.find(" does not load") != std::string::npos) {
            const std::string unreadable = CubeFace(fault, &at, " does not load", language);
            if (unreadable.empty()) return std::string();
            told = UiFormat(TextId::ReasonSkyBoxUnreadable, language, {unreadable});
        } else {
            // Expects two faces and their sizes: "picture 1 (right) /a.png is 64x64 but picture 2
            // (left) /b.png is 32x32". The first size lies between " is " and " but ", here
            // "64x64"; rest starts at "picture 2" and is parsed the same way.
            const size_t is = fault.find(" is ");
            const size_t but = fault.find(" but ", is == std::string::npos ? 0 : is);
            if (is == std::string::npos || but == std::string::npos) return std::string();
            const std::string first = CubeFace(fault, nullptr, " is ", language);
            const std::string rest = fault.substr(but + 5);
            const std::string second = CubeFace(rest, nullptr, " is ", language);
            const size_t secondIs = rest.rfind(" is ");
            // A non-empty second also proves that rest contains " is ", so secondIs is a real
            // position when it is used below.
            if (first.empty() || second.empty() || face.empty()) return std::string();
            told = UiFormat(TextId::ReasonSkyBoxSizeDiffers, language,
                            {first, fault.substr(is + 4, but - is - 4), second, rest.substr(secondIs + 4)});
        }
    } else if (std::sscanf(fault.c_str(), "all six pictures are %dx%d %n", &w, &h, &used) == 2 && used > 0) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        int side = 0;
        // The offsets 24 and 16 used below are the lengths of these two phrases, so they must
        // change together with them. "larger than the 4096x4096" gives side 4096, as one number is
        // enough for a square.
        const size_t larger = fault.find("larger than the ");
        const size_t sides = fault.find("the side must be one of ");
        if (fault.find("which is not square") != std::string::npos)
            told = UiFormat(TextId::ReasonSkyBoxNotSquare, language, {size});
        else if (sides != std::string::npos)
            told = UiFormat(TextId::ReasonSkyBoxSides, language, {size, fault.substr(sides + 24)});
        else if (larger != std::string::npos && std::sscanf(fault.c_str() + larger + 16, "%dx", &side) == 1)
            told = UiFormat(TextId::ReasonSkyBoxTooLarge, language, {size, std::to_string(side)});
        else
            return std::string();
    } else {
        return std::string();
    }
    // The specific fault becomes the argument of the general refusal sentence, so the user reads
    // both.
    return UiFormat(TextId::ReasonSkyBoxRefused, language, {told});
}

// A picture the image loader refused (render/ImageLoader.cpp, render/ImageHeader.cpp), in
// words; empty when the reason is not one of its.
std::string PictureReason(const std::string& reason, UiLanguage language) {
    // long long, because the byte count of a file can exceed the range of int.
    long long a = 0, b = 0, c = 0;
    if (reason == "cannot open the file") return UiText(TextId::ReasonCannotOpenFile, language);
    if (StartsWith(reason, "not a readable image") || StartsWith(reason, "not an image the engine reads") ||
        StartsWith(reason, "cannot decode") || StartsWith(reason, "unsupported channel count"))
        return UiText(TextId::ReasonNotImage, language);
    // This message and the next share their beginning, so the count of 3 tells them apart: for
    // "the image is 9000x8000, over 64 megapixels" this scan stops after two numbers and the next
    // one reads all three.
    if (std::sscanf(reason.c_str(), "the image is %lldx%lld, larger than the largest texture (%lld", &a, &b, &c) == 3)
        return UiFormat(TextId::ReasonImageOverTexture, language,
                        {std::to_string(a) + "x" + std::to_string(b), std::to_string(c)});
    if (std::sscanf(reason.c_str(), "the image is %lldx%lld, over %lld megapixels", &a, &b, &c) == 3)
        return UiFormat(TextId::ReasonImageOverPixels, language,
                        {std::to_string(a) + "x" + std::to_string(b), std::to_string(c)});
    if (std::sscanf(reason.c_str(), "the file has %lld bytes, more than an image of %lld megapixels", &a, &b) == 2)
        return UiFormat(TextId::ReasonFileTooLarge, language, {std::to_string(a), std::to_string(b)});
    return std::string();
}

// The first path in a text: from a '/' to the next blank (a trailing ')', ',' or ':' left out).
std::string FirstPath(const std::string& text) {
    const size_t start = text.find('/');
    if (start == std::string::npos) return std::string();
    size_t end = text.find_first_of(" \n\t", start);
    if (end == std::string::npos) end = text.size();
    // Punctuation is taken off one character at a time: "/m/a.png):" loses the colon, then the
    // bracket. A full stop or semicolon at the end goes too.
    std::string path = text.substr(start, end - start);
    while (!path.empty() && std::strchr("),:;.", path.back())) path.pop_back();
    return path;
}

// Tells whether a line can be shown as it is. For English it is enough that no CJK character
// occurs; for Chinese the text is scanned word by word for signs of an English sentence.
bool InLanguage(const std::string& text, UiLanguage language) {
    if (language == UiLanguage::English) return !ContainsCjk(text);
    // A Chinese line may carry paths, numbers and names, not an English sentence: a run of
    // two lower-case words outside a path says it is one.
    int words = 0;
    std::string word;
    bool inPath = false;
    // Runs one step past the end with a blank standing in, so a word that ends the text is closed
    // and counted as well.
    for (size_t i = 0; i <= text.size(); ++i) {
        const char ch = i < text.size() ? text[i] : ' ';
        if (ch == '/') inPath = true;
        if (std::isalpha(static_cast<unsigned char>(ch))) {
            word += ch;
            continue;
        }
        if (!word.empty()) {
            const bool lower = std::islower(static_cast<unsigned char>(word[0])) != 0 && word.size() > 1;
            // A capitalised word, a single letter or a word inside a path restarts the run. In
            // "/m/a.png: cannot open" the path's words count nothing, "cannot" makes 1 and "open"
            // makes 2, so the text is refused.
            words = (lower && !inPath) ? words + 1 : 0;
            if (words >= 2) return false;
            word.clear();
        }
        // This must come after the word is counted: the blank that ends a path also closes the
        // path's last word, which still has to be seen as part of it. A non-ASCII byte ends a path
        // too, as Chinese text may follow without a blank.
        if (ch == ' ' || static_cast<unsigned char>(ch) >= 0x80) inPath = false;
        // Digits, other punctuation and bytes of Chinese characters break the run; blanks,
        // apostrophes and hyphens join words of one sentence and keep it.
        if (ch != ' ' && !std::isalpha(static_cast<unsigned char>(ch)) && ch != '\'' && ch != '-') words = 0;
    }
    return true;
}

// The message without the engine's error wrapper ("Error ret = -2 info:") and the line end.
std::string Unwrapped(const std::string& original) {
    static const std::string kCode = "Error ret = ";
    std::string message = original;
    if (StartsWith(message, kCode)) {
        // A wrapper without "info:" is left whole, since there is no mark for where the real
        // message starts.
        const size_t info = message.find("info:");
        if (info != std::string::npos) message.erase(0, info + 5);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

}  // namespace

// The order of the steps matters. Shader messages are recognised by their beginning and go first,
// the prefixes are removed next, and the tests for a whole message or a leading phrase rely on
// that. Replacing single phrases inside the line comes last, because it would spoil the wording
// the earlier matchers look for.
std::string ReasonInWords(const std::string& original, const std::string& file, UiLanguage language) {
    std::string message = Unwrapped(original);
    if (StartsWith(message, "Could not compile shader ")) {
        const std::string told = ShaderCompileReason(message, language);
        // An unfamiliar layout falls through to the general steps instead of ending in an empty
        // reason.
        if (!told.empty()) return told;
    }
    std::string vertex, fragment;
    if (StartsWith(message, "Could not link program") && ProgramFiles(message, &vertex, &fragment))
        return UiFormat(TextId::ReasonShaderLink, language, {vertex, fragment});
    if (StartsWith(message, "CreateProgram failed!") && ProgramFiles(message, &vertex, &fragment))
        return UiFormat(TextId::ReasonShaderProgram, language, {vertex, fragment});
    // 25 is the length of this phrase; what remains is the file's path.
    if (StartsWith(message, "Could not Load byte from "))
        return message.substr(25) + UiText(TextId::ReasonFirst, language) +
               UiText(TextId::ReasonCannotOpenFile, language);
    // The loader's summary lines after a compiler message add nothing.
    if (StartsWith(message, "ERROR in load ")) return std::string();
    // The prefix is removed only when no blank comes before "(): ", so it is a single name as in
    // "LoadTextureFromFile(): ". A sentence that happens to mention a call further on stays whole.
    const size_t call = message.find("(): ");
    if (call != std::string::npos && message.find(' ') > call) message.erase(0, call + 4);
    if (StartsWith(message, "MGLSkyBox: ")) message.erase(0, 11);
    // Done after the function name is gone, since the file name is looked for at the very start.
    if (!file.empty() && StartsWith(message, file + ": ")) message.erase(0, file.size() + 2);
    // The capture's name of the device ("camera 0: ") is the log's; the text around the reason
    // says which source failed.
    int device = 0, consumed = 0;
    // consumed stays 0 unless the colon matched, so "camera 0" without one is kept. For "camera 0:
    // " ten characters are removed.
    if (std::sscanf(message.c_str(), "camera %d: %n", &device, &consumed) == 1 && consumed > 0)
        message.erase(0, static_cast<size_t>(consumed));
    if (message == "Could not open camera") return UiText(TextId::ReasonNoCamera, language);
    if (!file.empty() && message == "Could not open " + file) return UiText(TextId::ReasonNotVideo, language);
    // Parser messages: where, in words (the parser's own wording is for the log).
    if (message.find("syntax error at line") != std::string::npos)
        return UiFormat(TextId::ReasonJsonSyntax, language, {LineAndColumn(message, language)});
    if (message.find("xml_parse_status") != std::string::npos) {
        // A position separates the two cases: with one the user is told where the syntax is wrong,
        // without one the file is reported as incomplete.
        const std::string where = LineAndColumn(message, language);
        return where.empty() ? UiText(TextId::ReasonXmlIncomplete, language)
                             : UiFormat(TextId::ReasonXmlSyntax, language, {where});
    }
    // A sky box's refusal: "CONFIG: the sky box is refused and draws nothing: FAULT" or "FAULT; the sky box draws nothing".
    {
        static const std::string kRefused = "the sky box is refused and draws nothing: ";
        const size_t refused = message.find(kRefused);
        // Without the marker the whole message is tried. That does not catch unrelated messages,
        // because CubeFaceReason accepts only texts beginning with "picture " or "all six pictures
        // are ".
        const std::string fault = refused != std::string::npos ? message.substr(refused + kRefused.size()) : message;
        const std::string told = CubeFaceReason(fault, language);
        if (!told.empty()) return told;
    }
    static const std::pair<const char*, TextId> kWhole[] = {
        {"a still-image makeup list", TextId::ReasonStillImageList},
        {"a makeup list of real-time materials", TextId::ReasonMakeupListUseButton},
        {"the file name is not a material number", TextId::ReasonNotMaterialNumber},
        {"the list holds no real-time material", TextId::ReasonNoRealtimeMaterial},
        {"the top level is not an array of objects", TextId::ReasonNotMakeupList},
        {"not a material list", TextId::ReasonNotMakeupList},
        {"文件加载失败", TextId::ReasonCannotRead},
        // The still-image tool's face-points files and saves.
        {"the face-points file does not exist", TextId::ReasonNoSuchFile},
        {"cannot be loaded as a property list", TextId::ReasonNotPropertyList},
        {"no dictionary in the root array", TextId::ReasonFacePointsNoDictionary},
        {"\"FacePoints\" holds", TextId::ReasonFacePointsValues},
        {"\"EyeInfo\" holds", TextId::ReasonFacePointsValues},
        {"no face to take the points", TextId::ReasonNoFace},
        {"no picture is open", TextId::StillNoPicture},
        {"the folder does not exist", TextId::ReasonNoFolder},
        {"the file cannot be written", TextId::ReasonCannotWrite},
    };
    // A phrase found anywhere replaces the entire line, including any path in it. The first
    // matching row wins, so a more specific phrase belongs above one that it contains.
    for (const auto& whole : kWhole)
        if (message.find(whole.first) != std::string::npos) return UiText(whole.second, language);
    size_t index = 0, count = 0;
    if (std::sscanf(message.c_str(), "no material %zu in the material list (%zu materials)", &index, &count) == 2)
        return UiFormat(TextId::ReasonNoMaterialInList, language, {std::to_string(index), std::to_string(count)});
    // "PATH: reason" of the image loader.
    {
        // Splitting at the last ": " keeps earlier ones in head: "/m/a: b.png: cannot open the
        // file" gives the head "/m/a: b.png". The head is put back in front of the translated
        // reason.
        const size_t colon = message.rfind(": ");
        const std::string head = colon == std::string::npos ? std::string() : message.substr(0, colon);
        const std::string told = PictureReason(colon == std::string::npos ? message : message.substr(colon + 2), language);
        if (!told.empty()) return head.empty() ? told : head + UiText(TextId::ReasonFirst, language) + told;
    }
    static const std::pair<const char*, TextId> kReasons[] = {
        {"no such file", TextId::ReasonNoSuchFile},
        {"the material holds no effect part", TextId::ReasonNoEffectPart},
        {"not a readable property list", TextId::ReasonNotPropertyList},
        {"not a material file", TextId::ReasonNotMaterial},
        {"cannot be opened", TextId::ReasonCannotOpen},
        {"no camera could be opened", TextId::ReasonNoCamera},
        {"cannot be read", TextId::ReasonCannotRead},
    };
    // Unlike the table above, only the phrase itself is exchanged and the rest of the line stays.
    // The loop does not stop at a match, so a line with two known phrases gets both translated.
    for (const auto& reason : kReasons) {
        const size_t at = message.find(reason.first);
        if (at != std::string::npos) {
            // The phrase is replaced before the separator in front of it; the other way round a
            // separator of another length would shift the phrase away from at.
            message.replace(at, std::strlen(reason.first), UiText(reason.second, language));
            // "PATH: reason": the separator of the window's language.
            if (at >= 2 && message.compare(at - 2, 2, ": ") == 0)
                message.replace(at - 2, 2, UiText(TextId::ReasonFirst, language));
        }
    }
    // Also catches lines translated only in part: English words left around a replaced phrase send
    // a Chinese window to the log hint.
    if (InLanguage(message, language)) return message;
    const std::string path = FirstPath(message);
    // The file the line names already is not named again.
    return (path.empty() || path == file) ? UiText(TextId::ReasonSeeLog, language)
                                          : UiFormat(TextId::ReasonSeeLogAbout, language, {path});
}

std::vector<std::string> ReasonsInWords(const std::vector<std::string>& messages, const std::string& file,
                                        UiLanguage language, size_t most) {
    bool said = false;  // a compiler or linker said why a program failed
    // The whole run is looked through before any reason is made, so "CreateProgram failed!" is
    // left out even when it was logged ahead of the message that explains it.
    for (const std::string& message : messages)
        said |= StartsWith(message, "Could not compile shader ") || StartsWith(message, "Could not link program");
    std::vector<std::string> reasons;
    for (const std::string& message : messages) {
        // The limit counts reasons kept, not messages read; skipped messages use up none of it,
        // and a limit of 0 gives an empty list.
        if (reasons.size() >= most) break;
        if (said && StartsWith(Unwrapped(message), "CreateProgram failed!")) continue;
        std::string reason = ReasonInWords(message, file, language);
        // Duplicates are compared after translation, so different messages that end in the same
        // words are shown once.
        if (reason.empty() || std::find(reasons.begin(), reasons.end(), reason) != reasons.end()) continue;
        reasons.push_back(std::move(reason));
    }
    return reasons;
}

}  // namespace Orvix
