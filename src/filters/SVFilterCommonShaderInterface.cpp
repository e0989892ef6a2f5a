/*
 * Maps special-process names to kinds; an unknown name leaves the output untouched, and a null
 * output merely tests the name.
 */
#include "filters/SVFilterCommonShaderInterface.h"

namespace Orvix {

bool SVFilterCommonShaderInterface::LookupSpecialProcess(const std::string& name, int32_t* kind) {
    static const std::map<std::string, int32_t> table = {{"defalut", 0}};
    const auto it = table.find(name);
    if (it == table.end()) return false;
    if (kind) *kind = it->second;
    return true;
}

}  // namespace Orvix
