#pragma once
// One stdio file with its path: path manipulation with '/' separators, opening for
// reading or writing, whole-file reads, raw reads and writes of bytes and 4-byte values,
// and formatted text with an indentation prefix.
//
// Paths are UTF-8 and kept with '/' separators ('\' is turned into '/'). Formatted text
// uses the "C" locale for numbers, whatever the process locale is (only the calling
// thread's locale is switched, for the duration of the call).
//
// Errors are logged with the path and reported by the result: false for the opens, -1 for
// GetSize and Write, 0 for Read, null for ReadAll.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Orvix {

class OVFile {
public:
    OVFile() : OVFile(std::string()) {}
    explicit OVFile(const char* path);
    explicit OVFile(const std::string& path);
    // Copies path, prefix and unit; never the handle or the read buffer.
    OVFile(const OVFile& other);
    // Closes this object's handle and frees its buffer, then copies path, prefix and unit.
    OVFile& operator=(const OVFile& other);
    virtual ~OVFile();

    // path += "/" + other's path (just += when the path is empty or ends with '/').
    void Append(const OVFile& other);
    // The path becomes parent folder + "/" + name + the old extension.
    void RenameKeepExtension(const std::string& name);
    // Closes the file, then stores the path (a null text leaves everything unchanged).
    void SetPath(const char* path);
    void SetPath(const std::string& path) { SetPath(path.c_str()); }
    OVFile Copy() const { return OVFile(*this); }
    void SetIndent(const std::string& prefix, const std::string& unit);

    // The path cut after its n-th separator counted from the end (a trailing separator
    // not counted), the separator kept; empty when there are fewer; n <= 0 copies.
    OVFile GetParent(int n) const;
    // The last path component; without the extension it ends before its last '.'.
    OVFile GetFileName(bool withExtension) const;
    // The last component's text from its last '.' (dot included); "" without a dot.
    std::string GetExtension() const;
    const std::string& GetPath() const { return mPath; }
    size_t GetPathLength() const { return mPath.size(); }

    // Whether the path names a regular file that can be opened for reading (folders,
    // pipes and devices do not count).
    bool Exists() const;
    bool Open(bool forReading) { return forReading ? OpenRead() : OpenPrintf(); }
    bool IsOpen() const { return mHandle != nullptr; }
    // Opens an existing file with mode "rb"; "OVFile::OpenRead failed!" otherwise.
    bool OpenRead();
    // Opens an existing file with mode "wb" (truncated); "OVFile::OpenPrintf failed!" when
    // the file does not exist yet.
    bool OpenPrintf();
    void Close();
    FILE* GetHandle() const { return mHandle; }

    // File length + 1 (room for a terminator); the position goes back to the start.
    // -1 when not open or the length cannot be told.
    int64_t GetSize();
    // Reads the whole file into the object's buffer followed by a NUL; null when not
    // open, or when the file cannot be read completely.
    char* ReadAll();
    char* GetData() const { return mData.get(); }
    void FreeData() { mData.reset(); }

    int Scanf(const char* format, ...) __attribute__((format(scanf, 2, 3)));
    // Writes the indent prefix, then the formatted text. Returns the characters written
    // or -1 without a handle.
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int ReadRaw(void* buffer, size_t size) { return Read(buffer, size); }
    int ReadValue(int32_t* value) { return Read(value, 4); }
    int ReadValue(float* value) { return Read(value, 4); }
    // Reads size bytes as one item: 1 when all were read, else 0.
    int Read(void* buffer, size_t size);
    int64_t WriteRaw(const void* buffer, size_t size) { return Write(buffer, size); }
    int64_t WriteValue(const int32_t* value) { return Write(value, 4); }
    int64_t WriteValue(const float* value) { return Write(value, 4); }
    // Writes size bytes; returns size, or -1 (logged as "写入错误(%d)!") without a handle
    // or on a short write.
    int64_t Write(const void* buffer, size_t size);

    void Indent() { mIndentPrefix += mIndentUnit; }
    void Unindent();
    const std::string& GetIndentPrefix() const { return mIndentPrefix; }
    // Turns every '\' of the path into '/' and returns the path.
    const std::string& NormalizeSeparators();

private:
    std::string mPath;
    FILE* mHandle = nullptr;
    std::string mIndentPrefix;
    std::string mIndentUnit = "\t";
    std::unique_ptr<char[]> mData;
};

}  // namespace Orvix
