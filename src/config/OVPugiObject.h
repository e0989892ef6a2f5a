#pragma once
// A node of the plist object model (see OVPugiPlist.h for the dialect).
//
// The scalar node stands on a key element: GetName is the key text and GetValue the
// text of the element after the key. Dictionaries and arrays derive from it. Texts point
// into the owning document and stay valid until the document is cleared, reloaded or
// destroyed.
#include <pugixml.hpp>

namespace Orvix {

class OVPathHelper;
class OVPugiPlist;

class OVPugiObject {
public:
    OVPugiObject() = default;
    OVPugiObject(pugi::xml_node node, OVPugiPlist* owner);
    OVPugiObject(const OVPugiObject&) = default;
    OVPugiObject& operator=(const OVPugiObject&) = default;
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

protected:
    pugi::xml_node mNode;
    OVPugiPlist* mOwner = nullptr;
};

}  // namespace Orvix
