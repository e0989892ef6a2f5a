/*
 * Turns a string into two triangles per byte and draws them all with one call from the atlas
 * texture. DrawText has BuildText refresh the texture coordinates each time, while BuildGeometry
 * runs only when the length changes, because the positions depend on nothing but the slot count.
 * Without a program from Load, DrawText still builds the arrays but returns before drawing.
 */
#include "drawables/GlyphAtlas.h"

#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/ImageLoader.h"

namespace Orvix {

namespace {

constexpr int kTextureProgramType = 2;

}  // namespace

GlyphAtlas::~GlyphAtlas() {
    if (mTexture != 0) glDeleteTextures(1, &mTexture);
}

void GlyphAtlas::SetCharCell(char character, int cell) {
    mCharMap[static_cast<uint8_t>(character)] = cell;
}

bool GlyphAtlas::Load() {
    if (mRows < 1 || mColumns < 1) {
        OV_LOGE("GlyphAtlas::Load(): %s: %d rows x %d columns, both must be at least 1", mPath.c_str(),
                mRows, mColumns);
        return false;
    }
    if (mTexture != 0) glDeleteTextures(1, &mTexture);
    int width = 0, height = 0;
    mTexture = LoadTextureFromFile(mPath, &width, &height, false);
    if (mTexture != 0) {
        // Integer division drops leftover pixels: 390 / 16 gives 24. A failed load keeps the
        // former cell size.
        mCellWidth = width / mColumns;
        mCellHeight = height / mRows;
    }
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    mProgram = pool ? pool->GetProgram(kTextureProgramType) : nullptr;
    mProgramPoolId = pool ? pool->Id() : 0;
    return mTexture != 0 && mProgram != nullptr;
}

void GlyphAtlas::BuildGeometry(int charCount) {
    mPositions.assign(static_cast<size_t>(12 * charCount), 0.0f);
    mTexCoords.assign(static_cast<size_t>(12 * charCount), 0.0f);
    // A strip of 2N + 2 vertices, one slot per character, cut into 2N triangles.
    std::vector<float> strip(static_cast<size_t>(2 * (2 * charCount + 2)));
    for (int v = 0; v < 2 * charCount + 2; ++v) {
        strip[size_t(2 * v)] = float(v / 2) * 2.0f / float(charCount) - 1.0f;
        strip[size_t(2 * v + 1)] = v % 2 == 0 ? 1.0f : -1.0f;
    }
    size_t out = 0;
    // Triangle v takes strip vertices v, v + 1 and v + 2. For two characters the strip's x runs
    // -1, -1, 0, 0, 1, 1 while y alternates 1, -1; the four triangles make 12 vertices, 24 floats.
    for (int v = 0; v < 2 * charCount; ++v) {
        for (int corner = 0; corner < 3; ++corner) {
            mPositions[out++] = strip[size_t(2 * (v + corner))];
            mPositions[out++] = strip[size_t(2 * (v + corner) + 1)];
        }
    }
    mVertexCount = 6 * charCount;
    mGeometryChars = charCount;
    ++mGeometryBuilds;
}

void GlyphAtlas::BuildText(const std::string& text) {
    // Counts bytes, so a multi-byte UTF-8 character takes several slots.
    const int count = static_cast<int>(text.size());
    if (count != mGeometryChars) BuildGeometry(count);
    for (int i = 0; i < count; ++i) {
        float* uv = &mTexCoords[size_t(12 * i)];
        const uint8_t character = static_cast<uint8_t>(text[size_t(i)]);
        const auto found = mCharMap.find(character);
        if (character == ' ' || found == mCharMap.end() || mColumns < 1) {
            // The slot is still drawn, with all six corners at texture point (0, 0). The column
            // test above also keeps the modulo below from dividing by zero.
            for (int k = 0; k < 12; ++k) uv[k] = 0.0f;
            continue;
        }
        const int cell = found->second;
        // In a grid of 16 columns, cell 33 is column 1, row 2; at a cell width of 1/16 its left
        // edge is 0.0625.
        const float left = float(cell % mColumns) * mCellTexWidth;
        const float top = float(cell / mColumns) * mCellTexHeight;
        const float right = left + mCellTexWidth;
        const float bottom = top + mCellTexHeight;
        // Must follow the vertex order of BuildGeometry's triangles, where each slot begins at its
        // left edge with y = 1: that corner takes the cell's bottom, and y = -1 takes its top.
        const float corners[12] = {left, bottom, left, top, right, bottom,
                                   left, top,    right, bottom, right, top};
        for (int k = 0; k < 12; ++k) uv[k] = corners[k];
    }
}

void GlyphAtlas::DrawText(const std::string& text) {
    if (text.empty()) return;
    BuildText(text);
    // The program is borrowed, so the pool is tested by its id before the pointer is used.
    if (mProgram && !CGLProgramPool::IsLive(mProgramPoolId)) {
        OV_LOGE("GlyphAtlas::DrawText(): %s: the program pool was destroyed; Load again", mPath.c_str());
        mProgram = nullptr;
    }
    if (!mProgram || mProgram->Program() == 0) return;
    // With no buffer bound, GL reads the attribute pointers as client memory; with one bound it
    // would take them as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glUseProgram(mProgram->Program());
    mProgram->SetUniform1i("materialMap", 0);
    mProgram->SetUniformMatrix4fv("mvpMatrix", mMatrix.getTranspose());
    mProgram->SetVertexAttribPointer("vPosition", 2, GL_FLOAT, false, 0, mPositions.data());
    mProgram->SetVertexAttribPointer("vUV", 2, GL_FLOAT, false, 0, mTexCoords.data());
    glDrawArrays(GL_TRIANGLES, 0, mVertexCount);
    mProgram->DisableVertexAttribArray("vPosition");
    mProgram->DisableVertexAttribArray("vUV");
}

}  // namespace Orvix
