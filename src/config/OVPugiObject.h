#pragma once
// A node of the plist object model (see OVPugiPlist.h for the dialect).
//
// The scalar node stands on a key element: GetName is the key text and GetValue the
// text of the element after the key. Dictionaries and arrays derive from it. Texts point
// into the owning document and stay valid until the document is cleared, reloaded or
// destroyed.
#include <cstddef>
#include <memory>
#include <memory_resource>

#include <pugixml.hpp>

namespace Orvix {

class OVPathHelper;
class OVPugiPlist;
class OVPugiObject;

// Runs a node's destructor and returns its memory to the resource it came from.
struct OVPugiDeleter {
    void operator()(OVPugiObject* object) const;
};
template <typename T>
using OVPugiPtr = std::unique_ptr<T, OVPugiDeleter>;

class OVPugiObject {
public:
    explicit OVPugiObject(std::pmr::memory_resource* resource = std::pmr::get_default_resource());
    OVPugiObject(pugi::xml_node node, OVPugiPlist* owner);
    // Copies the element and the owner.
    OVPugiObject(const OVPugiObject& other);
    OVPugiObject& operator=(const OVPugiObject& other);
    virtual ~OVPugiObject();

    virtual void Clear();
    virtual void ClearChildren();
    virtual const char* GetName() const;
    virtual const char* GetValue() const;
    OVPugiPlist* GetOwner() const { return mOwner; }
    // The owning document's path helper; null for a node without owner.
    const OVPathHelper* GetPathHelper() const;
    virtual void Init(pugi::xml_node node, OVPugiPlist* owner);

    pugi::xml_node GetNode() const { return mNode; }

    // Text of an element: its first text or CDATA child with a value, else "".
    static const char* TextOf(pugi::xml_node node);
    // The next sibling that is an element (text between elements is not counted).
    static pugi::xml_node NextElement(pugi::xml_node node);
    static pugi::xml_node FirstElement(pugi::xml_node node);

    // A node of type T in resource (the document's pool), owned by the returned pointer.
    template <typename T>
    static OVPugiPtr<T> Make(std::pmr::memory_resource* resource) {
        static_assert(alignof(T) <= alignof(std::max_align_t), "node alignment");
        void* memory = resource->allocate(sizeof(T), alignof(std::max_align_t));
        T* node = new (memory) T(resource);
        node->mMadeSize = sizeof(T);
        return OVPugiPtr<T>(node);
    }

protected:
    friend struct OVPugiDeleter;
    friend class OVPugiDict;
    friend class OVPugiArray;

    pugi::xml_node mNode;
    OVPugiPlist* mOwner = nullptr;
    std::pmr::memory_resource* mResource;  // where this node's containers allocate
    size_t mMadeSize = 0;                  // bytes allocated by Make (0: not made by Make)
};

}  // namespace Orvix
