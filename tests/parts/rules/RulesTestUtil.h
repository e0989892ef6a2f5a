#pragma once
// Helpers of the rule-part tests: a part dictionary from raw plist XML (for keys whose
// values are arrays of dictionaries) and a scripted random source.
#include <memory>
#include <string>
#include <vector>

#include "config/OVPugiArray.h"
#include "config/OVPugiPlist.h"

namespace Orvix::Test {

class XmlDict {
public:
    // body: the key/value elements of one dictionary.
    explicit XmlDict(const std::string& body) {
        mPlist.LoadString(("<plist><array><dict>" + body + "</dict></array></plist>").c_str());
    }
    const OVPugiDict& Dict() const { return *mPlist.GetRoot()->At(0); }

private:
    OVPugiPlist mPlist;
};

inline std::string Key(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}
// key -> array of one dictionary holding body.
inline std::string KeyDict(const std::string& key, const std::string& body) {
    return "<key>" + key + "</key><array><dict>" + body + "</dict></array>";
}

// Returns the values in turn, then repeats the last one.
class Script {
public:
    explicit Script(std::vector<int> values) : mValues(std::make_shared<std::vector<int>>(std::move(values))) {}
    int operator()() {
        if (mValues->empty()) return 0;
        const int v = (*mValues)[std::min(*mIndex, mValues->size() - 1)];
        ++*mIndex;
        return v;
    }

private:
    std::shared_ptr<std::vector<int>> mValues;
    std::shared_ptr<size_t> mIndex = std::make_shared<size_t>(0);
};

}  // namespace Orvix::Test
