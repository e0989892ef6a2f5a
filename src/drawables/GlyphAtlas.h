#pragma once
// GlyphAtlas: draws one line of text from a sprite sheet, an atlas image of rows x
// columns equal cells and a map from 8-bit characters to cell indices.
//
// Cell c lies at row c / columns, column c % columns, counted from the image's top-left
// corner (the image's row 0). The text spans the matrix's -1..1 square, one equal slot
// per character, the cell's top at y = -1 (the frame's lower row numbers, where the
// picture's top lands in this engine's orientation). A space or a character without a
// cell is an empty slot.
//
// Load (GL thread) loads the image, sets the cell size in pixels (image size / columns,
// / rows) and takes the program of pool type 2 ("OVFilter_BaseTexture"). The owner sets
// the cell size in texture units (normally 1 / columns, 1 / rows) and the matrix before
// DrawText. resources/glyphs/ holds the engine's ASCII atlas (see its layout file).
//
//   GlyphAtlas glyphs;
//   glyphs.SetPath("resources/glyphs/ascii_24x32.png");
//   glyphs.SetGrid(6, 16);
//   glyphs.SetCellTexSize(1.0f / 16, 1.0f / 6);
//   for (int c = 32; c < 128; ++c) glyphs.SetCharCell(char(c), c - 32);
//   glyphs.Load();
//   glyphs.SetMatrix(transform.Matrix());
//   glyphs.DrawText("12:30");
#include <GL/glew.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "nuvik/Matrix4.h"

namespace Orvix {

class CGLProgram;

class GlyphAtlas {
public:
    GlyphAtlas() = default;
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    void SetCharCell(char character, int cell);
    // False (logged) for rows or columns below 1, or an image that cannot be loaded
    // (texture 0: text is then drawn with no texture bound).
    bool Load();
    // Draws the text with the current matrix into the bound frame buffer and viewport.
    void DrawText(const std::string& text);

    void SetPath(const std::string& path) { mPath = path; }
    const std::string& Path() const { return mPath; }
    void SetGrid(int rows, int columns) {
        mRows = rows;
        mColumns = columns;
    }
    void SetCellTexSize(float width, float height) {
        mCellTexWidth = width;
        mCellTexHeight = height;
    }
    void SetMatrix(const nuvik::Matrix4& matrix) { mMatrix = matrix; }
    const nuvik::Matrix4& Matrix() const { return mMatrix; }

    GLuint Texture() const { return mTexture; }
    int CellWidth() const { return mCellWidth; }
    int CellHeight() const { return mCellHeight; }
    int VertexCount() const { return mVertexCount; }
    int GeometryCharCount() const { return mGeometryChars; }
    // Counts geometry rebuilds (a text of a new length rebuilds it).
    int GeometryBuilds() const { return mGeometryBuilds; }
    const std::vector<float>& Positions() const { return mPositions; }
    const std::vector<float>& TexCoords() const { return mTexCoords; }
    // Builds the geometry and texture coordinates for text without drawing.
    void BuildText(const std::string& text);

private:
    void BuildGeometry(int charCount);

    std::string mPath;
    GLuint mTexture = 0;  // owned
    int mCellWidth = 0;
    int mCellHeight = 0;
    float mCellTexWidth = 0.0f;
    float mCellTexHeight = 0.0f;
    int mRows = 0;
    int mColumns = 0;
    std::vector<float> mPositions;
    std::vector<float> mTexCoords;
    int mVertexCount = 0;
    int mGeometryChars = 0;
    int mGeometryBuilds = 0;
    CGLProgram* mProgram = nullptr;  // borrowed from the pool
    uint64_t mProgramPoolId = 0;     // the pool that lent mProgram
    nuvik::Matrix4 mMatrix;
    std::map<uint8_t, int> mCharMap;
};

}  // namespace Orvix
