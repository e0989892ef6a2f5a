#pragma once
// A node of the json object model (see OVRapidJson.h).
//
// Every node owns a copy of its name and of its value text, and points to the json value
// it was built from (owned by the document). Value texts of scalars:
//   string                         the string, UTF-8 as written
//   integer (fits int64)           "%lld"
//   other number within +-FLT_MAX  "%f" of the value narrowed to float ("0.100000")
//   other number                   "%f" of the double
//   true, false, null, integers that fit only uint64: ""
// Dictionaries read "It's a dict." and arrays "It's a array.".
#include <string>

#include <rapidjson/document.h>

namespace Orvix {

class OVRapidObject {
public:
    OVRapidObject() = default;
    // Copies the json value pointer, the name and the value text (never children).
    OVRapidObject(const OVRapidObject& other);
    OVRapidObject& operator=(const OVRapidObject& other);
    virtual ~OVRapidObject();

    virtual void Clear();
    virtual const char* GetName() const { return mName.c_str(); }
    virtual const char* GetValue() const { return mValue.c_str(); }
    virtual void Init(const std::string& name, const rapidjson::Value* value);

    const std::string& GetNameText() const { return mName; }
    const std::string& GetValueText() const { return mValue; }
    const rapidjson::Value* GetJsonValue() const { return mJson; }

    // The value text of a scalar json value by the table above.
    static std::string ScalarText(const rapidjson::Value& value);

protected:
    std::string mName;
    std::string mValue;
    const rapidjson::Value* mJson = nullptr;
};

}  // namespace Orvix
