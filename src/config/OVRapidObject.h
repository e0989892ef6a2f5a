#pragma once
// A node of the json object model (see OVRapidJson.h).
//
// Every node has a name and a value text, and points to the json value it was built from
// (owned by the document). Value texts of scalars:
//   string                         the string, UTF-8 as written
//   integer (fits int64)           "%lld"
//   other number within +-FLT_MAX  "%f" of the value narrowed to float ("0.100000")
//   other number                   "%f" of the double
//   true, false, null, integers that fit only uint64: ""
// Dictionaries read "It's a dict." and arrays "It's a array.".
//
// Texts of a tree built by OVRapidJson point into its json document (or into the node);
// they stay valid while the document holds that tree. Nodes made by Init or copied own
// their texts. Nodes are allocated from their document's memory pool; each container
// owns its children through OVRapidNodePtr.
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace Orvix {

class OVRapidObject;

// Runs a node's destructor and returns its memory to the resource it came from.
struct OVRapidDeleter {
    void operator()(OVRapidObject* object) const;
};
template <typename T>
using OVRapidPtr = std::unique_ptr<T, OVRapidDeleter>;
using OVRapidNodePtr = OVRapidPtr<OVRapidObject>;

class OVRapidObject {
public:
    explicit OVRapidObject(std::pmr::memory_resource* resource = std::pmr::get_default_resource());
    // Copies the json value pointer, the name and the value text (never children).
    OVRapidObject(const OVRapidObject& other);
    OVRapidObject& operator=(const OVRapidObject& other);
    virtual ~OVRapidObject();

    virtual void Clear();
    virtual const char* GetName() const { return mName.data(); }
    virtual const char* GetValue() const { return mValue.data(); }
    // Copies the name; the value text follows the json value by the table above.
    virtual void Init(const std::string& name, const rapidjson::Value* value);

    std::string_view GetNameText() const { return mName; }
    std::string_view GetValueText() const { return mValue; }
    const rapidjson::Value* GetJsonValue() const { return mJson; }

    // A node of type T in resource, owned by the returned pointer.
    template <typename T>
    static OVRapidPtr<T> Make(std::pmr::memory_resource* resource) {
        static_assert(alignof(T) <= alignof(std::max_align_t), "node alignment");
        void* memory = resource->allocate(sizeof(T), alignof(std::max_align_t));
        T* node = new (memory) T(resource);
        node->mMadeSize = sizeof(T);
        return OVRapidPtr<T>(node);
    }

protected:
    friend class OVRapidDict;
    friend class OVRapidArray;
    friend struct OVRapidDeleter;
    // A name that lives as long as the document (borrowed) or is copied into the node.
    void SetName(std::string_view name, bool borrowed);
    // The scalar value text of value (strings are borrowed from the document).
    void SetScalarValue(const rapidjson::Value* value);

    // A text copied into the node's resource (NUL-terminated), freed with the node.
    struct OwnedText {
        char* data = nullptr;
        size_t bytes = 0;
    };
    std::string_view Keep(OwnedText* store, std::string_view text);
    void Free(OwnedText* store);

    std::pmr::memory_resource* mResource;
    std::string_view mName;   // NUL-terminated: into the document or mNameStore
    std::string_view mValue;  // NUL-terminated: into the document, a literal or mValueStore
    OwnedText mNameStore;
    OwnedText mValueStore;
    const rapidjson::Value* mJson = nullptr;
    size_t mMadeSize = 0;  // bytes allocated by Make (0: not made by Make)
};

}  // namespace Orvix
