#pragma once
// Creates effect parts from the "Type" keyword of a material entry.
//
// The keyword table is fixed: keywords are compared in table order, byte for byte and
// case-sensitive; the first equal keyword decides the class. The engine core builds the
// base part ("NONE", "None") and the insert-filter part ("IF", "INSERTFILTER",
// "InsertFilter"); every other class registers its creator at start, from its own
// library, through RegisterPartKind (one explicit registration function of the program
// calls them all). A keyword whose class is not registered is reported like an unknown
// type and yields no part.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/MakeupPart.h"

namespace Orvix {

struct PartKeyword {
    const char* keyword;
    const char* className;  // as registered, e.g. "Orvix::MakeupStaticPart"
    int32_t typeCode;       // carried right after construction
};

using PartCreator = std::function<std::unique_ptr<MakeupPart>()>;

// The keyword table in compare order.
const std::vector<PartKeyword>& PartKeywordTable();

// Registers the creator of a class of the table (all its keywords). False, with an
// error logged, for a class the table does not name or an empty creator.
bool RegisterPartKind(const std::string& className, PartCreator creator);
// Forgets every registered creator (the built-in classes stay).
void ClearRegisteredPartKinds();
bool IsPartKindAvailable(const std::string& className);

// A new part of the class the keyword names, or null (logged) for a text that is no
// keyword of the table or whose class is not built into the program. materialFile, when
// given, is named in the log line.
std::unique_ptr<MakeupPart> CreatePart(std::string type, const std::string& materialFile = {});

}  // namespace Orvix
