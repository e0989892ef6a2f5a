#pragma once
// Parsers of the list values of material files.
//
// A list is one text value. A group is a run of fields separated by ','; ';' ends the
// group (text after it belongs to the next group). Blanks do not separate fields: a
// field is read like formatted stream extraction of the element type, which skips
// leading blanks, reads one value and ignores the rest ("  12 13" gives 12). An empty
// field (two separators in a row, or a separator at the start) repeats the value read
// last (0 or the empty word before any value); a text ending in ',' gives no element for
// the missing last field. A field holding no readable value gives 0 (the empty word for
// words). Numbers use the "C" locale; integers saturate at their type's range.
//
// The sequence parsers clear the output first and return the stop index: the index of
// the ';' that ended the group, or a value not less than the text length when the text
// ended first. A caller reading several groups calls again with the text after the ';'
// while the stop index lies inside the text. A null text reads as empty (result 0).
//
//   ParseIntList("3,4;5,6", &v)  -> v = {3, 4}, result 3
//   ParseIntList("1,,2", &v)     -> v = {1, 1, 2}
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix {

int ParseIntList(const char* text, std::vector<int32_t>* out);
int ParseFloatListFromText(const char* text, std::vector<float>* out);
int ParseStringList(const char* text, std::vector<std::string>* out);
// The same grammar with signed 64-bit and unsigned 16-bit elements (unsigned values
// clamp to 0..65535).
int ParseInt64List(const char* text, std::vector<int64_t>* out);
int ParseUShortList(const char* text, std::vector<uint16_t>* out);

// Writes the first group's fields into values[0 .. capacity): an empty field writes 0;
// fields beyond capacity are dropped.
void ParseFloatList(const char* text, float* values, size_t capacity);

// Reads up to count numbers written as scanf's "%f, %f, ..." would: a ',' right after
// each number, then any blanks. Stops at the first number that cannot be read; numbers
// not read keep the caller's values. Returns the number of values read.
int ScanFloats(const char* text, float* values, int count);
// A rectangle "%f, %f, %f, %f": x, y, width, height. Returns the number of values read.
int ParseRect(const char* text, float rect[4]);

}  // namespace Orvix
