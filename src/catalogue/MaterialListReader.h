#pragma once
// Readers of makeup catalogues: the json catalogue of the live view and the still-image
// tool, and the property-list catalogue.
//
// Json catalogue (ReadMaterialList): the top level is an array of objects, each with a
// "makeups" array of materials:
//   [ { "makeups": [ { "material_id": 42, "title_zh": "Rose", "support_real": 1,
//                      "filter": 80, "real_filter": 60,
//                      "materials": [ { "position": 1, "material_id": 2, "mouthType": 3,
//                                       "filter": 70, "real_filter": 50, "support_real": 1 },
//                                     { "position": 12, "material_id": 5 } ] } ] } ]
// Numbers are read as decimal integers of the value text ("support_real" is true when
// not 0; a missing number reads 0). An entry's "position" (0 to 20, MakeupCategory.h)
// selects a category, whose MakingUpPartInfo is filled from the entry (list path,
// present, material id, "filter", "real_filter", "support_real", then GetPlistPath), or
// the colour type of a category (11 blusher, 12 eyebrow, 13 eyeliner, 14 eyelash), set to
// the entry's "material_id". The mouth entry also sets the material's "mouthType". A
// category named twice keeps the later entry's values. The name is "%05d_%s" of the
// material id and "title_zh" (UTF-8), the English name the same of "title_en" (the name an
// English window shows; empty without one). Entries without a usable "position", objects
// without "makeups" and materials that are not objects are logged and passed over.
//
// Property-list catalogue (ReadMakeupMaterialList): plist > array of dicts, one per
// material, with "ID", "Name", "DefaultAlpha", "MouthType", "BlusherColorType",
// "EyeBrowType", "EyeLinerColorType", "EyeLashColorType", and per category 1 to 17
// "<Category>Plist" (the real-time part file, copied as written; marks the category
// present and real time) and "Default<Category>Alpha". The output is resized to the
// number of dictionaries without being cleared first: a record that was already there
// keeps its earlier value for every key its dictionary lacks.
#include <string>
#include <vector>

#include "catalogue/MakingUpMaterialInfo.h"

namespace Orvix {

// Replaces materials with the catalogue's materials in file order (with realTimeOnly,
// only those whose "support_real" is not 0). False, logged "<path> 文件加载失败", when the
// file cannot be loaded, and logged when its top level is not an array; materials is
// then unchanged.
bool ReadMaterialList(const std::string& path, std::vector<MakingUpMaterialInfo>* materials,
                      bool realTimeOnly);

// Resizes materials to the catalogue's dictionaries and writes them key by key. False
// when the file cannot be loaded or has no root array (the plist reader logs the
// cause); materials is then unchanged.
bool ReadMakeupMaterialList(const std::string& path, std::vector<MakingUpMaterialInfo>* materials);

}  // namespace Orvix
