/*
 * Holds a position in the XML tree and reads text from it: the name from its own element, the
 * value from the next one. The static helpers step over comments and loose text, so the derived
 * containers see elements alone. OVPugiDeleter hands a node's block back to the memory resource it
 * records.
 */
#include "config/OVPugiObject.h"

#include "config/OVPugiPlist.h"

namespace Orvix {

void OVPugiDeleter::operator()(OVPugiObject* object) const {
    if (!object) return;
    // Both are read before the destructor ends the members' lifetime; deallocate must get the size
    // and alignment used for the allocation.
    std::pmr::memory_resource* resource = object->mResource;
    const size_t size = object->mMadeSize;
    object->~OVPugiObject();
    resource->deallocate(object, size, alignof(std::max_align_t));
}

OVPugiObject::OVPugiObject(std::pmr::memory_resource* resource) : mResource(resource) {}

OVPugiObject::OVPugiObject(pugi::xml_node node, OVPugiPlist* owner)
    : mNode(node), mOwner(owner), mResource(std::pmr::get_default_resource()) {}

OVPugiObject::OVPugiObject(const OVPugiObject& other)
    : mNode(other.mNode), mOwner(other.mOwner), mResource(std::pmr::get_default_resource()) {}

OVPugiObject& OVPugiObject::operator=(const OVPugiObject& other) {
    // mResource is left alone, because the deleter returns this object's own block to it.
    mNode = other.mNode;
    mOwner = other.mOwner;
    return *this;
}

OVPugiObject::~OVPugiObject() = default;

void OVPugiObject::Clear() { ClearChildren(); }

void OVPugiObject::ClearChildren() {}

const char* OVPugiObject::GetName() const { return TextOf(mNode); }

const char* OVPugiObject::GetValue() const { return TextOf(NextElement(mNode)); }

const OVPathHelper* OVPugiObject::GetPathHelper() const { return mOwner ? &mOwner->GetPathHelper() : nullptr; }

void OVPugiObject::Init(pugi::xml_node node, OVPugiPlist* owner) {
    Clear();
    mNode = node;
    mOwner = owner;
}

// child_value gives an empty string, not null, for a null node or one without text.
const char* OVPugiObject::TextOf(pugi::xml_node node) { return node.child_value(); }

pugi::xml_node OVPugiObject::NextElement(pugi::xml_node node) {
    if (!node) return node;
    pugi::xml_node next = node.next_sibling();
    while (next && next.type() != pugi::node_element) next = next.next_sibling();
    return next;
}

pugi::xml_node OVPugiObject::FirstElement(pugi::xml_node node) {
    pugi::xml_node child = node.first_child();
    while (child && child.type() != pugi::node_element) child = child.next_sibling();
    return child;
}

}  // namespace Orvix
