#pragma once
// A json document (RapidJSON) and the object tree built over it, with the reading
// interface of the plist model: OVRapidDict, OVRapidArray, scalar OVRapidObject nodes and
// OVRapidAny handles (see their headers for names and value texts).
//
//   OVRapidJson json;
//   if (!json.Load(path)) return;                  // errors are logged with the path
//   OVRapidDict* root = json.GetRootDict();        // null when the root is not an object
//   OVRapidArray* list = root ? root->Get("List").ToArray() : nullptr;
//
// Texts are UTF-8 as written. The root is named with the path. A root that is neither an
// object nor an array loads (true) without a root. Nodes point into the json document:
// every node and handle stays valid until the next Load or Clear, or destruction.
#include <cstddef>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "config/OVRapidAny.h"
#include "config/OVRapidArray.h"
#include "config/OVRapidDict.h"
#include "config/NodePool.h"
#include "config/OVRapidObject.h"

namespace Orvix {

class OVRapidJson {
public:
    OVRapidJson();
    ~OVRapidJson();
    OVRapidJson(const OVRapidJson&) = delete;
    OVRapidJson& operator=(const OVRapidJson&) = delete;

    void Clear();
    // Reads the whole file through OVFile and parses it (a UTF-8 byte-order mark is
    // skipped). False, logged with the path, when the file cannot be read or parsed.
    bool Load(const char* path);
    bool Load(const std::string& path) { return Load(path.c_str()); }
    // Parses size bytes of json text; the root is named name.
    bool LoadBuffer(const char* data, size_t size, const std::string& name = "(memory)");

    OVRapidObject* GetRoot() const { return mRoot.get(); }
    // The root as a dictionary or an array; null when the root is of the other kind or
    // there is none.
    OVRapidDict* GetRootDict() const;
    OVRapidArray* GetRootArray() const;

private:
    // Parses the text in mPool (size bytes and a NUL; cleared object) into this object.
    bool Parse(char* data, size_t size, const std::string& name);
    // Everything of a load comes from mPool: the text (its strings decoded in place), the
    // document's values (its allocator starts in a block of the pool) and the nodes.
    // Declared first, freed last.
    NodePool mPool;
    std::unique_ptr<rapidjson::MemoryPoolAllocator<>> mAllocator;
    std::unique_ptr<rapidjson::Document> mDocument;
    OVRapidNodePtr mRoot;
};

}  // namespace Orvix
