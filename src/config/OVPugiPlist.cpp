/*
 * Parses an XML property list into a pugixml document and builds the object tree that points into
 * it. Load, LoadBuffer and LoadString all hand their bytes to Parse, which empties the object,
 * parses them and then calls BuildRoot. The nodes live in mPool and their texts in mDocument, so
 * tearing down runs from tree to pool to document.
 */
#include "config/OVPugiPlist.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "config/FileReader.h"
#include "config/TextPosition.h"
#include "platform/Log.h"

namespace Orvix {
namespace {
constexpr const char* kMemorySource = "(memory)";
}

OVPugiPlist::OVPugiPlist() = default;

OVPugiPlist::~OVPugiPlist() { Clear(); }

void OVPugiPlist::Clear() {
    mRoot.reset();  // frees the whole tree before the texts it points to
    mPool.Release();
    mDocument.reset();
    mReportedTooDeep = false;
}

bool OVPugiPlist::Load(const char* path) {
    if (!path) {
        OV_LOGE("OVPugiPlist::Load %s failed", "(null)");
        return false;
    }
    size_t length = 0;
    std::unique_ptr<char[]> data = ReadFileWithMarker(path, &length);
    // A file that could not be read still goes through Parse, with null and 0, so the old tree is
    // dropped and the path logged.
    return Parse(data.get(), data ? length : 0, path);
}

bool OVPugiPlist::LoadBuffer(const void* data, size_t size) { return Parse(data, size, kMemorySource); }

bool OVPugiPlist::LoadString(const char* text) {
    return Parse(text, text ? std::strlen(text) : 0, kMemorySource);
}

bool OVPugiPlist::Parse(const void* data, size_t size, const std::string& source) {
    Clear();
    mSource = source;
    if (!data || size == 0) {
        OV_LOGE("OVPugiPlist::Load data == null || size == 0 (%s)", source.c_str());
        return false;
    }
    const pugi::xml_parse_result result = mDocument.load_buffer(data, size);
    if (result.status != pugi::xml_parse_status::status_ok) {
        const TextPosition at = PositionOfOffset(static_cast<const char*>(data), size,
                                                 static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0)));
        OV_LOGE("result.status != pugi::xml_parse_status::status_ok (%s: %s at offset %lld, line %d, column %d)",
                source.c_str(), result.description(), static_cast<long long>(result.offset), at.line, at.column);
        // pugixml keeps what it parsed up to the error; the reset drops that partial document.
        mDocument.reset();
        return false;
    }
    BuildRoot();
    return true;
}

void OVPugiPlist::BuildRoot() {
    mRoot.reset();
    mPool.Release();
    mReportedTooDeep = false;
    const pugi::xml_node top = OVPugiObject::FirstElement(mDocument);
    // When the top element has no element inside, root is a null node, and mRoot still becomes an
    // array built from it.
    const pugi::xml_node root = top ? OVPugiObject::FirstElement(top) : pugi::xml_node();
    auto array = OVPugiObject::Make<OVPugiArray>(&mPool);
    array->Build(root, this, 0);
    mRoot = std::move(array);
}

bool OVPugiPlist::Save(const char* path) const {
    if (!path || !mDocument.save_file(path)) {
        OV_LOGE("OVPugiPlist::Save(): %s: cannot write the file", path ? path : "(null)");
        return false;
    }
    return true;
}

void OVPugiPlist::ReportTooDeep(OVPugiPlist* owner) {
    // Without an owner there is no flag to remember the report, so each such call logs.
    if (owner && owner->mReportedTooDeep) return;
    if (owner) owner->mReportedTooDeep = true;
    OV_LOGE("OVPugiPlist: %s: containers nested deeper than %d levels are left empty",
            owner ? owner->mSource.c_str() : "(no document)", OVPugiArray::kMaxDepth);
}

}  // namespace Orvix
