#pragma once
// The clean-up of the emitter form's numeric text boxes, run on every change while the
// user types: each function takes the box's text and says whether it was acceptable as
// typed and, when not, the text it is rewritten to with the caret position.
//
// Families (box ids of the emitter form):
//   count            SanitizeIntegerField: digits only, at most 99999999 (007 -> 7)
//   emitter ref      SanitizeEmitterRefField: "-" while typing, otherwise -1 or 0..99999999
//   signed decimal   SanitizeSignedFloatField: at most 10 characters, "-", "-0", "-0." kept
//                    while typing, a trailing point kept, one point only
//   unsigned decimal SanitizeUnsignedFloatField: as signed, without a sign
//   colour           SanitizeColorField: 0..255, always rewritten with its value
// Texts are UTF-8; any character that is not a digit, '-' or '.' stops a scan.
#include <string>

namespace Orvix {

struct FieldCleanup {
    bool acceptable = true;  // the text was acceptable as typed
    bool rewrite = false;    // the box takes `text`
    std::string text;
    int caret = 0;           // caret (empty selection) after a rewrite
    bool scrollCaret = false;
};

enum class FieldFamily { None, Count, EmitterRef, SignedDecimal, UnsignedDecimal, Colour };

// '0'..'9' give 0..9, '-' 45, '.' 46, anything else -1.
int ClassifyChar(char c);

FieldCleanup SanitizeIntegerField(const std::string& text);
FieldCleanup SanitizeEmitterRefField(const std::string& text);
FieldCleanup SanitizeSignedFloatField(const std::string& text);
FieldCleanup SanitizeUnsignedFloatField(const std::string& text);
FieldCleanup SanitizeColorField(const std::string& text);

// The family of an emitter-form box (None for boxes without clean-up).
FieldFamily FamilyOfField(int id);
FieldCleanup SanitizeField(FieldFamily family, const std::string& text);

// The platform's text to number conversions the form stores with: leading blanks, an
// optional sign, as many characters as form a number; 0 when none.
int ParseIntText(const std::string& text);
double ParseDoubleText(const std::string& text);

}  // namespace Orvix
