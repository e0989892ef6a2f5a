// The clean-up of the emitter form's numeric boxes, case by case: what the user typed,
// the text the box ends with, and whether the text was accepted as typed.
#include <gtest/gtest.h>

#include "editor/EmitterFieldRules.h"

namespace Orvix {
namespace {

// Tests the clean-up of typed text as plain function calls, without a form or window. A table runs
// each text through SanitizeField and compares the resulting text and the accepted flag, then
// checks the caret for most rewrites. The later tests call the per-family functions for special
// caret positions, and check which family a box id belongs to and how a single character is
// classified.
struct Case {
    FieldFamily family;
    const char* typed;
    const char* result;  // text after the clean-up
    bool acceptable;
};

// Names the family in failure traces. None breaks out to the shared return, which also serves a
// value outside the enumerators.
const char* FamilyName(FieldFamily f) {
    switch (f) {
        case FieldFamily::Count: return "count";
        case FieldFamily::EmitterRef: return "emitter ref";
        case FieldFamily::SignedDecimal: return "signed decimal";
        case FieldFamily::UnsignedDecimal: return "unsigned decimal";
        case FieldFamily::Colour: return "colour";
        case FieldFamily::None: break;
    }
    return "none";
}

TEST(EmitterFieldRulesTest, CleanUpTable) {
    using F = FieldFamily;
    // Unfinished input that can still grow into a number, such as "-" or "1." in a signed box, is
    // accepted as typed. Otherwise the text is cut or replaced: "256" exceeds 255 and loses its
    // last digit to give "25", while "-5" in an emitter reference becomes "-1".
    const Case cases[] = {
        {F::Count, "", "", true},
        {F::Count, "12345678", "12345678", true},
        {F::Count, "123456789", "12345678", false},  // a ninth digit is dropped
        {F::Count, "05", "5", false},                // 0 then 5
        {F::Count, "007", "7", false},
        {F::Count, "-1", "0", false},                // a leading minus becomes 0
        {F::Count, "12a", "12", false},
        {F::EmitterRef, "-", "-", true},
        {F::EmitterRef, "--", "-", false},
        {F::EmitterRef, "-5", "-1", false},
        {F::EmitterRef, "-12", "-1", false},
        {F::EmitterRef, "-1", "-1", true},
        {F::EmitterRef, "12", "12", true},
        {F::EmitterRef, "-0", "0", false},
        {F::SignedDecimal, "-", "-", true},
        {F::SignedDecimal, "-0", "-0", true},
        {F::SignedDecimal, "-0.", "-0.", true},
        {F::SignedDecimal, "1.", "1.", true},
        {F::SignedDecimal, "1.50", "1.50", true},
        {F::SignedDecimal, "1.2.3", "1.2", false},
        {F::SignedDecimal, ".", "", false},
        {F::SignedDecimal, "12345678901", "1234567890", false},
        {F::SignedDecimal, "-.5", "-0.5", false},
        {F::SignedDecimal, "-2.25", "-2.25", true},
        {F::SignedDecimal, "3x", "3", false},
        {F::UnsignedDecimal, "-", "", false},
        {F::UnsignedDecimal, ".", "", false},
        {F::UnsignedDecimal, "2.5", "2.5", true},
        {F::UnsignedDecimal, "-2", "0", false},
        {F::Colour, "256", "25", false},
        {F::Colour, "00", "0", false},
        {F::Colour, "300", "30", false},
        {F::Colour, "128", "128", true},
        {F::Colour, "255", "255", true},
        {F::Colour, "0", "0", true},
        {F::Colour, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FamilyName(c.family)) + " \"" + c.typed + "\"");
        const FieldCleanup r = SanitizeField(c.family, c.typed);
        // Without a rewrite the box keeps what was typed, so r.text counts only when the flag is
        // set.
        EXPECT_EQ(r.rewrite ? r.text : std::string(c.typed), c.result);
        EXPECT_EQ(r.acceptable, c.acceptable);
        // After a rewrite the caret belongs behind the last character: "007" becomes "7" with the
        // caret at 1.
        if (r.rewrite && !r.text.empty() && c.family != F::EmitterRef) {
            EXPECT_EQ(r.caret, static_cast<int>(r.text.size()));
        }
    }
}

TEST(EmitterFieldRulesTest, CaretOfSpecialRewrites) {
    EXPECT_EQ(SanitizeEmitterRefField("--").caret, 1);
    EXPECT_TRUE(SanitizeEmitterRefField("--").scrollCaret);
    EXPECT_EQ(SanitizeColorField("00").caret, 1);
    // The lone point is removed, leaving an empty box where 0 is the only caret position.
    EXPECT_EQ(SanitizeSignedFloatField(".").caret, 0);
    // A colour is rewritten even when it did not change.
    EXPECT_TRUE(SanitizeColorField("128").rewrite);
}

TEST(EmitterFieldRulesTest, FamiliesOfTheFormBoxes) {
    struct IdCase {
        int id;
        FieldFamily family;
    };
    using F = FieldFamily;
    // Families do not follow id ranges: 1362 and 1383 are colours, yet 1366 between them has no
    // clean-up.
    const IdCase ids[] = {{1287, F::Count},         {1345, F::Count},         {1327, F::Count},
                          {1307, F::EmitterRef},    {1313, F::EmitterRef},    {1438, F::SignedDecimal},
                          {1393, F::SignedDecimal}, {1420, F::SignedDecimal}, {1396, F::None},
                          {1388, F::None},          {1427, F::None},          {1349, F::UnsignedDecimal},
                          {1362, F::Colour},        {1383, F::Colour},        {1366, F::None},
                          {1283, F::None},          {1320, F::None}};
    for (const IdCase& c : ids) EXPECT_EQ(static_cast<int>(FamilyOfField(c.id)), static_cast<int>(c.family)) << c.id;
    // A digit gives its value, while minus and point give their character codes, 45 and 46, which
    // cannot collide with 0 to 9. Other characters, like the x below, give -1.
    EXPECT_EQ(ClassifyChar('7'), 7);
    EXPECT_EQ(ClassifyChar('-'), 45);
    EXPECT_EQ(ClassifyChar('.'), 46);
    EXPECT_EQ(ClassifyChar('x'), -1);
}

}  // namespace
}  // namespace Orvix
