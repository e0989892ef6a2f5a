#include "config/OVRapidJson.h"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "config/OVFile.h"
#include "config/TextPosition.h"
#include "platform/Log.h"

namespace Orvix {

OVRapidJson::OVRapidJson() = default;

OVRapidJson::~OVRapidJson() { Clear(); }

void OVRapidJson::Clear() {
    // The tree's nodes, texts and lists all come from mPool and hold nothing else: the
    // pool is freed as a whole instead of visiting every node to destroy it.
    static_cast<void>(mRoot.release());
    mDocument.reset();
    mAllocator.reset();
    mPool.Release();
}

bool OVRapidJson::Load(const char* path) {
    Clear();
    if (!path) {
        OV_LOGE("OVRapidJson::Load(): no path");
        return false;
    }
    OVFile file(path);
    if (!file.OpenRead()) return false;  // OVFile logs the path
    const int64_t size = file.GetSize();  // length + 1
    // The text goes into the pool (not a buffer of its own), which the parse keeps.
    char* text = size > 0 ? static_cast<char*>(mPool.allocate(static_cast<size_t>(size), 1)) : nullptr;
    if (!text || (size > 1 && file.Read(text, static_cast<size_t>(size - 1)) != 1)) {
        OV_LOGE("OVRapidJson::Load(): %s: cannot read the file", path);
        Clear();
        return false;
    }
    text[size - 1] = '\0';
    return Parse(text, static_cast<size_t>(size - 1), path);
}

bool OVRapidJson::LoadBuffer(const char* data, size_t size, const std::string& name) {
    Clear();
    if (!data) size = 0;
    char* text = static_cast<char*>(mPool.allocate(size + 1, 1));
    if (size > 0) std::memcpy(text, data, size);
    text[size] = '\0';
    return Parse(text, size, name);
}

bool OVRapidJson::Parse(char* data, size_t size, const std::string& name) {
    if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
        static_cast<unsigned char>(data[2]) == 0xBF) {
        data += 3;
        size -= 3;
    }
    // The values take about twice the text; more comes from the heap in chunks.
    const size_t first = std::max<size_t>(size * 2, NodePool::kBlockBytes);
    mAllocator = std::make_unique<rapidjson::MemoryPoolAllocator<>>(mPool.allocate(first, alignof(std::max_align_t)), first);
    mDocument = std::make_unique<rapidjson::Document>(mAllocator.get());
    rapidjson::Document& document = *mDocument;
    // The iterative parser accepts the same documents as the default one without
    // recursing, so deeply nested input cannot exhaust the stack. Strings are decoded in
    // place in the pool's copy of the text, which ends at the first NUL: a text with a NUL
    // inside is parsed by length.
    // The in-place parse changes the text: a copy of it for telling where an error is.
    const std::string text(data, size);
    if (std::memchr(data, '\0', size) == nullptr)
        document.ParseInsitu<rapidjson::kParseIterativeFlag>(data);
    else
        document.Parse<rapidjson::kParseIterativeFlag>(data, size);
    if (document.HasParseError()) {
        const TextPosition at = PositionOfOffset(text.data(), size, document.GetErrorOffset());
        OV_LOGE("rapidjson::ParseErrorCode = %d (%s: %s at offset %zu): syntax error at line %d, column %d",
                static_cast<int>(document.GetParseError()), name.c_str(),
                rapidjson::GetParseError_En(document.GetParseError()), document.GetErrorOffset(), at.line, at.column);
        Clear();
        return false;
    }
    OVRapidArray::sTooDeepReported = false;
    if (document.IsArray()) {
        auto array = OVRapidObject::Make<OVRapidArray>(&mPool);
        array->Build(name, false, &document, 0);
        mRoot = std::move(array);
    } else if (document.IsObject()) {
        auto dict = OVRapidObject::Make<OVRapidDict>(&mPool);
        dict->Build(name, false, &document, 0);
        mRoot = std::move(dict);
    }
    return true;
}

OVRapidDict* OVRapidJson::GetRootDict() const { return dynamic_cast<OVRapidDict*>(mRoot.get()); }

OVRapidArray* OVRapidJson::GetRootArray() const { return dynamic_cast<OVRapidArray*>(mRoot.get()); }

}  // namespace Orvix
