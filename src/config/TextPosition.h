#pragma once

#include <algorithm>
#include <cstddef>

// Where a reader looks for a parse error: the line and the column (in characters, UTF-8
// continuation bytes not counted), both from 1, of a byte offset into a text. "\r\n", a
// lone "\r" and "\n" each end one line, as the shader loader reads them; the "\r" of a
// "\r\n" is part of the line end and takes no column.
struct TextPosition {
    int line = 1;
    int column = 1;
};

inline TextPosition PositionOfOffset(const char* text, size_t size, size_t offset) {
    TextPosition at;
    const size_t end = std::min(offset, size);
    for (size_t i = 0; text && i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n') continue;  // the "\n" ends it
        if (c == '\n' || c == '\r') {
            ++at.line;
            at.column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++at.column;
        }
    }
    return at;
}
