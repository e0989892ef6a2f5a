#pragma once
// A dictionary of the json object model: one entry per member of a json object, ordered
// by byte-wise comparison of the names. A member whose value is an object becomes an
// OVRapidDict, an array an OVRapidArray, anything else a scalar OVRapidObject. A repeated
// member name: the later value wins (the earlier node is freed). Built over a value that
// is not an object, the dictionary has no entries. Its value text is "It's a dict.".
// The dictionary owns its children; a copy copies name and texts only (no entries).
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/OVRapidAny.h"
#include "config/OVRapidObject.h"

namespace Orvix {

class OVRapidArray;

class OVRapidDict : public OVRapidObject {
public:
    using Entry = std::pair<std::string_view, OVRapidAny>;
    using Iterator = std::pmr::vector<Entry>::iterator;
    using ConstIterator = std::pmr::vector<Entry>::const_iterator;

    explicit OVRapidDict(std::pmr::memory_resource* resource = std::pmr::get_default_resource());
    OVRapidDict(const OVRapidDict& other);
    OVRapidDict& operator=(const OVRapidDict& other);
    ~OVRapidDict() override;

    // Frees the texts and every child.
    void Clear() override;
    void Init(const std::string& name, const rapidjson::Value* value) override;

    // The handle under name; an empty handle (dictionary unchanged) when missing.
    OVRapidAny Get(std::string_view name) const;
    // The handle under name, inserting an empty handle when missing.
    OVRapidAny& operator[](std::string_view name);
    Iterator Begin() { return mEntries.begin(); }
    ConstIterator Begin() const { return mEntries.begin(); }
    Iterator End() { return mEntries.end(); }
    ConstIterator End() const { return mEntries.end(); }
    Iterator Find(std::string_view name);
    ConstIterator Find(std::string_view name) const;
    bool HasKey(std::string_view name) const { return Find(name) != End(); }
    int Count() const { return static_cast<int>(mEntries.size()); }

private:
    friend class OVRapidArray;
    friend class OVRapidJson;
    void Build(std::string_view name, bool borrowedName, const rapidjson::Value* value, int depth);

    std::pmr::vector<Entry> mEntries;  // sorted by name
    std::pmr::vector<OVRapidNodePtr> mChildren;
    // Names added by operator[], kept in the dictionary's resource like every other text.
    using NameList = std::pmr::deque<std::pmr::string>;
    void DropInsertedNames();
    NameList* mInsertedNames = nullptr;
};

}  // namespace Orvix
