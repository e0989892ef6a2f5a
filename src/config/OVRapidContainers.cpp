// OVRapidDict and OVRapidArray build each other recursively, so they share one file.
#include <algorithm>

#include "config/OVRapidArray.h"
#include "config/OVRapidDict.h"
#include "config/SortedEntries.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

constexpr const char* kDictText = "It's a dict.";
constexpr const char* kArrayText = "It's a array.";

// Compares names only, so lookups can probe with an entry that holds an empty handle.
bool NameLess(const OVRapidDict::Entry& a, const OVRapidDict::Entry& b) { return a.first < b.first; }

}  // namespace

// One flag per thread, so a report on one thread does not silence a build on another. Init does
// not reset it.
thread_local bool OVRapidArray::sTooDeepReported = false;

void OVRapidArray::ReportTooDeep(std::string_view name) {
    if (sTooDeepReported) return;
    sTooDeepReported = true;
    // The name is a view that need not end in a NUL, hence the explicit length.
    OV_LOGE("OVRapidJson: %.*s: containers nested deeper than %d levels are left empty", static_cast<int>(name.size()),
            name.data(), kMaxDepth);
}

// --- OVRapidDict ---

OVRapidDict::OVRapidDict(std::pmr::memory_resource* resource)
    : OVRapidObject(resource), mEntries(resource), mChildren(resource) {
    mValue = kDictText;
}

// mResource belongs to the base, which is constructed first, so the empty containers can already
// use it here.
OVRapidDict::OVRapidDict(const OVRapidDict& other)
    : OVRapidObject(other), mEntries(mResource), mChildren(mResource) {}

OVRapidDict& OVRapidDict::operator=(const OVRapidDict& other) {
    if (this != &other) {
        const OVRapidObject texts(other);  // other may be a child of this dictionary
        Clear();
        OVRapidObject::operator=(texts);
    }
    return *this;
}

OVRapidDict::~OVRapidDict() { DropInsertedNames(); }

// The list was made with placement new in mResource, so it is destroyed by hand and given back
// with the same size and alignment. The null pointer lets a later call return at once and
// operator[] make a new list.
void OVRapidDict::DropInsertedNames() {
    if (!mInsertedNames) return;
    mInsertedNames->~NameList();
    mResource->deallocate(mInsertedNames, sizeof(NameList), alignof(NameList));
    mInsertedNames = nullptr;
}

void OVRapidDict::Clear() {
    OVRapidObject::Clear();
    // Entries go first: their keys may view texts in mInsertedNames and their handles point at
    // nodes in mChildren.
    mEntries.clear();
    mChildren.clear();
    DropInsertedNames();
}

void OVRapidDict::Init(const std::string& name, const rapidjson::Value* value) { Build(name, false, value, 0); }

void OVRapidDict::Build(std::string_view name, bool borrowedName, const rapidjson::Value* value, int depth) {
    Clear();
    SetName(name, borrowedName);
    mValue = kDictText;
    mJson = value;
    if (!value || !value->IsObject()) return;
    // One slot per member, so neither vector has to grow during the loop, even if repeated names
    // are dropped later.
    mEntries.reserve(value->MemberCount());
    mChildren.reserve(value->MemberCount());
    for (auto member = value->MemberBegin(); member != value->MemberEnd(); ++member) {
        const std::string_view memberName(member->name.GetString(), member->name.GetStringLength());
        const rapidjson::Value& memberValue = member->value;
        OVRapidNodePtr child;
        if (memberValue.IsArray()) {
            auto array = Make<OVRapidArray>(mResource);
            // A child gets its contents only up to depth 256: a dictionary at depth 255 fills its
            // child, while one at depth 256 passes null for a child at 257, which stays empty and
            // ends the recursion.
            array->Build(memberName, true, depth + 1 > OVRapidArray::kMaxDepth ? nullptr : &memberValue, depth + 1);
            // Build stored null for a child that is too deep; this puts the real json value back
            // so it stays reachable from the node.
            array->mJson = &memberValue;
            if (depth + 1 > OVRapidArray::kMaxDepth) OVRapidArray::ReportTooDeep(memberName);
            child = std::move(array);
        } else if (memberValue.IsObject()) {
            auto dict = Make<OVRapidDict>(mResource);
            dict->Build(memberName, true, depth + 1 > OVRapidArray::kMaxDepth ? nullptr : &memberValue, depth + 1);
            dict->mJson = &memberValue;
            if (depth + 1 > OVRapidArray::kMaxDepth) OVRapidArray::ReportTooDeep(memberName);
            child = std::move(dict);
        } else {
            child = Make<OVRapidObject>(mResource);
            child->SetName(memberName, true);
            child->SetScalarValue(&memberValue);
        }
        // The handle is taken before the move, which leaves child null. It points at the node
        // itself, so moving the owning pointer does not disturb it.
        mEntries.emplace_back(memberName, OVRapidAny(child.get()));
        mChildren.push_back(std::move(child));
    }
    // Members usually come in order; otherwise sort them, a later repeated name
    // replacing the earlier one (whose node is freed).
    const std::vector<const OVRapidObject*> dropped = SortKeepingLast<decltype(mEntries), OVRapidObject>(mEntries);
    if (dropped.empty()) return;
    // For members b, a, b the entries end as a and the second b, and the node of the first b is
    // erased here. The binary search relies on dropped being ordered by address. mChildren keeps
    // the json order, so its indexes do not match those of mEntries.
    mChildren.erase(std::remove_if(mChildren.begin(), mChildren.end(),
                                   [&](const OVRapidNodePtr& child) {
                                       return std::binary_search(dropped.begin(), dropped.end(), child.get());
                                   }),
                    mChildren.end());
}

OVRapidAny OVRapidDict::Get(std::string_view name) const {
    const auto it = Find(name);
    return it == mEntries.end() ? OVRapidAny() : it->second;
}

OVRapidAny& OVRapidDict::operator[](std::string_view name) {
    // The same position serves the lookup and the insertion: adding b between a and c lands at
    // index 1 and keeps the order that Find depends on.
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), Entry(name, OVRapidAny()), NameLess);
    if (it != mEntries.end() && it->first == name) return it->second;
    if (!mInsertedNames)
        mInsertedNames = new (mResource->allocate(sizeof(NameList), alignof(NameList))) NameList(mResource);
    // The key must outlive the caller's text, so it is copied. A deque does not move its elements
    // when it grows at the end, so views of earlier names stay valid.
    mInsertedNames->emplace_back(name);
    // Inserting shifts or reallocates the entries, so references and iterators obtained earlier
    // must not be used afterwards.
    return mEntries.insert(it, Entry(std::string_view(mInsertedNames->back()), OVRapidAny()))->second;
}

OVRapidDict::Iterator OVRapidDict::Find(std::string_view name) {
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), Entry(name, OVRapidAny()), NameLess);
    // lower_bound stops at the first name not less than the one sought: looking for b among a and
    // c stops at c, so equality is checked too.
    return (it != mEntries.end() && it->first == name) ? it : mEntries.end();
}

OVRapidDict::ConstIterator OVRapidDict::Find(std::string_view name) const {
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), Entry(name, OVRapidAny()), NameLess);
    return (it != mEntries.end() && it->first == name) ? it : mEntries.end();
}

// --- OVRapidArray ---

OVRapidArray::OVRapidArray(std::pmr::memory_resource* resource)
    : OVRapidObject(resource), mItems(resource), mChildren(resource) {
    mValue = kArrayText;
}

OVRapidArray::OVRapidArray(const OVRapidArray& other)
    : OVRapidObject(other), mItems(mResource), mChildren(mResource) {}

OVRapidArray& OVRapidArray::operator=(const OVRapidArray& other) {
    if (this != &other) {
        // other may be an array nested below this one, which Clear would destroy before its texts
        // were read.
        const OVRapidObject texts(other);
        Clear();
        OVRapidObject::operator=(texts);
    }
    return *this;
}

OVRapidArray::~OVRapidArray() = default;

void OVRapidArray::Clear() {
    OVRapidObject::Clear();
    mItems.clear();
    mChildren.clear();
}

void OVRapidArray::Init(const std::string& name, const rapidjson::Value* value) { Build(name, false, value, 0); }

void OVRapidArray::Build(std::string_view name, bool borrowedName, const rapidjson::Value* value, int depth) {
    Clear();
    SetName(name, borrowedName);
    mValue = kArrayText;
    mJson = value;
    if (!value || !value->IsArray()) return;
    const rapidjson::SizeType size = value->Size();
    mItems.reserve(size);
    mChildren.reserve(size);
    std::string elementName(name);
    elementName += '[';
    // For the name List the prefix is the 5 characters "List[", and each pass cuts back to it
    // before adding the index, giving List[0], List[1] and so on.
    const size_t prefix = elementName.size();
    for (rapidjson::SizeType i = 0; i < size; ++i) {
        elementName.resize(prefix);
        elementName += std::to_string(i);
        elementName += ']';
        auto dict = Make<OVRapidDict>(mResource);
        const rapidjson::Value* element = &(*value)[i];
        if (depth + 1 > kMaxDepth) {
            ReportTooDeep(elementName);
            // The name is not passed as borrowed, because elementName is a local buffer that the
            // next pass overwrites.
            dict->Build(elementName, false, nullptr, depth + 1);
            dict->mJson = element;
        } else {
            dict->Build(elementName, false, element, depth + 1);
        }
        // mItems and mChildren grow together, so index i means the same element in both. At reads
        // mChildren, so changing a handle through an iterator does not change its result.
        mItems.emplace_back(dict.get());
        mChildren.push_back(std::move(dict));
    }
}

OVRapidDict* OVRapidArray::At(int index) {
    // Negative indexes are refused before the cast to size_t. In an empty array index 0 fails too,
    // and the log shows the range as 0..-1.
    if (index < 0 || index >= Count()) {
        OV_LOGE("OVRapidArray::At(): %s: index %d outside 0..%d", mName.data(), index, Count() - 1);
        return nullptr;
    }
    return mChildren[static_cast<size_t>(index)].get();
}

// The other overload modifies nothing, so casting const away only shares its range check and log.
const OVRapidDict* OVRapidArray::At(int index) const { return const_cast<OVRapidArray*>(this)->At(index); }

}  // namespace Orvix
