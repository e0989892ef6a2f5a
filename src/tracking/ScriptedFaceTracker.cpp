/*
 * Reads a text script of faces and plays it back one frame per Track call. Load reads the whole
 * file, splits it into tokens with line numbers and lets Parser hand them out in order, checking
 * each value as it goes. Frames are collected in a local list and moved into mFrames only when the
 * whole script has parsed. Track then walks that list with mNextFrame, which Load and Reset set
 * back to 0, and wraps round at the end.
 */
#include "tracking/ScriptedFaceTracker.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "face/FaceReferenceData.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

// ReadText checks the file size against this before it allocates the text buffer.
constexpr long long kMaxScriptBytes = 64LL * 1024 * 1024;
constexpr long long kMaxScriptFrames = 100000;
const char* const kScriptMark = "ovfacescript";

struct Token {
    std::string text;
    int line = 0;
};

// Splits the text into tokens with their line numbers; comments are dropped.
std::vector<Token> Tokenise(const std::string& text) {
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Line breaks are counted only here; the comment branch stops in front of one so that it
        // is still counted. With "\r\n" the "\r" is a plain blank, so the pair counts once.
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else {
            // A '#' ends a token even without a blank before it: "30#left" yields "30" and a
            // comment.
            const size_t start = i;
            while (i < text.size() && text[i] != '#' && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            tokens.push_back({text.substr(start, i - start), line});
        }
    }
    return tokens;
}

// Fills text with the whole file or sets reason and returns false. An empty file succeeds with
// empty text; Load then refuses it for the lacking mark.
bool ReadText(const std::string& path, std::string& text, std::string& reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = "cannot open the file";
        return false;
    }
    // The size comes from seeking to the end, so a stream that cannot report a position gives -1
    // and is refused below.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxScriptBytes) {
        reason = "file too large or unreadable";
        return false;
    }
    in.seekg(0, std::ios::beg);
    text.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(&text[0], size)) {
        reason = "read error";
        return false;
    }
    return true;
}

// Hands out the tokens one by one. A token counts as read even when its value is then refused,
// which is what makes Line point at the offending one. At the end of the text Next leaves the
// position alone, so a missing value is reported on the last token's line.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : mTokens(std::move(tokens)) {}

    bool AtEnd() const { return mPos >= mTokens.size(); }
    // The line of the last token read (the one that failed).
    int Line() const { return mPos == 0 ? 1 : mTokens[mPos - 1].line; }
    bool Next(std::string& out) {
        if (AtEnd()) return false;
        out = mTokens[mPos++].text;
        return true;
    }
    bool Float(float& value, std::string& reason, const char* what) {
        std::string t;
        if (!Next(t)) {
            reason = std::string("missing ") + what;
            return false;
        }
        double d = 0.0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
        // The whole token must be a number, so "12px" fails on the end pointer. from_chars ignores
        // the locale but accepts "inf" and "nan", hence the finite test. The 1e7 limit also keeps
        // the value well inside float range.
        if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(d) ||
            std::fabs(d) > 1e7) {
            reason = std::string("bad ") + what + " '" + t + "'";
            return false;
        }
        value = static_cast<float>(d);
        return true;
    }
    bool Integer(long long& value, std::string& reason, const char* what) {
        std::string t;
        if (!Next(t)) {
            reason = std::string("missing ") + what;
            return false;
        }
        const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
        // A value too large for long long sets ec and is refused like any other bad token, as is
        // "3.5", where parsing stops at the point.
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
            reason = std::string("bad ") + what + " '" + t + "'";
            return false;
        }
        return true;
    }

private:
    std::vector<Token> mTokens;
    size_t mPos = 0;
};

}  // namespace

// Builds the points on the first call and returns the same static array afterwards, as x, y pairs;
// the caller must not free it.
const float* ReferenceLandmarks77Unit() {
    static const std::array<float, 2 * kLandmarkCount77> sPoints = [] {
        std::array<float, 2 * kLandmarkCount77> points{};
        MapMeshToLandmarks(&CanonicalMesh468[0][0], MeshToLandmarks77, kLandmarkCount77, points.data());
        return points;
    }();
    return sPoints.data();
}

// Only the first 4096 bytes are examined, so the mark has to lie within them. A file that cannot
// be opened is simply not a script, and nothing is logged.
bool ScriptedFaceTracker::IsScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string head(4096, '\0');
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    // A shorter file sets the stream's fail state, but gcount still tells how much arrived;
    // cutting to it keeps the zero padding out of the tokens.
    head.resize(static_cast<size_t>(in.gcount()));
    const std::vector<Token> tokens = Tokenise(head);
    return !tokens.empty() && tokens[0].text == kScriptMark;
}

bool ScriptedFaceTracker::Load(const std::string& path, const char* caller) {
    mFrames.clear();
    mNextFrame = 0;
    std::string text;
    std::string reason;
    if (!ReadText(path, text, reason)) {
        OV_LOGE("%s: %s: %s", caller, path.c_str(), reason.c_str());
        return false;
    }
    Parser p(Tokenise(text));
    std::vector<std::vector<TrackedFace>> frames;
    // Returns false so that each check can log and leave Load in one statement.
    const auto fail = [&](const std::string& why) {
        OV_LOGE("%s: %s: line %d: %s", caller, path.c_str(), p.Line(), why.c_str());
        return false;
    };

    std::string word;
    long long number = 0;
    if (!p.Next(word) || word != kScriptMark) return fail("not a face script (no 'ovfacescript' mark)");
    if (!p.Integer(number, reason, "version")) return fail(reason);
    if (number != 1) return fail("unsupported version " + std::to_string(number));
    if (!p.Next(word) || word != "frames") return fail("'frames N' expected after the mark");
    if (!p.Integer(number, reason, "frame count")) return fail(reason);
    if (number < 1 || number > kMaxScriptFrames) return fail("frame count out of range (1 to 100000)");
    // Every frame starts as an empty list, so a frame the script does not mention plays as no
    // faces.
    frames.resize(static_cast<size_t>(number));

    // -1 means no "frame" line yet: it lets frame 0 pass the rising check and lets a "face" that
    // comes too early be caught before it is used as an index.
    long long current = -1;
    std::set<int> idsInFrame;
    while (p.Next(word)) {
        if (word == "frame") {
            long long k = 0;
            if (!p.Integer(k, reason, "frame number")) return fail(reason);
            if (k < 0 || k >= static_cast<long long>(frames.size())) return fail("frame number out of range");
            if (k <= current) return fail("frame numbers must rise");
            current = k;
            idsInFrame.clear();
            continue;
        }
        // A surplus number after a complete face also ends up here, read as a keyword, and refuses
        // the file.
        if (word != "face") return fail("unknown keyword '" + word + "'");
        if (current < 0) return fail("'face' before the first 'frame'");
        std::vector<TrackedFace>& list = frames[static_cast<size_t>(current)];
        if (list.size() >= static_cast<size_t>(kMaxTrackedFaces)) return fail("more than 10 faces in a frame");
        TrackedFace face;
        long long id = 0;
        if (!p.Integer(id, reason, "face id")) return fail(reason);
        // Keeps the cast to int below exact.
        if (id < -2147483647LL || id > 2147483647LL) return fail("face id out of range");
        face.id = static_cast<int>(id);
        // insert reports false when the id is already in the set, which is emptied at each "frame"
        // line.
        if (!idsInFrame.insert(face.id).second) return fail("face id " + std::to_string(id) + " twice in a frame");
        static const char* const kRectNames[4] = {"rectangle x", "rectangle y", "rectangle width", "rectangle height"};
        for (int k = 0; k < 4; ++k) {
            if (!p.Float(face.rect[k], reason, kRectNames[k])) return fail(reason);
        }
        if (face.rect[2] < 0.0f || face.rect[3] < 0.0f) return fail("negative rectangle size");
        if (!p.Next(word)) return fail("'reference' or 'points' expected");
        if (word == "reference") {
            const float* unit = ReferenceLandmarks77Unit();
            for (int k = 0; k < kTrackedLandmarkCount; ++k) {
                // For a rectangle 40 30 100 120, a unit point (0.5, 0.25) lands at (40 + 50, 30 +
                // 30) = (90, 60).
                face.landmarks[2 * k] = face.rect[0] + unit[2 * k] * face.rect[2];
                face.landmarks[2 * k + 1] = face.rect[1] + unit[2 * k + 1] * face.rect[3];
            }
        } else if (word == "points") {
            for (int k = 0; k < 2 * kTrackedLandmarkCount; ++k) {
                if (!p.Float(face.landmarks[k], reason, "landmark coordinate")) {
                    // k counts single coordinates, so k / 2 is the landmark: 0 and 1 belong to
                    // landmark 0, 153 to landmark 76.
                    return fail(reason + " (landmark " + std::to_string(k / 2) + " of 77)");
                }
            }
        } else {
            return fail("'reference' or 'points' expected, found '" + word + "'");
        }
        list.push_back(face);
    }
    mFrames = std::move(frames);
    return true;
}

// Ignores the image arguments. With two frames, calls 0, 1, 2 play frames 0, 1, 0. Without a
// loaded script the result is empty and the counter stays put.
void ScriptedFaceTracker::Track(const unsigned char*, int, int, int, std::vector<TrackedFace>& faces) {
    faces.clear();
    if (mFrames.empty()) return;
    faces = mFrames[static_cast<size_t>(mNextFrame % static_cast<long long>(mFrames.size()))];
    ++mNextFrame;
}

}  // namespace Orvix
