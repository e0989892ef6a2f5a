#include "render/GLUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "config/FileReader.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/CubeFaces.h"
#include "render/ImageLoader.h"

namespace Orvix {
namespace {

constexpr size_t kMinShaderSourceBytes = 10;

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

// Keeps GL_UNPACK_ALIGNMENT at the given value for one upload.
class UnpackAlignment {
public:
    explicit UnpackAlignment(GLint alignment) {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &mSaved);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    ~UnpackAlignment() { glPixelStorei(GL_UNPACK_ALIGNMENT, mSaved); }

private:
    GLint mSaved = 4;
};

void SetLinearClamp(GLenum target) {
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

int BytesPerPixel(GLenum format) {
    switch (format) {
        case GL_RGBA:
        case GL_BGRA:
            return 4;
        case GL_RGB:
        case GL_BGR:
            return 3;
        case GL_LUMINANCE_ALPHA:
        case GL_RG:
            return 2;
        default:
            return 1;
    }
}

// The source as one string with "\n" line ends (see NormalizeLineEnds).
std::string WithNewlines(const char* source) {
    std::string text(source ? source : "");
    text.resize(NormalizeLineEnds(text.data(), text.size()));
    return text;
}

// The text with every comment turned into blanks (line breaks kept): offsets and line
// numbers stay the text's, and no word or '#' inside a comment is taken for code.
std::string WithoutComments(const std::string& text) {
    std::string code(text);
    size_t i = 0;
    while (i + 1 < code.size()) {
        if (code[i] != '/' || (code[i + 1] != '/' && code[i + 1] != '*')) {
            ++i;
            continue;
        }
        const bool line = code[i + 1] == '/';
        const size_t close = line ? code.find('\n', i) : code.find("*/", i + 2);
        const size_t end = close == std::string::npos ? code.size() : (line ? close : close + 2);
        for (; i < end; ++i) {
            if (code[i] != '\n') code[i] = ' ';
        }
    }
    return code;
}

// A source with "\n" line ends and the same without its comments.
struct ScannedSource {
    explicit ScannedSource(const char* source) : text(WithNewlines(source)), code(WithoutComments(text)) {}
    std::string text;
    std::string code;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The #version line of a source.
struct VersionLine {
    bool present = false;
    size_t end = 0;         // where lines inserted after it go (see InsertionAfter)
    bool midLine = false;   // end lies inside a line: after a comment that closed there
    std::string text;       // "#version 300 es", without comment or trailing blanks
    int number = 110;       // a source without the line is GLSL 1.10
    bool es = false;        // "#version 100" or "#version ... es"
};

// Where lines inserted after the line that goes on at text[from] go: after its line end. A
// block comment opened on the line that runs on past it would swallow them, so then they go
// right after the comment closes, and when code follows the comment on its last line, that
// code goes on in a line of its own (midLine).
std::pair<size_t, bool> InsertionAfter(const std::string& text, size_t from) {
    size_t split = std::string::npos;  // just after the first comment that ran past a line end
    for (size_t i = from; i < text.size();) {
        if (text[i] == '\n') return {i + 1, false};
        if (text.compare(i, 2, "//") == 0) {
            const size_t end = text.find('\n', i);
            return {end == std::string::npos ? text.size() : end + 1, false};
        }
        if (text.compare(i, 2, "/*") == 0) {
            const size_t close = text.find("*/", i + 2);
            if (close == std::string::npos) return {text.size(), false};
            if (split == std::string::npos && text.find('\n', i) < close) split = close + 2;
            i = close + 2;
            continue;
        }
        if (split != std::string::npos && !IsBlank(text[i])) return {split, true};
        ++i;
    }
    return {text.size(), false};
}

VersionLine FindVersionLine(const std::string& text, const std::string& code) {
    VersionLine version;
    const size_t hash = code.find_first_not_of(" \t\n\f\v");
    if (hash == std::string::npos || code[hash] != '#') return version;
    const size_t word = code.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || code.compare(word, 7, "version") != 0) return version;
    const size_t lineEnd = std::min(code.find('\n', word), code.size());
    version.present = true;
    std::tie(version.end, version.midLine) = InsertionAfter(text, word);
    version.text = code.substr(hash, lineEnd - hash);
    version.text.erase(version.text.find_last_not_of(" \t\f\v") + 1);
    std::istringstream words(version.text.substr(word - hash + 7));
    std::string profile;
    words >> version.number >> profile;
    version.es = version.number == 100 || profile == "es";
    return version;
}

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool HasPrecisionStatement(const std::string& code) {
    for (size_t at = code.find("precision"); at != std::string::npos; at = code.find("precision", at + 1)) {
        const char after = at + 9 < code.size() ? code[at + 9] : '\0';
        if ((at == 0 || !IsIdentifierChar(code[at - 1])) && (after == ' ' || after == '\t')) return true;
    }
    return false;
}

// Preprocessor truth where a condition may not be known here (an extension macro, a macro
// defined as an expression): No < Maybe < Yes.
enum class Truth { No, Maybe, Yes };

Truth Not(Truth t) { return t == Truth::Yes ? Truth::No : t == Truth::No ? Truth::Yes : Truth::Maybe; }

// The macros of a source as far as its lines have been read.
class MacroTable {
public:
    struct Macro {
        Truth defined = Truth::No;
        std::optional<long long> value;  // when it is defined as one integer
        std::string body;                // what follows the name on its #define line
    };

    void Set(const std::string& name, Truth defined, std::optional<long long> value = std::nullopt,
             std::string body = std::string()) {
        Macro& macro = mMacros[name];
        if (Divides(macro.body)) --mDividing;
        macro = Macro{defined, value, std::move(body)};
        if (Divides(macro.body)) ++mDividing;
    }
    // The compiler's own macros (GL_*, __*) other than those set are not known here.
    Macro Get(const std::string& name) const {
        const auto found = mMacros.find(name);
        if (found != mMacros.end()) return found->second;
        const bool builtIn = name.compare(0, 3, "GL_") == 0 || name.compare(0, 2, "__") == 0;
        return Macro{builtIn ? Truth::Maybe : Truth::No, std::nullopt, std::string()};
    }
    // Whether a macro's body holds a division (a pasted name may be any macro's).
    bool AnyBodyDivides() const { return mDividing > 0; }

private:
    static bool Divides(const std::string& body) { return body.find_first_of("/%") != std::string::npos; }
    std::map<std::string, Macro> mMacros;
    int mDividing = 0;  // macros whose body holds a division
};

std::optional<long long> ParseInteger(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    size_t end = text.find_last_not_of(" \t") + 1;
    while (end > begin + 1 && (text[end - 1] == 'u' || text[end - 1] == 'U')) --end;
    const std::string digits = text.substr(begin, end - begin);
    if (!std::isdigit(static_cast<unsigned char>(digits[0]))) return std::nullopt;
    errno = 0;
    char* stop = nullptr;
    const long long value = std::strtoll(digits.c_str(), &stop, 0);
    if (errno != 0 || *stop != '\0') return std::nullopt;
    return value;
}

// A line as the preprocessor reads it: backslash-newline splices joined first, then each
// comment taken for one blank (a block comment over several lines joins them, as a splice
// does). `line` is the number of its first line in the text.
struct LogicalLine {
    std::string code;
    int line = 1;
};

std::vector<LogicalLine> LogicalLines(const std::string& text) {
    std::string joined;
    std::vector<int> lineOf;  // each joined character's line in the text
    joined.reserve(text.size());
    lineOf.reserve(text.size());
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            ++line;
            continue;
        }
        joined += text[i];
        lineOf.push_back(line);
        if (text[i] == '\n') ++line;
    }
    std::vector<LogicalLine> lines;
    LogicalLine current;
    bool open = false;
    for (size_t i = 0; i < joined.size();) {
        if (!open) {
            current.line = lineOf[i];
            open = true;
        }
        const char c = joined[i];
        const char next = i + 1 < joined.size() ? joined[i + 1] : '\0';
        if (c == '\n') {
            lines.push_back(std::move(current));
            current = LogicalLine();
            open = false;
            ++i;
        } else if (c == '/' && next == '/') {
            i = std::min(joined.find('\n', i), joined.size());
        } else if (c == '/' && next == '*') {
            const size_t close = joined.find("*/", i + 2);
            i = close == std::string::npos ? joined.size() : close + 2;
            current.code += ' ';
        } else {
            current.code += c;
            ++i;
        }
    }
    if (open) lines.push_back(std::move(current));
    return lines;
}

// A value of an #if expression: known, not known here (a macro defined as an expression, an
// extension the compiler may define), or an arithmetic fault (a division by zero, an
// overflow) that the preprocessor meets when it evaluates the expression.
struct CondValue {
    std::optional<long long> value;
    bool fault = false;
    const char* why = nullptr;  // the fault, in the compiler's words

    static CondValue Known(long long v) { return CondValue{v, false, nullptr}; }
    static CondValue Unknown() { return CondValue{}; }
    static CondValue Fault(const char* why) { return CondValue{std::nullopt, true, why}; }
};

// The value of an #if or #elif expression (C preprocessor integer arithmetic with
// defined()); unknown when it depends on what is not known here or cannot be read. The
// arithmetic is checked: a fault is reported, never computed.
class ConditionValue {
public:
    ConditionValue(const std::string& text, const MacroTable& macros) : mText(text), mMacros(macros) {}

    CondValue Evaluate() {
        CondValue value = Binary(1);
        SkipBlanks();
        if (mAt != mText.size()) mBroken = true;
        // What was worked out before the text stopped making sense was worked out all the same.
        if (mBroken && !value.fault) return CondValue::Unknown();
        return value;
    }
    // The text is no expression read here (or goes on past one).
    bool Broken() const { return mBroken; }
    // A division met whose operands are not known here and may be those that stop the process.
    bool Unchecked() const { return mUnchecked; }

private:
    void SkipBlanks() {
        while (mAt < mText.size() && IsBlank(mText[mAt])) ++mAt;
    }
    std::string Identifier() {
        SkipBlanks();
        const size_t begin = mAt;
        while (mAt < mText.size() && IsIdentifierChar(mText[mAt])) ++mAt;
        return mText.substr(begin, mAt - begin);
    }
    bool Take(const char* op) {
        SkipBlanks();
        if (mText.compare(mAt, std::strlen(op), op) != 0) return false;
        mAt += std::strlen(op);
        return true;
    }

    // Binary operators from the given precedence level up (1 "||" ... 10 "* / %").
    CondValue Binary(int level) {
        static const std::vector<std::vector<const char*>> kLevels = {
            {}, {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<=", ">=", "<", ">"},
            {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        if (level >= static_cast<int>(kLevels.size())) return Unary();
        CondValue left = Binary(level + 1);
        for (;;) {
            SkipBlanks();
            const char* matched = nullptr;
            for (const char* op : kLevels[static_cast<size_t>(level)]) {
                // "|" is no "||", "&" no "&&", "<" no "<<" or "<="
                const size_t n = std::strlen(op);
                if (mText.compare(mAt, n, op) != 0) continue;
                const char next = mAt + n < mText.size() ? mText[mAt + n] : '\0';
                if (n == 1 && (next == op[0] || (next == '=' && (op[0] == '<' || op[0] == '>')))) continue;
                matched = op;
                break;
            }
            if (!matched || mBroken) return left;
            mAt += std::strlen(matched);
            const CondValue right = Binary(level + 1);
            left = Apply(matched, left, right);
        }
    }

    CondValue Apply(const std::string& op, const CondValue& a, const CondValue& b) {
        // The GL compiler's preprocessor works out both sides of && and ||, so a fault on
        // either side is one, whatever the other side says.
        if (a.fault) return a;
        if (b.fault) return b;
        if (op == "&&" || op == "||") {
            const bool isAnd = op == "&&";
            if (a.value && (*a.value != 0) != isAnd) return CondValue::Known(isAnd ? 0 : 1);
            if (b.value && (*b.value != 0) != isAnd) return CondValue::Known(isAnd ? 0 : 1);
            if (a.value && b.value) return CondValue::Known(isAnd ? 1 : 0);
            return CondValue::Unknown();
        }
        if (!a.value || !b.value) {
            // A division of the smallest value by -1 stops the process that works it out: one
            // whose operands are not known here is checked only where neither can be those.
            const bool divides = op == "/" || op == "%";
            const bool safeDivisor = b.value && *b.value != -1;
            const bool safeDividend = a.value && *a.value != std::numeric_limits<long long>::min();
            if (divides && !safeDivisor && !safeDividend) mUnchecked = true;
            if (divides && b.value && *b.value == 0) return CondValue::Fault("division by zero in #if");
            return CondValue::Unknown();
        }
        const long long x = *a.value, y = *b.value;
        long long result = 0;
        if (op == "|") return CondValue::Known(x | y);
        if (op == "^") return CondValue::Known(x ^ y);
        if (op == "&") return CondValue::Known(x & y);
        if (op == "==") return CondValue::Known(x == y);
        if (op == "!=") return CondValue::Known(x != y);
        if (op == "<") return CondValue::Known(x < y);
        if (op == ">") return CondValue::Known(x > y);
        if (op == "<=") return CondValue::Known(x <= y);
        if (op == ">=") return CondValue::Known(x >= y);
        if (op == "<<" || op == ">>") {
            // Shifts by a negative count or by the width or more are not worked out here.
            if (y < 0 || y > 63) return CondValue::Unknown();
            if (op == ">>") return CondValue::Known(x >> y);
            return CondValue::Known(static_cast<long long>(static_cast<unsigned long long>(x) << y));
        }
        if (op == "+") return __builtin_add_overflow(x, y, &result) ? CondValue::Fault("integer overflow in #if")
                                                                    : CondValue::Known(result);
        if (op == "-") return __builtin_sub_overflow(x, y, &result) ? CondValue::Fault("integer overflow in #if")
                                                                    : CondValue::Known(result);
        if (op == "*") return __builtin_mul_overflow(x, y, &result) ? CondValue::Fault("integer overflow in #if")
                                                                    : CondValue::Known(result);
        if (y == 0) return CondValue::Fault(op == "/" ? "division by zero in #if" : "zero modulus in #if");
        if (x == std::numeric_limits<long long>::min() && y == -1) return CondValue::Fault("integer overflow in #if");
        return CondValue::Known(op == "/" ? x / y : x % y);
    }

    CondValue Unary() {
        SkipBlanks();
        // Nesting deeper than any real condition is not worked out (nor is the stack spent).
        if (mDepth > kMaxDepth) mBroken = true;
        if (mBroken) return CondValue::Unknown();
        if (Take("(")) {
            ++mDepth;
            const CondValue value = Binary(1);
            --mDepth;
            if (!Take(")")) mBroken = true;
            return value;
        }
        for (const char op : {'!', '~', '-', '+'}) {
            if (mAt < mText.size() && mText[mAt] == op) {
                ++mAt;
                ++mDepth;
                const CondValue operand = Unary();
                --mDepth;
                if (!operand.value) return operand;
                const long long x = *operand.value;
                if (op == '-' && x == std::numeric_limits<long long>::min())
                    return CondValue::Fault("integer overflow in #if");
                return CondValue::Known(op == '!' ? !x : op == '~' ? ~x : op == '-' ? -x : x);
            }
        }
        if (mAt < mText.size() && std::isdigit(static_cast<unsigned char>(mText[mAt]))) {
            const size_t begin = mAt;
            while (mAt < mText.size() && IsIdentifierChar(mText[mAt])) ++mAt;
            const std::optional<long long> value = ParseInteger(mText.substr(begin, mAt - begin));
            if (!value) mBroken = true;
            return value ? CondValue::Known(*value) : CondValue::Unknown();
        }
        const std::string name = Identifier();
        if (name.empty()) {
            mBroken = true;
            return CondValue::Unknown();
        }
        if (name == "defined") {
            const bool parenthesised = Take("(");
            const std::string macro = Identifier();
            if (macro.empty() || (parenthesised && !Take(")"))) mBroken = true;
            const Truth defined = mMacros.Get(macro).defined;
            return defined == Truth::Maybe ? CondValue::Unknown() : CondValue::Known(defined == Truth::Yes);
        }
        const MacroTable::Macro macro = mMacros.Get(name);
        if (macro.defined == Truth::No) return CondValue::Known(0);  // an undefined name counts 0
        return macro.defined == Truth::Yes && macro.value ? CondValue::Known(*macro.value) : CondValue::Unknown();
    }

    static constexpr int kMaxDepth = 64;
    const std::string& mText;
    const MacroTable& mMacros;
    size_t mAt = 0;
    int mDepth = 0;
    bool mBroken = false;
    bool mUnchecked = false;
};

// Whether the macros a condition names (and the macros their bodies name, and so on) may
// bring a division into it: the condition cannot be checked where it is not worked out here.
// A body that pastes tokens may name any macro.
bool MayHideDivision(const std::string& condition, const MacroTable& macros) {
    // Bodies read for one condition at the most: a condition that names more is not checked.
    constexpr size_t kMostText = 1 << 18;
    size_t read = 0;
    std::vector<std::string> bodies = {condition};
    std::set<std::string> seen;
    bool pastes = false;
    for (size_t next = 0; next < bodies.size(); ++next) {
        const std::string body = bodies[next];
        read += body.size();
        if (read > kMostText) return true;
        if (body.find_first_of("/%") != std::string::npos && next > 0) return true;
        pastes = pastes || body.find("##") != std::string::npos;
        for (size_t at = 0; at < body.size();) {
            if (!IsIdentifierChar(body[at]) || std::isdigit(static_cast<unsigned char>(body[at]))) {
                // skip a number whole (its digits and suffix letters are no name)
                if (std::isdigit(static_cast<unsigned char>(body[at])))
                    while (at < body.size() && IsIdentifierChar(body[at])) ++at;
                else
                    ++at;
                continue;
            }
            const size_t begin = at;
            while (at < body.size() && IsIdentifierChar(body[at])) ++at;
            const std::string name = body.substr(begin, at - begin);
            if (!seen.insert(name).second) continue;
            const MacroTable::Macro macro = macros.Get(name);
            if (macro.defined != Truth::No && !macro.value) bodies.push_back(macro.body);
        }
    }
    return pastes && macros.AnyBodyDivides();
}

Truth TruthOf(const CondValue& value) {
    return !value.value ? Truth::Maybe : *value.value != 0 ? Truth::Yes : Truth::No;
}

// What the reader of conditional lines meets, in the order of the lines.
struct ConditionalEvent {
    enum class Kind { Code, Define, Fault };
    Kind kind = Kind::Code;
    const LogicalLine* line = nullptr;
    Truth live = Truth::Yes;             // whether the preprocessor reads the line
    std::string macro;                   // Define: the name defined (or undefined)
    bool undefine = false;               // Define: an #undef
    Truth definedBefore = Truth::No;     // Define: whether the name was defined before the line
    const char* why = nullptr;           // Fault: what the preprocessor reports
};

// Reads the lines as a C preprocessor does its conditional lines (#if, #ifdef, #ifndef, #elif,
// #else, #endif) and its #define and #undef lines, from the macros given, and tells `visit`
// of every other line whether it is read, of every #define and #undef, and of an arithmetic
// fault in a condition the preprocessor may evaluate. A condition not worked out here
// reads both of its branches as maybe. Conditions inside skipped groups are never evaluated.
// `visit` returns false to stop.
void ReadConditionals(const std::vector<const std::vector<LogicalLine>*>& sources, MacroTable macros,
                      const std::function<bool(const ConditionalEvent&)>& visit) {
    struct Block {
        Truth branch;  // whether the lines of the current branch are read
        Truth taken;   // whether an earlier or the current branch is
    };
    std::vector<Block> blocks;
    const auto liveOf = [&blocks](size_t count) {
        Truth t = Truth::Yes;
        for (size_t i = 0; i < count; ++i) t = std::min(t, blocks[i].branch);
        return t;
    };
    for (const std::vector<LogicalLine>* source : sources) {
        for (const LogicalLine& logical : *source) {
            const std::string& line = logical.code;
            ConditionalEvent event;
            event.line = &logical;
            size_t at = line.find_first_not_of(" \t\f\v");
            if (at == std::string::npos || line[at] != '#') {
                event.live = liveOf(blocks.size());
                if (!visit(event)) return;
                continue;
            }
            at = line.find_first_not_of(" \t\f\v", at + 1);
            if (at == std::string::npos) continue;
            size_t wordEnd = at;
            while (wordEnd < line.size() && IsIdentifierChar(line[wordEnd])) ++wordEnd;
            const std::string directive = line.substr(at, wordEnd - at);
            const std::string rest = line.substr(wordEnd);
            size_t nameAt = rest.find_first_not_of(" \t\f\v");
            size_t nameEnd = nameAt == std::string::npos ? rest.size() : nameAt;
            while (nameEnd < rest.size() && IsIdentifierChar(rest[nameEnd])) ++nameEnd;
            const std::string macro = nameAt == std::string::npos ? std::string() : rest.substr(nameAt, nameEnd - nameAt);
            // A condition the preprocessor may evaluate: its fault is the compiler's error. One
            // that may hide what would stop the GL compiler's process is refused too.
            const auto evaluate = [&](Truth enclosing) {
                ConditionValue reader(rest, macros);
                const CondValue value = reader.Evaluate();
                const char* why = value.fault ? value.why : nullptr;
                const bool ownDivision = reader.Broken() && rest.find_first_of("/%") != std::string::npos;
                if (!why && (reader.Unchecked() || (!value.value && (ownDivision || MayHideDivision(rest, macros)))))
                    why = "a division in #if whose operands cannot be checked";
                if (why && enclosing != Truth::No) {
                    ConditionalEvent fault;
                    fault.kind = ConditionalEvent::Kind::Fault;
                    fault.line = &logical;
                    fault.why = why;
                    if (!visit(fault)) return std::optional<Truth>();
                }
                return std::optional<Truth>(TruthOf(value));
            };
            if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
                const Truth enclosing = liveOf(blocks.size());
                if (enclosing == Truth::No) {  // a skipped group: only its nesting counts
                    blocks.push_back({Truth::No, Truth::Yes});
                    continue;
                }
                Truth condition = Truth::Maybe;
                if (directive == "if") {
                    const std::optional<Truth> value = evaluate(enclosing);
                    if (!value) return;
                    condition = *value;
                } else if (!macro.empty()) {
                    condition = macros.Get(macro).defined;
                    if (directive == "ifndef") condition = Not(condition);
                }
                blocks.push_back({condition, condition});
            } else if (directive == "elif" && !blocks.empty()) {
                Block& block = blocks.back();
                if (block.taken == Truth::Yes) {
                    block.branch = Truth::No;
                } else {
                    const std::optional<Truth> value = evaluate(liveOf(blocks.size() - 1));
                    if (!value) return;
                    Block& same = blocks.back();
                    same.branch = same.taken == Truth::No ? *value : std::min(*value, Truth::Maybe);
                    same.taken = std::max(same.taken, *value);
                }
            } else if (directive == "else" && !blocks.empty()) {
                blocks.back().branch = Not(blocks.back().taken);
                blocks.back().taken = Truth::Yes;
            } else if (directive == "endif" && !blocks.empty()) {
                blocks.pop_back();
            } else if ((directive == "define" || directive == "undef") && !macro.empty()) {
                const Truth read = liveOf(blocks.size());
                if (read == Truth::No) continue;
                event.kind = ConditionalEvent::Kind::Define;
                event.live = read;
                event.macro = macro;
                event.undefine = directive == "undef";
                event.definedBefore = macros.Get(macro).defined;
                if (!visit(event)) return;
                if (!event.undefine) {
                    const bool functionLike = nameEnd < rest.size() && rest[nameEnd] == '(';
                    macros.Set(macro, std::max(event.definedBefore, read),
                               read == Truth::Yes && !functionLike ? ParseInteger(rest.substr(nameEnd)) : std::nullopt,
                               rest.substr(nameEnd));
                } else {
                    macros.Set(macro, read == Truth::Yes ? Truth::No : std::min(event.definedBefore, Truth::Maybe));
                }
            }
        }
    }
}

// Whether the lines define the macro `name` while it is defined, in lines the preprocessor
// may read.
bool RedefinesMacro(const std::vector<const std::vector<LogicalLine>*>& sources, const MacroTable& macros,
                    const std::string& name) {
    bool redefines = false;
    ReadConditionals(sources, macros, [&](const ConditionalEvent& event) {
        if (event.kind == ConditionalEvent::Kind::Define && !event.undefine && event.macro == name &&
            event.definedBefore != Truth::No) {
            redefines = true;
        }
        return !redefines;
    });
    return redefines;
}

// The macros a compile of the given version starts with.
MacroTable CompilerMacros(const VersionLine& version) {
    MacroTable macros;
    macros.Set("GL_ES", version.es ? Truth::Yes : Truth::No, version.es ? std::optional<long long>(1) : std::nullopt);
    macros.Set("__VERSION__", Truth::Yes, version.number);
    return macros;
}

// Whether a compile as desktop GLSL without #version (1.10) may read a precision statement
// of the lines: a statement that only an "#ifdef GL_ES" branch holds is not read there.
bool DesktopReadsPrecisionStatement(const std::vector<LogicalLine>& defineLines, const std::vector<LogicalLine>& lines) {
    VersionLine desktop;
    bool found = false;
    ReadConditionals({&defineLines, &lines}, CompilerMacros(desktop), [&](const ConditionalEvent& event) {
        if (event.kind == ConditionalEvent::Kind::Code && event.live != Truth::No &&
            HasPrecisionStatement(event.line->code)) {
            found = true;
        }
        return !found;
    });
    return found;
}

// GLSL ES precision qualifiers are hints. Mesa's software renderer takes mediump and lowp
// as 16-bit floats, which it emulates at about twice the cost of 32-bit ones (a vignette
// pass over a 1920 x 1080 frame: 22 against 11 ms); the desktop drivers these shaders were
// written against compute them in full precision, and so do we, unless the source (or the
// define string) defines the name itself in lines the preprocessor reads: the usual
// "#ifdef GL_ES / precision mediump float; / #else / #define mediump / #endif" defines it only
// for desktop GLSL, where GL_ES is not defined.
std::string FullPrecisionDefines(const std::vector<LogicalLine>& lines, const std::vector<LogicalLine>& defineLines,
                                 const VersionLine& version) {
    MacroTable macros = CompilerMacros(version);
    const char* const names[] = {"lowp", "mediump"};
    for (const char* name : names) macros.Set(name, Truth::Yes);  // as after the lines below
    std::string text;
    for (const char* name : names) {
        if (!RedefinesMacro({&defineLines, &lines}, macros, name)) text += std::string("#define ") + name + " highp\n";
    }
    return text;
}

// A #line directive that gives the next line the number nextLine. Mesa's compiler takes
// "#line n" as "the next line is n" in GLSL ES and from GLSL 3.30 on, and as "the next line
// is n + 1" in older desktop GLSL. (Its preprocessor takes the first meaning everywhere, so
// its own messages about an older desktop source that got define lines name the line before.)
std::string LineDirective(int nextLine, const VersionLine& version) {
    const bool namesNextLine = version.es || version.number >= 330;
    return "#line " + std::to_string(namesNextLine ? nextLine : nextLine - 1) + "\n";
}

GLuint CompileShaderSource(GLenum shaderType, const char* source, const char* defines,
                           const char* name, const char* versionLine) {
    const GLuint shader = glCreateShader(shaderType);
    if (shader == 0) {
        ReportError(-2, "error to gen shader ! Check OpenGLES context!");
        OV_LOGE("error to gen shader");
        return 0;
    }
    std::string fault;
    const std::string full = AssembleShaderSource(source, defines, versionLine, &fault);
    if (!fault.empty()) {
        // Reported as the compiler reports its errors, before the driver sees the source.
        OV_LOGE("Could not compile shader %d (%s):\n%s", static_cast<int>(shaderType), name ? name : "shader source",
                fault.c_str());
        glDeleteShader(shader);
        return 0;
    }
    const char* text = full.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        GLint logLength = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
        std::vector<char> log(static_cast<size_t>(logLength > 0 ? logLength : 1), '\0');
        if (logLength > 0) glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        if (name) {
            OV_LOGE("Could not compile shader %d (%s):\n%s", static_cast<int>(shaderType), name,
                    log.data());
        } else {
            OV_LOGE("Could not compile shader %d:\n%s", static_cast<int>(shaderType), log.data());
        }
        // A failed shader is never handed on, whatever the driver's log length.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

int ParseGLVersion(const char* versionText) {
    if (!versionText) return -1;
    const char* p = versionText;
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return -1;
    std::string rest(p);
    for (char& c : rest) {
        if (c == '.') c = ' ';
    }
    int major = 0, minor = 0;
    std::sscanf(rest.c_str(), "%d %d", &major, &minor);
    return major * 10 + minor;
}

int GetGLVersion() {
    return ParseGLVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

void ReportError(int code, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    OV_LOGE("Error ret = %d info:%s", code, message);
}

std::unique_ptr<char[]> ReadFileBytes(const std::string& path, size_t* length) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        ReportError(-1, "Could not open file %s", path.c_str());
        return nullptr;
    }
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        ReportError(-1, "Could not open file %s", path.c_str());
        return nullptr;
    }
    long end = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) end = std::ftell(file.get());
    if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        ReportError(-1, "ReadFileBytes(): %s: cannot tell the file size", path.c_str());
        return nullptr;
    }
    const size_t size = static_cast<size_t>(end);
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    if (size > 0 && std::fread(buffer.get(), 1, size, file.get()) != size) {
        ReportError(-1, "ReadFileBytes(): %s: short read", path.c_str());
        return nullptr;
    }
    buffer[size] = '\0';
    if (length) *length = size;
    return buffer;
}

size_t NormalizeLineEnds(char* text, size_t length) {
    if (!text) return 0;
    size_t out = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\r') {
            text[out++] = text[i];
            continue;
        }
        text[out++] = '\n';
        if (i + 1 < length && text[i + 1] == '\n') ++i;
    }
    return out;
}

std::unique_ptr<char[]> PrepareShaderSource(const char* buffer, size_t length, const char* name) {
    if (!buffer) {
        OV_LOGE("Null string!");
        return nullptr;
    }
    if (length < kMinShaderSourceBytes) {
        OV_LOGE("string too short! at least %d bytes", static_cast<int>(kMinShaderSourceBytes));
        return nullptr;
    }
    // UTF-16 text would reach the compiler as bytes it reads as a syntax error at the first
    // '#': it is told for what it is.
    if (LooksUtf16(buffer, length)) {
        OV_LOGE("%s: the shader is UTF-16 text; shaders are read as UTF-8 (or ASCII): save it as UTF-8",
                name ? name : "shader source");
        return nullptr;
    }
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), buffer, length);
    if (LooksScrambled(buffer, length)) {
        ScrambleBuffer(copy.get(), length);
        OV_LOGI("%s: taken for a scrambled shader and unscrambled", name ? name : "shader source");
    }
    size_t size = length;
    // A UTF-8 byte-order mark is no GLSL: the compiler gets the text after it.
    if (StartsWithUtf8Bom(copy.get(), size)) {
        std::memmove(copy.get(), copy.get() + 3, size - 3);
        size -= 3;
    }
    size = NormalizeLineEnds(copy.get(), size);
    std::memset(copy.get() + size, 0, length + 1 - size);
    return copy;
}

void BuildDefineText(const char* defines, std::string* text) {
    text->clear();
    if (!defines || !*defines) return;
    std::string result = "#define ";
    for (const char* p = defines; *p; ++p) {
        if (*p == ';') {
            result += "\n#define ";
        } else {
            result += *p;
        }
    }
    result += '\n';
    *text = std::move(result);
}

bool IsEsStyleSource(const char* source, const char* defines) {
    if (!source) return false;
    const ScannedSource scanned(source);
    std::string defineText;
    BuildDefineText(defines, &defineText);
    return !FindVersionLine(scanned.text, scanned.code).present &&
           DesktopReadsPrecisionStatement(LogicalLines(defineText), LogicalLines(scanned.text));
}

std::string ProgramVersionLine(const char* vertexSource, const char* fragmentSource, const char* defines) {
    for (const char* source : {vertexSource, fragmentSource}) {
        const ScannedSource scanned(source);
        const VersionLine version = FindVersionLine(scanned.text, scanned.code);
        if (version.es) return version.text;
    }
    if (IsEsStyleSource(vertexSource, defines) || IsEsStyleSource(fragmentSource, defines)) return "#version 100";
    return std::string();
}

std::string AssembleShaderSource(const char* source, const char* defines, const char* versionLine,
                                 std::string* fault) {
    const ScannedSource scanned(source);
    const std::string& text = scanned.text;
    const std::vector<LogicalLine> lines = LogicalLines(text);
    std::string defineText;
    BuildDefineText(defines, &defineText);
    const std::vector<LogicalLine> defineLines = LogicalLines(defineText);
    VersionLine version = FindVersionLine(text, scanned.code);
    const size_t rest = version.present ? version.end : 0;  // where the source goes on
    std::string head;  // the source up to the inserted lines: its #version line
    std::string inserted;
    if (version.present) {
        head = text.substr(0, rest);
        if (head.empty() || head.back() != '\n') head += '\n';
    } else {
        std::string line = versionLine ? versionLine : "";
        if (line.empty() && DesktopReadsPrecisionStatement(defineLines, lines)) line = "#version 100";
        if (!line.empty()) {
            inserted = line + "\n";
            version = FindVersionLine(inserted, inserted);
        }
    }
    if (fault) fault->clear();
    if (fault) ReadConditionals({&defineLines, &lines}, CompilerMacros(version), [fault](const ConditionalEvent& event) {
        if (event.kind != ConditionalEvent::Kind::Fault) return true;
        if (fault) *fault = "0:" + std::to_string(event.line->line) + "(1): preprocessor error: " + event.why;
        return false;
    });
    if (version.es) inserted += FullPrecisionDefines(lines, defineLines, version);
    inserted += defineText;
    if (inserted.empty()) return text;
    // Compiler messages name the lines of the source, not of the text it was given. After a
    // comment that closed inside a line the rest of that line keeps the line's number.
    int nextLine = 1 + static_cast<int>(std::count(head.begin(), head.end(), '\n'));
    if (version.midLine) --nextLine;
    return head + inserted + LineDirective(nextLine, version) + text.substr(rest);
}

GLuint CompileShader(GLenum shaderType, const char* source, const char* defines,
                     const char* name) {
    return CompileShaderSource(shaderType, source, defines, name, nullptr);
}

GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* defines,
                   const char* vertexName, const char* fragmentName) {
    // Both stages get one version: GLSL ES stages link only with stages of their own version.
    const std::string versionLine = ProgramVersionLine(vertexSource, fragmentSource, defines);
    const GLuint vertexShader =
        CompileShaderSource(GL_VERTEX_SHADER, vertexSource, defines, vertexName, versionLine.c_str());
    if (vertexShader == 0) {
        const GLenum error = glGetError();
        ReportError(-2, "ERROR in load vertex shader! glGetError = %d", static_cast<int>(error));
        return 0;
    }
    const GLuint fragmentShader =
        CompileShaderSource(GL_FRAGMENT_SHADER, fragmentSource, defines, fragmentName, versionLine.c_str());
    if (fragmentShader == 0) {
        const GLenum error = glGetError();
        ReportError(-2, "ERROR in load pixel shader! glGetError = %d", static_cast<int>(error));
        OV_LOGE("ERROR in load pixel shader!");
        glDeleteShader(vertexShader);
        return 0;
    }
    GLuint program = glCreateProgram();
    if (program != 0) {
        glAttachShader(program, vertexShader);
        glAttachShader(program, fragmentShader);
        glLinkProgram(program);
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != GL_TRUE) {
            GLint logLength = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
            std::vector<char> log(static_cast<size_t>(logLength > 0 ? logLength : 1), '\0');
            if (logLength > 0) glGetProgramInfoLog(program, logLength, nullptr, log.data());
            ReportError(-2, "Could not link program:\n%s", log.data());
            OV_LOGE("Could not link program (vs:%s,fs:%s):\n%s", vertexName ? vertexName : "?",
                    fragmentName ? fragmentName : "?", log.data());
            glDeleteProgram(program);
            program = 0;
        }
    }
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return program;
}

GLuint BuildProgram(const std::string& vertexPath, const std::string& fragmentPath,
                    const char* defines) {
    size_t length = 0;
    std::unique_ptr<char[]> vertexSource;
    if (auto raw = ReadFileBytes(vertexPath, &length)) {
        vertexSource = PrepareShaderSource(raw.get(), length, vertexPath.c_str());
    }
    if (!vertexSource) {
        ReportError(-1, "Could not Load byte from %s", vertexPath.c_str());
        return 0;
    }
    std::unique_ptr<char[]> fragmentSource;
    if (auto raw = ReadFileBytes(fragmentPath, &length)) {
        fragmentSource = PrepareShaderSource(raw.get(), length, fragmentPath.c_str());
    }
    if (!fragmentSource) {
        ReportError(-1, "Could not Load byte from %s", fragmentPath.c_str());
        return 0;
    }
    const GLuint program = LinkProgram(vertexSource.get(), fragmentSource.get(), defines,
                                       vertexPath.c_str(), fragmentPath.c_str());
    if (program == 0) {
        ReportError(-2, "CreateProgram failed! (vs:%s,fs:%s)", vertexPath.c_str(),
                    fragmentPath.c_str());
    }
    return program;
}

GLuint CreateTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    // The format of the (absent) data picks the storage: BGRA.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    SetLinearClamp(GL_TEXTURE_2D);
    return texture;
}

GLuint CreateTextureEx(const uint8_t* pixels, int width, int height, GLenum format,
                       bool swapRedBlue, bool mipmap) {
    if (!pixels || width <= 0 || height <= 0) {
        ReportError(-2, "CreateTextureEx(): no pixels or bad size %dx%d", width, height);
        return 0;
    }
    while (glGetError() != GL_NO_ERROR) {  // errors of earlier calls are not this upload's
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) {
        ReportError(-2, "glGenTextures error !");
        return 0;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (format == GL_LUMINANCE) {
        if (width % 4 == 0) {
            UnpackAlignment alignment(4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE,
                         GL_UNSIGNED_BYTE, pixels);
        } else {
            std::vector<uint8_t> rgba(pixelCount * 4);
            for (size_t i = 0; i < pixelCount; ++i) {
                rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = pixels[i];
                rgba[i * 4 + 3] = 0;
            }
            UnpackAlignment alignment(4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba.data());
        }
    } else {
        const bool fourBytes = BytesPerPixel(format) == 4;
        // A BGRA upload gets the internal format GL_RGBA (GL_BGRA is none).
        const GLint internalFormat = format == GL_BGRA ? GL_RGBA : static_cast<GLint>(format);
        UnpackAlignment alignment(1);
        if (swapRedBlue && fourBytes) {
            std::vector<uint8_t> swapped(pixels, pixels + pixelCount * 4);
            for (size_t i = 0; i < pixelCount; ++i) std::swap(swapped[i * 4], swapped[i * 4 + 2]);
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format,
                         GL_UNSIGNED_BYTE, swapped.data());
        } else {
            if (swapRedBlue) {
                OV_LOGW("CreateTextureEx(): red/blue swap refused for format 0x%x (not 4 bytes a pixel)",
                        static_cast<unsigned>(format));
            }
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format,
                         GL_UNSIGNED_BYTE, pixels);
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmap) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    // The upload can fail (out of memory, a size the driver refuses): no half-made texture.
    const GLenum uploadError = glGetError();
    if (uploadError != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        ReportError(-2, "CreateTextureEx(): the upload of %dx%d pixels failed (GL error 0x%x)", width, height,
                    static_cast<unsigned>(uploadError));
        return 0;
    }
    return texture;
}

void UpdateTexture(GLuint texture, const uint8_t* rgba, int width, int height) {
    if (texture == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    UnpackAlignment alignment(4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    SetLinearClamp(GL_TEXTURE_2D);
}

bool ReadTexturePixels(GLuint framebuffer, GLuint texture, int width, int height, GLenum format, uint8_t* pixels) {
    return ReadTextureRect(framebuffer, texture, 0, 0, width, height, format, pixels);
}

bool ReadTextureRect(GLuint framebuffer, GLuint texture, int x, int y, int w, int h, GLenum format,
                     uint8_t* pixels) {
    if (framebuffer == 0 || texture == 0 || x < 0 || y < 0 || w <= 0 || h <= 0 || !pixels) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        GLint packAlignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, format, GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    } else {
        OV_LOGE("ReadTextureRect(): texture %u cannot be read back", texture);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    return complete;
}

bool IsSoftwareRenderer() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    const std::string name(renderer);
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
           name.find("swrast") != std::string::npos;
}

void UpdateSubTexture(GLuint texture, const uint8_t* pixels, int width, int height, GLenum format) {
    UpdateTextureRows(texture, pixels, width, 0, height, format);
}

void UpdateTextureRows(GLuint texture, const uint8_t* pixels, int width, int row, int rows, GLenum format) {
    if (texture == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    UnpackAlignment alignment(4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, width, rows, format, GL_UNSIGNED_BYTE, pixels);
}

namespace {

// Size and internal format of level 0 of a 2D texture.
bool TextureLevel(GLuint texture, GLint* width, GLint* height, GLint* format) {
    if (texture == 0 || !glIsTexture(texture)) return false;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, format);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return true;
}

bool IsRgba8(GLint format) { return format == GL_RGBA || format == GL_RGBA8; }

std::atomic<int> sRefusedCopies{0};

}  // namespace

int RefusedTextureCopies() { return sRefusedCopies.load(); }

bool CopyTextureRect(GLuint source, GLuint target, int width, int height, int x, int y, int w, int h) {
    if (glCopyImageSubData == nullptr || source == 0 || target == 0 || source == target || width <= 0 ||
        height <= 0 || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height)
        return false;
    GLint sw = 0, sh = 0, sf = 0, tw = 0, th = 0, tf = 0;
    if (!TextureLevel(source, &sw, &sh, &sf) || !TextureLevel(target, &tw, &th, &tf)) return false;
    if (sw != width || sh != height || tw != width || th != height || !IsRgba8(sf) || !IsRgba8(tf)) return false;
    while (glGetError() != GL_NO_ERROR) {  // errors of earlier calls are not this copy's
    }
    glCopyImageSubData(source, GL_TEXTURE_2D, 0, x, y, 0, target, GL_TEXTURE_2D, 0, x, y, 0, w, h, 1);
    // The driver may still refuse the copy (a texture it finds incomplete, say): nothing is
    // copied then, and the caller takes its drawn road.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        if (sRefusedCopies.fetch_add(1) == 0)
            OV_LOGW("CopyTextureRect(): glCopyImageSubData of texture %u into %u failed (GL error 0x%x); such copies "
                    "are drawn instead",
                    source, target, static_cast<unsigned>(error));
        return false;
    }
    return true;
}

bool TextureSize(GLuint texture, int* width, int* height) {
    GLint w = 0, h = 0, format = 0;
    if (!TextureLevel(texture, &w, &h, &format)) return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool CopyTextureTexels(GLuint source, GLuint target, int width, int height) {
    return CopyTextureRect(source, target, width, height, 0, 0, width, height);
}

GLuint CreateCubeTexture(const std::array<std::string, 6>& paths, std::string* problem) {
    const auto refuse = [problem](const std::string& why) -> GLuint {
        if (problem) *problem = why;
        else OV_LOGE("CreateCubeTexture(): %s", why.c_str());
        return 0;
    };
    // All six pictures first: GL takes six square faces of one size (others leave the cube
    // incomplete, read as opaque black, and a non-square face is an error).
    std::array<std::unique_ptr<uint8_t[]>, 6> pixels;
    std::array<CubeFace, 6> faces;
    for (size_t face = 0; face < 6; ++face) {
        int width = 0, height = 0;
        if (!paths[face].empty()) pixels[face] = LoadImagePixels(paths[face], &width, &height);
        faces[face] = {pixels[face] != nullptr, width, height};
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &largest);
    const CubeFaceCheck check = CheckCubeFaces(faces, {}, largest);
    if (check.fault != CubeFaceFault::kNone) return refuse(DescribeCubeFaceFault(check, paths, {}, largest));
    while (glGetError() != GL_NO_ERROR) {  // errors of earlier calls are not this upload's
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return refuse("no texture could be made");
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    UnpackAlignment alignment(4);
    for (GLenum face = 0; face < 6; ++face) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, faces[face].width, faces[face].height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, pixels[face].get());
    }
    SetLinearClamp(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return refuse("the upload of six " + std::to_string(faces[0].width) + "x" + std::to_string(faces[0].height) +
                      " pictures failed (GL error " + std::to_string(error) + ")");
    }
    if (problem) problem->clear();
    return texture;
}

std::unique_ptr<uint8_t[]> LoadImage(const std::string& path, int* width, int* height) {
    int w = 0, h = 0;
    auto pixels = LoadImagePixels(path, &w, &h);
    if (pixels) {
        if (width) *width = w;
        if (height) *height = h;
    }
    return pixels;
}

std::unique_ptr<uint8_t[]> LoadImageRelative(const std::string& path) {
    return LoadImagePixels("./" + path, nullptr, nullptr);
}

}  // namespace Orvix
