/*
 * Ties a path to at most one stdio handle, so that opening, sizing, reading and formatted writing
 * share one state. A caller sets the path, opens in one of two modes, then reads or writes;
 * reopening, assigning, renaming and destruction close the handle first. GetParent and GetFileName
 * return new objects that carry the indent settings but no handle. A whole-file read lands in a
 * buffer the object owns, so the pointer handed out dies when that buffer is freed or replaced or
 * the object goes away.
 */
#include "config/OVFile.h"

#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <new>

#include "platform/Log.h"

namespace Orvix {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Runs the formatted I/O of the calling thread in the "C" locale.
class CLocaleScope {
public:
    CLocaleScope() {
        static const locale_t sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        // uselocale returns the thread's former locale, which the destructor puts back. If the "C"
        // locale could not be created, mPrevious is null and the thread's locale is never touched.
        mPrevious = sLocale ? uselocale(sLocale) : static_cast<locale_t>(nullptr);
    }
    ~CLocaleScope() {
        if (mPrevious) uselocale(mPrevious);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t mPrevious;
};

}  // namespace

OVFile::OVFile(const char* path) { SetPath(path ? path : ""); }

OVFile::OVFile(const std::string& path) { SetPath(path); }

// Leaving out the handle keeps two objects from closing the same FILE.
OVFile::OVFile(const OVFile& other)
    : mPath(other.mPath), mIndentPrefix(other.mIndentPrefix), mIndentUnit(other.mIndentUnit) {}

OVFile& OVFile::operator=(const OVFile& other) {
    if (this == &other) return *this;
    Close();
    mData.reset();
    mPath = other.mPath;
    mIndentPrefix = other.mIndentPrefix;
    mIndentUnit = other.mIndentUnit;
    return *this;
}

OVFile::~OVFile() { Close(); }

void OVFile::Append(const OVFile& other) {
    if (!mPath.empty() && mPath.back() != '/') mPath += '/';
    mPath += other.mPath;
    NormalizeSeparators();
}

void OVFile::RenameKeepExtension(const std::string& name) {
    // Both parts are read before mPath is overwritten. The parent keeps its trailing '/', so
    // "a/b.txt" renamed to "c" gives "a/c.txt", and a bare "b.txt" gives "c.txt".
    const std::string extension = GetExtension();
    const std::string parent = GetParent(1).mPath;
    Close();
    mPath = parent + name + extension;
    NormalizeSeparators();
}

void OVFile::SetPath(const char* path) {
    if (!path) return;
    Close();
    mPath = path;
    NormalizeSeparators();
}

void OVFile::SetIndent(const std::string& prefix, const std::string& unit) {
    mIndentPrefix = prefix;
    mIndentUnit = unit;
}

OVFile OVFile::GetParent(int n) const {
    OVFile parent(*this);
    if (n <= 0) return parent;
    size_t end = mPath.size();
    if (end > 0 && IsSeparator(mPath[end - 1])) --end;  // a trailing separator is not counted
    int found = 0;
    // Scans backwards: for "/a/b/c.txt", n = 1 gives "/a/b/" and n = 2 gives "/a/"; for "a/b/" the
    // last '/' is skipped and n = 1 gives "a/".
    for (size_t i = end; i-- > 0;) {
        if (IsSeparator(mPath[i]) && ++found == n) {
            parent.mPath = mPath.substr(0, i + 1);
            return parent;
        }
    }
    parent.mPath.clear();
    return parent;
}

OVFile OVFile::GetFileName(bool withExtension) const {
    OVFile name(*this);
    const size_t cut = mPath.find_last_of("/\\");
    std::string last = cut == std::string::npos ? mPath : mPath.substr(cut + 1);
    if (!withExtension) {
        const size_t dot = last.rfind('.');
        if (dot != std::string::npos) last.resize(dot);
    }
    name.mPath = last;
    return name;
}

std::string OVFile::GetExtension() const {
    const size_t cut = mPath.find_last_of("/\\");
    const size_t start = cut == std::string::npos ? 0 : cut + 1;
    const size_t dot = mPath.rfind('.');
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string::npos || dot < start) return std::string();
    return mPath.substr(dot);
}

bool OVFile::Exists() const {
    if (mPath.empty()) return false;
    struct stat info {};
    if (::stat(mPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    FILE* probe = std::fopen(mPath.c_str(), "rb");
    if (!probe) return false;
    std::fclose(probe);
    return true;
}

bool OVFile::OpenRead() {
    Close();
    // The check comes first because fopen with "rb" can succeed on a folder and can block on a
    // pipe.
    if (Exists()) mHandle = std::fopen(mPath.c_str(), "rb");
    if (!mHandle) {
        OV_LOGE("OVFile::OpenRead failed! (%s)", mPath.c_str());
        return false;
    }
    return true;
}

bool OVFile::OpenPrintf() {
    Close();
    if (Exists()) mHandle = std::fopen(mPath.c_str(), "wb");
    if (!mHandle) {
        OV_LOGE("OVFile::OpenPrintf failed! (%s)", mPath.c_str());
        return false;
    }
    return true;
}

void OVFile::Close() {
    if (mHandle) std::fclose(mHandle);
    mHandle = nullptr;
}

int64_t OVFile::GetSize() {
    if (!mHandle) return -1;
    if (fseeko(mHandle, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(mHandle);
    if (fseeko(mHandle, 0, SEEK_SET) != 0 || end < 0) return -1;
    // The extra byte also tells an empty file (1) from a failure (-1).
    return static_cast<int64_t>(end) + 1;
}

char* OVFile::ReadAll() {
    // GetSize also rewinds, so the read starts at the first byte wherever the position was. A
    // 5-byte file gives 6: five bytes are read and data[5] is the NUL. An empty file yields ""
    // rather than null.
    const int64_t size = GetSize();
    if (size <= 0) return nullptr;
    mData.reset();
    const size_t bytes = static_cast<size_t>(size);
    std::unique_ptr<char[]> data(new (std::nothrow) char[bytes]);
    if (!data) {
        OV_LOGE("OVFile::ReadAll(): %s: out of memory for %zu bytes", mPath.c_str(), bytes);
        return nullptr;
    }
    if (bytes > 1 && std::fread(data.get(), 1, bytes - 1, mHandle) != bytes - 1) {
        OV_LOGE("OVFile::ReadAll(): %s: short read (truncated file?)", mPath.c_str());
        return nullptr;
    }
    data[bytes - 1] = '\0';
    mData = std::move(data);
    return mData.get();
}

int OVFile::Scanf(const char* format, ...) {
    if (!mHandle || !format) return -1;
    CLocaleScope locale;
    va_list args;
    va_start(args, format);
    const int result = std::vfscanf(mHandle, format, args);
    va_end(args);
    return result;
}

int OVFile::Printf(const char* format, ...) {
    if (!mHandle || !format) return -1;
    CLocaleScope locale;
    // The prefix goes out through fputs, so a '%' in it is not taken as a format; its length is
    // added to the returned count.
    const int prefix = std::fputs(mIndentPrefix.c_str(), mHandle) < 0 ? 0 : static_cast<int>(mIndentPrefix.size());
    va_list args;
    va_start(args, format);
    const int result = std::vfprintf(mHandle, format, args);
    va_end(args);
    return result < 0 ? result : prefix + result;
}

int OVFile::Read(void* buffer, size_t size) {
    if (!mHandle || !buffer || size == 0) return 0;
    // A partial read counts as 0, although bytes may already have been stored and the position
    // moved.
    return std::fread(buffer, size, 1, mHandle) == 1 ? 1 : 0;
}

int64_t OVFile::Write(const void* buffer, size_t size) {
    // Size 0 skips fwrite, which would return 0 and look like a failure; an open file then reports
    // 0 bytes written.
    if (!mHandle || (size > 0 && (!buffer || std::fwrite(buffer, size, 1, mHandle) != 1))) {
        OV_LOGE("OVFile::Write(): %s: 写入错误(%d)!", mPath.c_str(), mHandle ? fileno(mHandle) : -1);
        return -1;
    }
    return static_cast<int64_t>(size);
}

void OVFile::Unindent() {
    // Cuts by length without comparing the text; a prefix shorter than one unit stays as it is.
    if (mIndentPrefix.size() >= mIndentUnit.size()) mIndentPrefix.resize(mIndentPrefix.size() - mIndentUnit.size());
}

const std::string& OVFile::NormalizeSeparators() {
    std::replace(mPath.begin(), mPath.end(), '\\', '/');
    return mPath;
}

}  // namespace Orvix
