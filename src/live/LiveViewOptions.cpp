/*
 * Fills in the two default roots; an environment variable that is set but empty counts as unset,
 * and faceScript is left empty.
 */
#include "live/LiveViewOptions.h"

#include <cstdlib>

namespace Orvix {

LiveViewOptions LiveViewOptions::Defaults() {
    LiveViewOptions options;
    const char* models = std::getenv("OV_MODEL_ROOT");
    const char* resources = std::getenv("OV_RESOURCE_ROOT");
    options.modelRoot = (models && *models) ? models : std::string(OV_SOURCE_ROOT) + "/models";
    options.resourceRoot = (resources && *resources) ? resources : std::string(OV_SOURCE_ROOT) + "/resources";
    return options;
}

}  // namespace Orvix
