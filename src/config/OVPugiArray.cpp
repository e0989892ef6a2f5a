/*
 * Turns the child elements of one array element into dictionaries, kept in document order. Build
 * fills two vectors in step: mChildren owns the nodes and mItems holds a handle to each for
 * iteration. It calls OVPugiDict::Build, which may build further arrays, so the depth count passes
 * through both classes.
 */
#include "config/OVPugiArray.h"

#include "config/OVPugiDict.h"
#include "config/OVPugiPlist.h"
#include "platform/Log.h"

namespace Orvix {

OVPugiArray::OVPugiArray(std::pmr::memory_resource* resource)
    : OVPugiObject(resource), mItems(resource), mChildren(resource) {}

OVPugiArray::OVPugiArray(pugi::xml_node node, OVPugiPlist* owner) : mItems(mResource), mChildren(mResource) {
    Build(node, owner, 0);
}

OVPugiArray::OVPugiArray(const OVPugiArray& other)
    : OVPugiObject(other), mItems(other.mItems.begin(), other.mItems.end(), mResource), mChildren(mResource) {}

OVPugiArray::~OVPugiArray() = default;

void OVPugiArray::Clear() { ClearChildren(); }

void OVPugiArray::ClearChildren() {
    // Handles go before the nodes they point at; handles copied out earlier are left dangling.
    mItems.clear();
    mChildren.clear();
}

const char* OVPugiArray::GetName() const { return TextOf(mNode); }

const char* OVPugiArray::GetValue() const { return TextOf(NextElement(mNode)); }

void OVPugiArray::Init(pugi::xml_node node, OVPugiPlist* owner) { Build(node, owner, 0); }

void OVPugiArray::Build(pugi::xml_node node, OVPugiPlist* owner, int depth) {
    Clear();
    mNode = node;
    mOwner = owner;
    size_t elements = 0;
    for (pugi::xml_node child = FirstElement(node); child; child = NextElement(child)) ++elements;
    mItems.reserve(elements);
    mChildren.reserve(elements);
    for (pugi::xml_node child = FirstElement(node); child; child = NextElement(child)) {
        auto dict = Make<OVPugiDict>(mResource);
        // An array at depth 255 still builds its dictionaries, at depth 256. One at depth 256
        // makes stubs with a node and owner but no keys, so Count and the elements' text stay
        // right.
        if (depth + 1 > kMaxDepth) {
            dict->mNode = child;
            dict->mOwner = owner;
            OVPugiPlist::ReportTooDeep(owner);
        } else {
            dict->Build(child, owner, depth + 1);
        }
        // The address is taken before the move empties dict; the node itself stays in place.
        mItems.emplace_back(dict.get());
        mChildren.push_back(std::move(dict));
    }
}

OVPugiDict* OVPugiArray::At(int index) {
    if (index < 0 || index >= Count()) {
        OV_LOGE("OVPugiArray::At(): index %d outside 0..%d", index, Count() - 1);
        return nullptr;
    }
    return mChildren[static_cast<size_t>(index)].get();
}

const OVPugiDict* OVPugiArray::At(int index) const { return const_cast<OVPugiArray*>(this)->At(index); }

}  // namespace Orvix
