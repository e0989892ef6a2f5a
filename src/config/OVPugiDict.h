#pragma once
// A dictionary of the plist object model.
//
// Built over a "dict" element (over any other element it has no keys): its child elements
// are read in pairs, a key element (its text is the key, its name plays no role) then the
// value element. A value element named "array" becomes an OVPugiArray; any other value
// element (string, integer, real, true, false, date, data, even a nested dict) becomes a
// scalar OVPugiObject standing on the key element. A repeated key: the later value wins.
// A key element without a value element gets the empty text.
//
// Entries iterate in ascending byte order of their keys; an entry is (key, handle).
// The dictionary owns the nodes it built; a copy is a shallow view sharing them, valid
// while the original's document lives.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/OVPugiAny.h"
#include "config/OVPugiObject.h"

namespace Orvix {

class OVPugiArray;

class OVPugiDict : public OVPugiObject {
public:
    using Entry = std::pair<std::string_view, OVPugiAny>;
    using Iterator = std::pmr::vector<Entry>::iterator;
    using ConstIterator = std::pmr::vector<Entry>::const_iterator;

    explicit OVPugiDict(std::pmr::memory_resource* resource = std::pmr::get_default_resource());
    OVPugiDict(pugi::xml_node node, OVPugiPlist* owner);
    OVPugiDict(const OVPugiDict& other);
    OVPugiDict& operator=(const OVPugiDict&) = delete;
    ~OVPugiDict() override;

    void Clear() override;
    void ClearChildren() override;
    // The dictionary element's own text (the text of a non-dict element it stands on).
    const char* GetName() const override;
    const char* GetValue() const override;
    void Init(pugi::xml_node node, OVPugiPlist* owner) override;

    // The handle under key; an empty handle (dictionary unchanged) when missing.
    OVPugiAny Get(std::string_view key) const;
    // The handle under key, inserting an empty handle when missing.
    OVPugiAny& operator[](std::string_view key);
    Iterator Begin() { return mEntries.begin(); }
    ConstIterator Begin() const { return mEntries.begin(); }
    Iterator End() { return mEntries.end(); }
    ConstIterator End() const { return mEntries.end(); }
    Iterator Find(std::string_view key);
    ConstIterator Find(std::string_view key) const;
    bool HasKey(std::string_view key) const;
    int Count() const { return static_cast<int>(mEntries.size()); }

private:
    friend class OVPugiArray;
    void Build(pugi::xml_node node, OVPugiPlist* owner, int depth);

    std::pmr::vector<Entry> mEntries;                  // sorted by key
    std::pmr::vector<OVPugiPtr<OVPugiObject>> mChildren;  // nodes built by this dictionary
    std::shared_ptr<std::deque<std::string>> mInsertedKeys;  // keys added by operator[]
};

}  // namespace Orvix
