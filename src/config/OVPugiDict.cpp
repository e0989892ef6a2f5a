/*
 * Reads a dict element's children as key and value pairs and finds them by binary search over
 * mEntries. Build appends the pairs in document order, sorts them, then frees the nodes that a
 * repeated key replaced; lookups depend on the sorted order, and operator[] preserves it when
 * inserting. Keys are views, into the document's text or into mInsertedKeys, so they last no
 * longer than that storage.
 */
#include "config/OVPugiDict.h"

#include <algorithm>
#include <cstring>

#include "config/OVPugiArray.h"
#include "config/OVPugiPlist.h"
#include "config/SortedEntries.h"

namespace Orvix {
namespace {

bool KeyLess(const OVPugiDict::Entry& a, const OVPugiDict::Entry& b) { return a.first < b.first; }

}  // namespace

OVPugiDict::OVPugiDict(std::pmr::memory_resource* resource)
    : OVPugiObject(resource), mEntries(resource), mChildren(resource) {}

OVPugiDict::OVPugiDict(pugi::xml_node node, OVPugiPlist* owner) : mEntries(mResource), mChildren(mResource) {
    Build(node, owner, 0);
}

// The copy owns no nodes, so each is freed once, by the dictionary that built it. Sharing
// mInsertedKeys keeps the copied views of inserted keys valid after the original is cleared.
OVPugiDict::OVPugiDict(const OVPugiDict& other)
    : OVPugiObject(other),
      mEntries(other.mEntries.begin(), other.mEntries.end(), mResource),
      mChildren(mResource),
      mInsertedKeys(other.mInsertedKeys) {}

OVPugiDict::~OVPugiDict() = default;

void OVPugiDict::Clear() { ClearChildren(); }

void OVPugiDict::ClearChildren() {
    mEntries.clear();
    mChildren.clear();
    mInsertedKeys.reset();
}

const char* OVPugiDict::GetName() const { return TextOf(mNode); }

const char* OVPugiDict::GetValue() const { return TextOf(mNode); }

void OVPugiDict::Init(pugi::xml_node node, OVPugiPlist* owner) { Build(node, owner, 0); }

void OVPugiDict::Build(pugi::xml_node node, OVPugiPlist* owner, int depth) {
    Clear();
    mNode = node;
    mOwner = owner;
    if (!node || std::strcmp(node.name(), "dict") != 0) return;
    // With key "a", integer "1" and key "b", the first pass pairs "a" with "1"; the second finds
    // no value for "b", which then reads as the empty text, and the loop ends.
    for (pugi::xml_node key = FirstElement(node); key;) {
        const pugi::xml_node value = NextElement(key);
        OVPugiObject* object = nullptr;
        if (value && std::strcmp(value.name(), "array") == 0) {
            auto array = Make<OVPugiArray>(mResource);
            if (depth + 1 > OVPugiArray::kMaxDepth) {
                array->mNode = value;
                array->mOwner = owner;
                OVPugiPlist::ReportTooDeep(owner);
            } else {
                array->Build(value, owner, depth + 1);
            }
            object = array.get();
            mChildren.push_back(std::move(array));
        } else {
            auto scalar = Make<OVPugiObject>(mResource);
            // Standing on the key lets the base class read the name here and the value from the
            // next element.
            scalar->mNode = key;
            scalar->mOwner = owner;
            object = scalar.get();
            mChildren.push_back(std::move(scalar));
        }
        mEntries.emplace_back(std::string_view(TextOf(key)), OVPugiAny(object));
        key = value ? NextElement(value) : pugi::xml_node();
    }
    // Keys are usually written in order; otherwise sort them, a later repeated key
    // replacing the earlier one (whose node is freed).
    const std::vector<const OVPugiObject*> dropped = SortKeepingLast<decltype(mEntries), OVPugiObject>(mEntries);
    if (dropped.empty()) return;
    // The binary search needs dropped in ascending address order. The remaining nodes keep
    // document order, so positions in mChildren and mEntries need not match.
    mChildren.erase(std::remove_if(mChildren.begin(), mChildren.end(),
                                   [&](const OVPugiPtr<OVPugiObject>& child) {
                                       return std::binary_search(dropped.begin(), dropped.end(), child.get());
                                   }),
                    mChildren.end());
}

OVPugiAny OVPugiDict::Get(std::string_view key) const {
    const auto it = Find(key);
    return it == mEntries.end() ? OVPugiAny() : it->second;
}

OVPugiAny& OVPugiDict::operator[](std::string_view key) {
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), Entry(key, OVPugiAny()), KeyLess);
    if (it != mEntries.end() && it->first == key) return it->second;
    if (!mInsertedKeys) mInsertedKeys = std::make_shared<std::deque<std::string>>();
    // The caller's key may be a temporary, so the entry views a stored copy. A deque leaves
    // earlier strings in place as it grows, which existing views rely on.
    mInsertedKeys->emplace_back(key);
    return mEntries.insert(it, Entry(std::string_view(mInsertedKeys->back()), OVPugiAny()))->second;
}

OVPugiDict::Iterator OVPugiDict::Find(std::string_view key) {
    // With "a" and "c" stored, a search for "b" lands on "c", hence the equality check.
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), Entry(key, OVPugiAny()), KeyLess);
    return (it != mEntries.end() && it->first == key) ? it : mEntries.end();
}

OVPugiDict::ConstIterator OVPugiDict::Find(std::string_view key) const {
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), Entry(key, OVPugiAny()), KeyLess);
    return (it != mEntries.end() && it->first == key) ? it : mEntries.end();
}

bool OVPugiDict::HasKey(std::string_view key) const { return Find(key) != mEntries.end(); }

}  // namespace Orvix
