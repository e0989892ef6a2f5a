/*
 * Turns plist text or files into the dictionaries and filters the tests run on. A pool is built in
 * two passes: filters are first read and stored by name, then initialised.
 */
#include "CommonShaderTestUtil.h"

#include "filters/SVFilterCommonShader.h"
#include "filters/SVFilterCommonShaderRefOperator.h"

namespace Orvix::Test {

std::string CommonShaderData(const std::string& name) { return std::string(OV_TEST_DATA_DIR) + "/commonshader/" + name; }

DictText::DictText(const std::string& body, const std::string& configPath) {
    const std::string text = "<plist><array><dict>" + body + "</dict></array></plist>";
    mPlist.LoadString(text.c_str());
    mPlist.SetPathHelper(OVPathHelper(configPath, std::string(), std::string()));
}

bool LoadPool(const std::string& path, CommonFilterPool* pool) {
    OVPugiPlist plist;
    if (!plist.Load(path) || !plist.GetRoot()) return false;
    plist.SetPathHelper(OVPathHelper(path, std::string(), std::string()));
    for (int i = 0; i < plist.GetRoot()->Count(); ++i) {
        const OVPugiDict& entry = *plist.GetRoot()->At(i);
        std::unique_ptr<SVFilterCommonShaderInterface> filter;
        if (entry.Get("Type").GetString() == std::string("RefOperator")) {
            auto op = std::make_unique<SVFilterCommonShaderRefOperator>();
            op->SetRefFilterPool(pool);
            filter = std::move(op);
        } else {
            filter = std::make_unique<SVFilterCommonShader>();
        }
        // An entry whose config is refused is left out without failing the load. Of two entries
        // with the same name, the later one replaces the earlier.
        if (!filter->ReadConfig(entry)) continue;
        const std::string name = filter->GetName();
        (*pool)[name] = std::move(filter);
    }
    // Initialising waits until the pool is filled, because an operator looks up its references
    // then and may name a filter listed after it.
    for (auto& entry : *pool) entry.second->Initialize();
    return true;
}

}  // namespace Orvix::Test
