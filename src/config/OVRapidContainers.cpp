// OVRapidDict and OVRapidArray build each other recursively, so they share one file.
#include "config/OVRapidArray.h"
#include "config/OVRapidDict.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

constexpr const char* kDictText = "It's a dict.";
constexpr const char* kArrayText = "It's a array.";

}  // namespace

thread_local bool OVRapidArray::sTooDeepReported = false;

void OVRapidArray::ReportTooDeep(const std::string& name) {
    if (sTooDeepReported) return;
    sTooDeepReported = true;
    OV_LOGE("OVRapidJson: %s: containers nested deeper than %d levels are left empty", name.c_str(), kMaxDepth);
}

// --- OVRapidDict ---

OVRapidDict& OVRapidDict::operator=(const OVRapidDict& other) {
    if (this != &other) {
        Clear();
        OVRapidObject::operator=(other);
    }
    return *this;
}

OVRapidDict::~OVRapidDict() = default;

void OVRapidDict::Clear() {
    OVRapidObject::Clear();
    mEntries.clear();
    mChildren.clear();
}

void OVRapidDict::Init(const std::string& name, const rapidjson::Value* value) { Build(name, value, 0); }

void OVRapidDict::Build(const std::string& name, const rapidjson::Value* value, int depth) {
    Clear();
    mName = name;
    mValue = kDictText;
    mJson = value;
    if (!value || !value->IsObject()) return;
    for (auto member = value->MemberBegin(); member != value->MemberEnd(); ++member) {
        const std::string memberName(member->name.GetString(), member->name.GetStringLength());
        const rapidjson::Value& memberValue = member->value;
        std::unique_ptr<OVRapidObject> child;
        if (memberValue.IsArray() || memberValue.IsObject()) {
            if (depth + 1 > OVRapidArray::kMaxDepth) {
                OVRapidArray::ReportTooDeep(memberName);
                if (memberValue.IsArray()) {
                    auto array = std::make_unique<OVRapidArray>();
                    array->mName = memberName;
                    array->mValue = kArrayText;
                    array->mJson = &memberValue;
                    child = std::move(array);
                } else {
                    auto dict = std::make_unique<OVRapidDict>();
                    dict->mName = memberName;
                    dict->mValue = kDictText;
                    dict->mJson = &memberValue;
                    child = std::move(dict);
                }
            } else if (memberValue.IsArray()) {
                auto array = std::make_unique<OVRapidArray>();
                array->Build(memberName, &memberValue, depth + 1);
                child = std::move(array);
            } else {
                auto dict = std::make_unique<OVRapidDict>();
                dict->Build(memberName, &memberValue, depth + 1);
                child = std::move(dict);
            }
        } else {
            child = std::make_unique<OVRapidObject>();
            child->Init(memberName, &memberValue);
        }
        OVRapidAny& entry = mEntries[memberName];
        if (OVRapidObject* previous = entry.GetObject()) {
            // A repeated name: free the earlier node, the later value wins.
            for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
                if (it->get() == previous) {
                    mChildren.erase(it);
                    break;
                }
            }
        }
        entry.SetObject(child.get());
        mChildren.push_back(std::move(child));
    }
}

OVRapidAny OVRapidDict::Get(const std::string& name) const {
    const auto it = mEntries.find(name);
    return it == mEntries.end() ? OVRapidAny() : it->second;
}

OVRapidAny& OVRapidDict::operator[](const std::string& name) { return mEntries[name]; }

// --- OVRapidArray ---

OVRapidArray& OVRapidArray::operator=(const OVRapidArray& other) {
    if (this != &other) {
        Clear();
        OVRapidObject::operator=(other);
    }
    return *this;
}

OVRapidArray::~OVRapidArray() = default;

void OVRapidArray::Clear() {
    OVRapidObject::Clear();
    mItems.clear();
    mChildren.clear();
}

void OVRapidArray::Init(const std::string& name, const rapidjson::Value* value) { Build(name, value, 0); }

void OVRapidArray::Build(const std::string& name, const rapidjson::Value* value, int depth) {
    Clear();
    mName = name;
    mValue = kArrayText;
    mJson = value;
    if (!value || !value->IsArray()) return;
    const rapidjson::SizeType size = value->Size();
    mItems.reserve(size);
    mChildren.reserve(size);
    for (rapidjson::SizeType i = 0; i < size; ++i) {
        auto dict = std::make_unique<OVRapidDict>();
        std::string elementName = name;
        elementName += '[';
        elementName += std::to_string(i);
        elementName += ']';
        if (depth + 1 > kMaxDepth) {
            ReportTooDeep(elementName);
            dict->mName = std::move(elementName);
            dict->mValue = kDictText;
            dict->mJson = &(*value)[i];
        } else {
            dict->Build(elementName, &(*value)[i], depth + 1);
        }
        mItems.emplace_back(dict.get());
        mChildren.push_back(std::move(dict));
    }
}

OVRapidDict* OVRapidArray::At(int index) {
    if (index < 0 || index >= Count()) {
        OV_LOGE("OVRapidArray::At(): %s: index %d outside 0..%d", mName.c_str(), index, Count() - 1);
        return nullptr;
    }
    return mChildren[static_cast<size_t>(index)].get();
}

const OVRapidDict* OVRapidArray::At(int index) const { return const_cast<OVRapidArray*>(this)->At(index); }

}  // namespace Orvix
