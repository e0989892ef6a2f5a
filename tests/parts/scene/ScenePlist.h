#pragma once
// Part dictionaries of the scene tests written as plist XML text (the inside of one
// <dict>), with paths resolved against a material folder.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/OVPathHelper.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/OVPugiPlist.h"

namespace Orvix::Test {

class ScenePlist {
public:
    explicit ScenePlist(const std::string& body, const std::string& configPath = "/materials/m/config.plist") {
        const std::string xml = "<plist><array><dict>" + body + "</dict></array></plist>";
        mLoaded = mPlist.LoadString(xml.c_str());
        mPlist.SetPathHelper(OVPathHelper(configPath));
    }
    const OVPugiDict& Dict() const { return *mPlist.GetRoot()->At(0); }
    bool Loaded() const { return mLoaded; }

private:
    OVPugiPlist mPlist;
    bool mLoaded = false;
};

// A material folder in the test's temporary folder: the images the tests write there lie
// inside its library (a material may not read files outside its library).
inline const std::string kTempMaterial = ::testing::TempDir() + "material/config.plist";

inline std::string Key(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

inline std::string Emitters(const std::vector<std::string>& dicts) {
    std::string s = "<key>ParticleEmitterInfo</key><array>";
    for (const std::string& d : dicts) s += "<dict>" + d + "</dict>";
    return s + "</array>";
}

}  // namespace Orvix::Test
