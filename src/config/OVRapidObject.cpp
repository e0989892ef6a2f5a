#include "config/OVRapidObject.h"

#include <cfloat>
#include <cmath>

#include "config/NumberText.h"

namespace Orvix {

OVRapidObject::OVRapidObject(const OVRapidObject& other)
    : mName(other.mName), mValue(other.mValue), mJson(other.mJson) {}

OVRapidObject& OVRapidObject::operator=(const OVRapidObject& other) {
    if (this != &other) {
        mName = other.mName;
        mValue = other.mValue;
        mJson = other.mJson;
    }
    return *this;
}

OVRapidObject::~OVRapidObject() = default;

void OVRapidObject::Clear() {
    mName.clear();
    mValue.clear();
}

void OVRapidObject::Init(const std::string& name, const rapidjson::Value* value) {
    Clear();
    mName = name;
    mJson = value;
    if (value) mValue = ScalarText(*value);
}

std::string OVRapidObject::ScalarText(const rapidjson::Value& value) {
    if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
    if (value.IsInt64()) return std::to_string(static_cast<long long>(value.GetInt64()));
    if (value.IsUint64()) return std::string();
    if (value.IsNumber()) {
        const double number = value.GetDouble();
        if (std::fabs(number) <= static_cast<double>(FLT_MAX)) {
            return FormatFixed6(static_cast<double>(static_cast<float>(number)));
        }
        return FormatFixed6(number);
    }
    if (value.IsObject()) return "It's a dict.";
    if (value.IsArray()) return "It's a array.";
    return std::string();  // true, false, null
}

}  // namespace Orvix
