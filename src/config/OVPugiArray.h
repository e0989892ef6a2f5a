#pragma once
// An array of the plist object model: every child element of the array element becomes
// a dictionary built over that child. A child that is not a "dict" gives a dictionary
// with no keys whose own text is the element's text, so an array of strings or numbers
// is read element by element with GetValue/GetString on At(i) (or on the handles).
//
// GetName is the array element's own text (normally empty); GetValue the text of the
// element after the array element. The array owns its dictionaries; a copy is a shallow
// view sharing them.
#include <memory>
#include <vector>

#include "config/OVPugiAny.h"
#include "config/OVPugiObject.h"

namespace Orvix {

class OVPugiDict;

class OVPugiArray : public OVPugiObject {
public:
    using Iterator = std::pmr::vector<OVPugiAny>::iterator;
    using ConstIterator = std::pmr::vector<OVPugiAny>::const_iterator;

    // Containers nested deeper than this are left empty (and the document logs an error):
    // the tree is built and freed recursively.
    static constexpr int kMaxDepth = 256;

    explicit OVPugiArray(std::pmr::memory_resource* resource = std::pmr::get_default_resource());
    OVPugiArray(pugi::xml_node node, OVPugiPlist* owner);
    OVPugiArray(const OVPugiArray& other);
    OVPugiArray& operator=(const OVPugiArray&) = delete;
    ~OVPugiArray() override;

    void Clear() override;
    void ClearChildren() override;
    const char* GetName() const override;
    const char* GetValue() const override;
    void Init(pugi::xml_node node, OVPugiPlist* owner) override;

    // The dictionary of element index; null (and an error logged) outside 0 .. Count-1.
    OVPugiDict* At(int index);
    const OVPugiDict* At(int index) const;
    Iterator Begin() { return mItems.begin(); }
    ConstIterator Begin() const { return mItems.begin(); }
    Iterator End() { return mItems.end(); }
    ConstIterator End() const { return mItems.end(); }
    int Count() const { return static_cast<int>(mItems.size()); }

private:
    friend class OVPugiDict;
    friend class OVPugiPlist;
    void Build(pugi::xml_node node, OVPugiPlist* owner, int depth);

    std::pmr::vector<OVPugiAny> mItems;
    std::pmr::vector<OVPugiPtr<OVPugiDict>> mChildren;
};

}  // namespace Orvix
