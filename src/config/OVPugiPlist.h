#pragma once
// A material property list: an XML document (pugixml) and the object tree built over it.
//
// Dialect: the root element is the first child element of the document's first element
// (the element inside plist) and is always built as an OVPugiArray, whatever its name, so
// material files have the shape plist > array > dict and readers take GetRoot()->At(0)
// as the configuration dictionary. Nested dictionaries are written as arrays of dicts
// (a dict directly under a key is a scalar). See OVPugiDict.h and OVPugiArray.h.
//
// Calling order of the readers:
//   OVPugiPlist plist;
//   if (!plist.Load(path)) return;                 // errors are logged with the path
//   plist.SetPathHelper(OVPathHelper(path, rootA, rootB));
//   OVPugiDict* config = plist.GetRoot()->At(0);   // null when the root is empty
//   auto it = config->Find("Layer");
//   if (it != config->End()) layer = it->second.ToInt();
//
// Texts are not copied: every text, node and handle of the tree stays valid until the
// next Clear/Reset, parse or destruction of the document. A failed parse leaves the
// document empty (GetRoot() null).
#include <cstddef>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "config/NodePool.h"
#include "config/OVPathHelper.h"
#include "config/OVPugiAny.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/OVPugiObject.h"

namespace Orvix {

class OVPugiPlist {
public:
    OVPugiPlist();
    ~OVPugiPlist();
    OVPugiPlist(const OVPugiPlist&) = delete;
    OVPugiPlist& operator=(const OVPugiPlist&) = delete;

    void Reset() { Clear(); }
    void Clear();
    // Parses text up to its first NUL.
    bool LoadString(const char* text);
    // Parses a copy of size bytes (the caller keeps its buffer).
    bool LoadBuffer(const void* data, size_t size);
    // Reads the whole file (scrambled material files are unscrambled) and parses it.
    bool Load(const char* path);
    bool Load(const std::string& path) { return Load(path.c_str()); }
    // Writes the XML document as parsed, with the library's default formatting.
    bool Save(const char* path) const;
    bool Save(const std::string& path) const { return Save(path.c_str()); }

    // The root array; null before the first successful parse and after a failed one.
    OVPugiArray* GetRoot() const { return mRoot.get(); }
    // Copies the helper's four texts into the document's own helper.
    void SetPathHelper(const OVPathHelper& helper) { mPathHelper = helper; }
    const OVPathHelper& GetPathHelper() const { return mPathHelper; }
    // Builds the tree again over the parsed document.
    void BuildRoot();

    // What was loaded last: the file path, or "(memory)" for buffers and strings.
    const std::string& GetSource() const { return mSource; }

private:
    friend class OVPugiDict;
    friend class OVPugiArray;
    bool Parse(const void* data, size_t size, const std::string& source);
    static void ReportTooDeep(OVPugiPlist* owner);

    pugi::xml_document mDocument;
    NodePool mPool;  // the nodes of the tree; outlives mRoot
    OVPugiPtr<OVPugiArray> mRoot;
    OVPathHelper mPathHelper;
    std::string mSource;
    bool mReportedTooDeep = false;
};

}  // namespace Orvix
