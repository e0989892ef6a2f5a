#pragma once
// An array of the json object model: element i becomes a dictionary named "name[i]"
// whatever its json type, so an element that is not an object gives a dictionary with no
// entries (arrays of scalars cannot be read element by element through the handles; the
// json value stays reachable through GetJsonValue). Its value text is "It's a array.".
// The array owns its dictionaries; a copy copies name and texts only (no elements).
#include <memory>
#include <string>
#include <vector>

#include "config/OVRapidAny.h"
#include "config/OVRapidObject.h"

namespace Orvix {

class OVRapidDict;

class OVRapidArray : public OVRapidObject {
public:
    using Iterator = std::pmr::vector<OVRapidAny>::iterator;
    using ConstIterator = std::pmr::vector<OVRapidAny>::const_iterator;

    // Containers nested deeper than this are left empty (and an error is logged): the
    // tree is built and freed recursively.
    static constexpr int kMaxDepth = 256;

    explicit OVRapidArray(std::pmr::memory_resource* resource = std::pmr::get_default_resource());
    OVRapidArray(const OVRapidArray& other);
    OVRapidArray& operator=(const OVRapidArray& other);
    ~OVRapidArray() override;

    void Clear() override;
    void Init(const std::string& name, const rapidjson::Value* value) override;

    // The dictionary of element index; null (and an error logged) outside 0 .. Count-1.
    OVRapidDict* At(int index);
    const OVRapidDict* At(int index) const;
    Iterator Begin() { return mItems.begin(); }
    ConstIterator Begin() const { return mItems.begin(); }
    Iterator End() { return mItems.end(); }
    ConstIterator End() const { return mItems.end(); }
    int Count() const { return static_cast<int>(mItems.size()); }

private:
    friend class OVRapidDict;
    friend class OVRapidJson;
    void Build(std::string_view name, bool borrowedName, const rapidjson::Value* value, int depth);
    // Logs the first too-deep container of a build (the document resets the flag).
    static void ReportTooDeep(std::string_view name);
    static thread_local bool sTooDeepReported;

    std::pmr::vector<OVRapidAny> mItems;
    std::pmr::vector<OVRapidPtr<OVRapidDict>> mChildren;
};

}  // namespace Orvix
