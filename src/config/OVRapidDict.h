#pragma once
// A dictionary of the json object model: one entry per member of a json object, ordered
// by byte-wise comparison of the names. A member whose value is an object becomes an
// OVRapidDict, an array an OVRapidArray, anything else a scalar OVRapidObject. A repeated
// member name: the later value wins (the earlier node is freed). Built over a value that
// is not an object, the dictionary has no entries. Its value text is "It's a dict.".
// The dictionary owns its children; a copy copies name and texts only (no entries).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/OVRapidAny.h"
#include "config/OVRapidObject.h"

namespace Orvix {

class OVRapidArray;

class OVRapidDict : public OVRapidObject {
public:
    using Map = std::map<std::string, OVRapidAny>;
    using Iterator = Map::iterator;
    using ConstIterator = Map::const_iterator;

    OVRapidDict() = default;
    OVRapidDict(const OVRapidDict& other) : OVRapidObject(other) {}
    OVRapidDict& operator=(const OVRapidDict& other);
    ~OVRapidDict() override;

    // Frees the texts and every child.
    void Clear() override;
    void Init(const std::string& name, const rapidjson::Value* value) override;

    // The handle under name; an empty handle (dictionary unchanged) when missing.
    OVRapidAny Get(const std::string& name) const;
    // The handle under name, inserting an empty handle when missing.
    OVRapidAny& operator[](const std::string& name);
    Iterator Begin() { return mEntries.begin(); }
    ConstIterator Begin() const { return mEntries.begin(); }
    Iterator End() { return mEntries.end(); }
    ConstIterator End() const { return mEntries.end(); }
    Iterator Find(const std::string& name) { return mEntries.find(name); }
    ConstIterator Find(const std::string& name) const { return mEntries.find(name); }
    bool HasKey(const std::string& name) const { return mEntries.count(name) > 0; }
    int Count() const { return static_cast<int>(mEntries.size()); }

private:
    friend class OVRapidArray;
    friend class OVRapidJson;
    void Build(const std::string& name, const rapidjson::Value* value, int depth);

    Map mEntries;
    std::vector<std::unique_ptr<OVRapidObject>> mChildren;
};

}  // namespace Orvix
