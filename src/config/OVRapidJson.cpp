#include "config/OVRapidJson.h"

#include <rapidjson/error/en.h>

#include "config/OVFile.h"
#include "platform/Log.h"

namespace Orvix {

OVRapidJson::OVRapidJson() = default;

OVRapidJson::~OVRapidJson() { Clear(); }

void OVRapidJson::Clear() {
    mRoot.reset();
    mPool.Release();
    rapidjson::Document().Swap(mDocument);
}

bool OVRapidJson::Load(const char* path) {
    Clear();
    if (!path) {
        OV_LOGE("OVRapidJson::Load(): no path");
        return false;
    }
    OVFile file(path);
    if (!file.OpenRead()) return false;  // OVFile logs the path
    const int64_t size = file.GetSize();
    const char* text = file.ReadAll();
    if (!text || size <= 0) {
        OV_LOGE("OVRapidJson::Load(): %s: cannot read the file", path);
        return false;
    }
    return LoadBuffer(text, static_cast<size_t>(size - 1), path);
}

bool OVRapidJson::LoadBuffer(const char* data, size_t size, const std::string& name) {
    Clear();
    if (!data) size = 0;
    if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
        static_cast<unsigned char>(data[2]) == 0xBF) {
        data += 3;
        size -= 3;
    }
    // The iterative parser accepts the same documents as the default one without
    // recursing, so deeply nested input cannot exhaust the stack.
    mDocument.Parse<rapidjson::kParseIterativeFlag>(data ? data : "", size);
    if (mDocument.HasParseError()) {
        OV_LOGE("rapidjson::ParseErrorCode = %d (%s: %s at offset %zu)", static_cast<int>(mDocument.GetParseError()),
                name.c_str(), rapidjson::GetParseError_En(mDocument.GetParseError()), mDocument.GetErrorOffset());
        Clear();
        return false;
    }
    OVRapidArray::sTooDeepReported = false;
    if (mDocument.IsArray()) {
        auto array = OVRapidObject::Make<OVRapidArray>(&mPool);
        array->Build(name, false, &mDocument, 0);
        mRoot = std::move(array);
    } else if (mDocument.IsObject()) {
        auto dict = OVRapidObject::Make<OVRapidDict>(&mPool);
        dict->Build(name, false, &mDocument, 0);
        mRoot = std::move(dict);
    }
    return true;
}

OVRapidDict* OVRapidJson::GetRootDict() const { return dynamic_cast<OVRapidDict*>(mRoot.get()); }

OVRapidArray* OVRapidJson::GetRootArray() const { return dynamic_cast<OVRapidArray*>(mRoot.get()); }

}  // namespace Orvix
