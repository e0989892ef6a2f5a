/*
 * Reads one colour variant from the first dictionary of a plist and appends it to the caller's
 * list. The variant is completed locally and pushed last, so the early returns leave the list as
 * it was.
 */
#include "catalogue/MaterialColorReader.h"

#include "config/OVPugiPlist.h"
#include "config/ValueListParser.h"
#include "platform/Log.h"

namespace Orvix {

bool ReadAlphaConfig(const std::string& path, std::vector<MaterialColorInfo>* colours) {
    OVPugiPlist plist;
    if (!plist.Load(path)) return false;
    const OVPugiArray* root = plist.GetRoot();
    if (!root || root->Count() == 0) return false;
    const OVPugiDict* dict = root->At(0);
    if (!dict) return false;

    // Missing keys are only reported; the variant is appended all the same.
    for (const char* key : {"ID", "DefaultAlpha", "ORGBA"}) {
        if (!dict->HasKey(key))
            OV_LOGW("ReadAlphaConfig(): %s: no \"%s\"; it reads 0", path.c_str(), key);
    }
    MaterialColorInfo colour;
    colour.id = dict->Get("ID").ToInt();
    colour.defaultAlpha = dict->Get("DefaultAlpha").ToInt();
    float orgba[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    ParseFloatList(dict->Get("ORGBA").GetValue(), orgba, 5);
    // The opacity sits in front of the colour, hence the shift by one: "80, 255, 128, 0, 255"
    // gives the colour 1, 0.502, 0, 1 and the opacity 0.8.
    for (size_t i = 0; i < 4; ++i) colour.colour[i] = orgba[i + 1] / 255.0f;
    colour.opacity = orgba[0] * 0.01f;
    colours->push_back(colour);
    return true;
}

}  // namespace Orvix
