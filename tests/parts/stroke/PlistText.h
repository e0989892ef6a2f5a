#pragma once
// A part dictionary written as plist XML text (the inside of one <dict>), loaded into a
// document whose path helper names configPath (paths resolve against its folder).
#include <initializer_list>
#include <string>

#include "config/OVPathHelper.h"
#include "config/OVPugiPlist.h"

namespace Orvix::Test {

class PlistText {
public:
    explicit PlistText(const std::string& dictBody, const std::string& configPath = "/materials/m/config.plist") {
        const std::string xml = "<plist><array><dict>" + dictBody + "</dict></array></plist>";
        mLoaded = mPlist.LoadString(xml.c_str());
        mPlist.SetPathHelper(OVPathHelper(configPath));
    }
    bool Loaded() const { return mLoaded && mPlist.GetRoot() && mPlist.GetRoot()->At(0); }
    const OVPugiDict& Dict() const { return *mPlist.GetRoot()->At(0); }

private:
    OVPugiPlist mPlist;
    bool mLoaded = false;
};

// <key>k</key><string>v</string>
inline std::string Entry(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}
// <key>k</key><array><dict>d0</dict>...</array>
inline std::string DictArray(const std::string& key, std::initializer_list<std::string> dicts) {
    std::string s = "<key>" + key + "</key><array>";
    for (const std::string& d : dicts) s += "<dict>" + d + "</dict>";
    return s + "</array>";
}

}  // namespace Orvix::Test
