#pragma once
// Helpers of the common-shader tests: dictionaries from XML text, the fixture folder, and
// a filter pool read the way the common-filter part reads one.
#include <memory>
#include <string>

#include "config/OVPugiPlist.h"
#include "filters/SVFilterCommonShaderInterface.h"

namespace Orvix::Test {

// tests/data/commonshader/<name>
std::string CommonShaderData(const std::string& name);

// A plist document over "<plist><array><dict>" + body + "</dict></array></plist>"; paths
// of its values resolve against configPath's folder + "res/".
class DictText {
public:
    explicit DictText(const std::string& body,
                      const std::string& configPath = CommonShaderData("fixture.plist"));
    const OVPugiDict& Dict() const { return *mPlist.GetRoot()->At(0); }

private:
    OVPugiPlist mPlist;
};

// Reads every entry of a pool file ("Type" "Shader"/absent or "RefOperator") into pool and
// initialises it (operators refer to pool). False when the file does not load.
bool LoadPool(const std::string& path, CommonFilterPool* pool);

}  // namespace Orvix::Test
