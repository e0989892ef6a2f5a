/*
 * Builds and frees the texts of one json tree node. Each text is a view that either borrows
 * memory, from the json document or a literal, or points into a store that Keep fills and Free
 * releases. Init clears the node, copies the name and lets SetScalarValue derive the value text
 * from the json value.
 */
#include "config/OVRapidObject.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "config/NumberText.h"

namespace Orvix {

void OVRapidDeleter::operator()(OVRapidObject* object) const {
    if (!object) return;
    // The resource and size are members of the node, so they must be read before the destructor
    // ends its lifetime.
    std::pmr::memory_resource* resource = object->mResource;
    const size_t size = object->mMadeSize;
    object->~OVRapidObject();
    resource->deallocate(object, size, alignof(std::max_align_t));
}

OVRapidObject::OVRapidObject(std::pmr::memory_resource* resource) : mResource(resource), mName(""), mValue("") {}

// The copy allocates from the default resource, not from other's, and turns borrowed texts into
// owned ones. Its mMadeSize stays 0 because Make did not allocate it.
OVRapidObject::OVRapidObject(const OVRapidObject& other)
    : mResource(std::pmr::get_default_resource()), mName(""), mValue(""), mJson(other.mJson) {
    mName = Keep(&mNameStore, other.mName);
    mValue = Keep(&mValueStore, other.mValue);
}

OVRapidObject& OVRapidObject::operator=(const OVRapidObject& other) {
    if (this != &other) {
        // Both new texts are finished before the old stores are freed, so a view in other that
        // points into this node stays readable while copied. mResource and mMadeSize keep
        // describing this node's own memory.
        OwnedText name;
        OwnedText value;
        const std::string_view nameText = Keep(&name, other.mName);
        const std::string_view valueText = Keep(&value, other.mValue);
        Free(&mNameStore);
        Free(&mValueStore);
        mNameStore = name;
        mValueStore = value;
        mName = nameText;
        mValue = valueText;
        mJson = other.mJson;
    }
    return *this;
}

OVRapidObject::~OVRapidObject() {
    Free(&mNameStore);
    Free(&mValueStore);
}

void OVRapidObject::Clear() {
    Free(&mNameStore);
    Free(&mValueStore);
    mName = "";
    mValue = "";
}

std::string_view OVRapidObject::Keep(OwnedText* store, std::string_view text) {
    OwnedText copy;
    // The extra byte holds the NUL that GetName and GetValue callers rely on: "ab" takes 3 bytes,
    // while the view has length 2.
    copy.bytes = text.size() + 1;
    copy.data = static_cast<char*>(mResource->allocate(copy.bytes, 1));
    if (!text.empty()) std::memcpy(copy.data, text.data(), text.size());
    copy.data[text.size()] = '\0';
    Free(store);  // after the copy: text may lie in the old store
    *store = copy;
    return std::string_view(copy.data, text.size());
}

void OVRapidObject::Free(OwnedText* store) {
    if (store->data) mResource->deallocate(store->data, store->bytes, 1);
    store->data = nullptr;
    store->bytes = 0;
}

void OVRapidObject::Init(const std::string& name, const rapidjson::Value* value) {
    Clear();
    SetName(name, false);
    SetScalarValue(value);
}

void OVRapidObject::SetName(std::string_view name, bool borrowed) {
    if (borrowed) {
        mName = name;
        return;
    }
    mName = Keep(&mNameStore, name);
}

void OVRapidObject::SetScalarValue(const rapidjson::Value* value) {
    mJson = value;
    mValue = "";
    if (!value) return;
    if (value->IsString()) {
        mValue = std::string_view(value->GetString(), value->GetStringLength());
        return;
    }
    // Integers also count as numbers in rapidjson, so they are tested before IsNumber. The longest
    // int64 text has 20 characters and fits the buffer.
    if (value->IsInt64()) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof(digits), static_cast<long long>(value->GetInt64()));
        mValue = Keep(&mValueStore, std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
        return;
    } else if (value->IsUint64()) {
        return;  // integers that fit only an unsigned 64-bit value read as the empty text
    } else if (value->IsNumber()) {
        const double number = value->GetDouble();
        // Narrowing shows float precision: 16777217.0 becomes 16777216 before formatting. A value
        // such as 1e39 does not fit a float and is formatted as a double.
        mValue = Keep(&mValueStore, std::fabs(number) <= static_cast<double>(FLT_MAX)
                                        ? FormatFixed6(static_cast<double>(static_cast<float>(number)))
                                        : FormatFixed6(number));
        return;
    } else if (value->IsObject()) {
        mValue = "It's a dict.";
        return;
    } else if (value->IsArray()) {
        mValue = "It's a array.";
        return;
    }
    // true, false, null: the empty text
}

}  // namespace Orvix
