// The registration list: every keyword of the generic kinds makes its class after
// RegisterAllPartKinds, with the type code of the factory table.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/PartFactory.h"
#include "parts/PartKinds.h"
#include "parts/generic/MakeupAnnimatedChainPart.h"
#include "parts/generic/MakeupRandomAnnimatedPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// The cases compare exact dynamic types, so a subclass registered under a keyword would fail here,
// which a dynamic_cast would let through.
TEST(PartKinds, GenericKeywordsMakeTheirClasses) {
    ASSERT_TRUE(RegisterAllPartKinds());
    // Registration has to report success on a repeat call too, because other tests in the same
    // process may already have registered the kinds.
    ASSERT_TRUE(RegisterAllPartKinds()) << "registering again is harmless";
    struct Case {
        const char* keyword;
        int typeCode;
        // The lambdas capture nothing, so they convert to plain function pointers. typeid looks at
        // the object only through a dereferenced polymorphic pointer, hence *p and not p.
        bool (*isClass)(MakeupPart*);
    } cases[] = {
        {"S", 0, [](MakeupPart* p) { return typeid(*p) == typeid(MakeupStaticPart); }},
        {"STATIC", 0, [](MakeupPart* p) { return typeid(*p) == typeid(MakeupStaticPart); }},
        {"Static", 0, [](MakeupPart* p) { return typeid(*p) == typeid(MakeupStaticPart); }},
        {"D", 1, [](MakeupPart* p) { return typeid(*p) == typeid(MakeupAnnimatedPart); }},
        {"ANNIMATED", 1, [](MakeupPart* p) { return typeid(*p) == typeid(MakeupAnnimatedPart); }},
        {"Anni", 1, [](MakeupPart* p) { return typeid(*p) == typeid(MakeupAnnimatedPart); }},
        {"DChain", 30, [](MakeupPart* p) { return typeid(*p) == typeid(MakeupAnnimatedChainPart); }},
        {"Random", 0, [](MakeupPart* p) { return typeid(*p) == typeid(MakeupRandomAnnimatedPart); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MakeupPart> part = CreatePart(c.keyword);
        // Fatal on null, because the next two checks dereference the part.
        ASSERT_NE(part, nullptr) << c.keyword;
        EXPECT_EQ(part->TypeCode(), c.typeCode) << c.keyword;
        EXPECT_TRUE(c.isClass(part.get())) << c.keyword;
    }
    LogCapture log;
    EXPECT_EQ(CreatePart("static"), nullptr) << "keywords are case-sensitive";
}

// Returns the readable class name of the object behind the reference, with any namespace in it, so
// table entries must be spelled the same way. If demangling fails, the raw type name comes back
// and the comparison shows it.
std::string ClassName(const MakeupPart& part) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the deleter must be std::free and not
    // delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(part).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : typeid(part).name();
}

// Over the factory's own table: after RegisterAllPartKinds every keyword makes the class
// the table names, with its type code; no keyword is left unbuilt.
TEST(PartKinds, EveryKeywordOfTheTableMakesItsClass) {
    ASSERT_TRUE(RegisterAllPartKinds());
    // Walking the table itself means that a new entry is covered without a change to this test.
    for (const PartKeyword& entry : PartKeywordTable()) {
        std::unique_ptr<MakeupPart> part = CreatePart(entry.keyword);
        ASSERT_NE(part, nullptr) << entry.keyword;
        EXPECT_EQ(ClassName(*part), entry.className) << entry.keyword;
        EXPECT_EQ(part->TypeCode(), entry.typeCode) << entry.keyword;
    }
}

}  // namespace
}  // namespace Orvix::Test
