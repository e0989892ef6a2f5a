/*
 * Collects quads in two heap arrays and hands their addresses straight to OpenGL. Add appends four
 * vertices and six indices and calls Resize when full; Resize replaces both arrays and has
 * BindAttributes point the technique at the new vertices, because the binding is given raw
 * addresses into them. Draw leaves the counts alone, so the same quads are drawn again until
 * Restart clears them.
 */
#include "particles/MGLMeshBatch.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "particles/MGLTechnique.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

// Allocates nothing: the first Add grows from 0. A growth of 0 fixes the capacity at what Resize
// was given.
MGLMeshBatch::MGLMeshBatch(std::unique_ptr<MGLTechnique> technique, uint32_t growth)
    : mTechnique(std::move(technique)), mGrowth(growth) {}

MGLMeshBatch::~MGLMeshBatch() {
    if (mTechnique) mTechnique->Release();
}

bool MGLMeshBatch::Resize(uint32_t quads) {
    if (quads == 0) {
        OV_LOGE("Invalid resize capacity (0).");
        return false;
    }
    if (quads == mCapacity) return true;
    // Worked in 64 bits so a huge count can't wrap past the check: 10922 quads need 65532 indices
    // and pass, 10923 need 65538 and fail.
    const uint64_t indices = 6ull * quads;
    if (indices >= 65536ull) {
        OV_LOGE("Index capacity is greater than the maximum unsigned short value (%llu > %d).",
                static_cast<unsigned long long>(indices), 65535);
        return false;
    }
    // Both arrays are allocated before a member changes, so a failed allocation leaves the batch
    // as it was.
    std::unique_ptr<SpriteVertex[]> vertices(new (std::nothrow) SpriteVertex[4u * quads]);
    if (!vertices) {
        OV_LOGE("_vertices = new unsigned char[%u];", 144u * quads);
        return false;
    }
    std::unique_ptr<uint16_t[]> indexData(new (std::nothrow) uint16_t[6u * quads]);
    if (!indexData) {
        OV_LOGE("_indices = new unsigned short[%u]", 6u * quads);
        return false;
    }
    const uint32_t keptQuads = std::min(quads, mCapacity);
    if (mVertices && keptQuads) std::memcpy(vertices.get(), mVertices.get(), keptQuads * 4u * sizeof(SpriteVertex));
    if (mIndices && keptQuads) std::memcpy(indexData.get(), mIndices.get(), keptQuads * 6u * sizeof(uint16_t));
    mVertices = std::move(vertices);
    mIndices = std::move(indexData);
    mCapacity = quads;
    mVertexCount = std::min(mVertexCount, 4u * quads);
    mIndexCount = std::min(mIndexCount, 6u * quads);
    BindAttributes();
    return true;
}

void MGLMeshBatch::Restart() {
    mVertexCount = 0;
    mIndexCount = 0;
    mStarted = true;
}

bool MGLMeshBatch::Add(const SpriteVertex quad[4]) {
    while (mVertexCount + 4 > 4u * mCapacity || mIndexCount + 6 > 6u * mCapacity) {
        if (mGrowth == 0) return false;
        // With steps of 500 from an empty batch the last growth reaches 10500 quads; the next asks
        // for 11000, which Resize refuses.
        if (!Resize(mCapacity + mGrowth)) return false;
    }
    if (!mVertices || !mIndices) {
        OV_LOGE("MGLMeshBatch add error (_verticesPtr == NULL || _indicesPtr == NULL) !");
        return false;
    }
    std::memcpy(mVertices.get() + mVertexCount, quad, 4 * sizeof(SpriteVertex));
    const uint16_t b = static_cast<uint16_t>(mVertexCount);
    uint16_t* out = mIndices.get() + mIndexCount;
    // The two triangles share the edge between vertices 1 and 2: the second quad has b = 4 and
    // gives 4, 5, 6, 5, 6, 7.
    out[0] = b;
    out[1] = static_cast<uint16_t>(b + 1);
    out[2] = static_cast<uint16_t>(b + 2);
    out[3] = static_cast<uint16_t>(b + 1);
    out[4] = static_cast<uint16_t>(b + 2);
    out[5] = static_cast<uint16_t>(b + 3);
    mVertexCount += 4;
    mIndexCount += 6;
    return true;
}

void MGLMeshBatch::Draw() {
    if (mVertexCount == 0 || mIndexCount == 0) return;
    // With no buffer bound, OpenGL takes the index and attribute pointers as client memory
    // addresses, not as offsets into a buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!mTechnique || !mIndices || !mVertices) {
        OV_LOGE("MGLMeshBatch draw error !");
        return;
    }
    if (!mTechnique->Program() || !mTechnique->Binding() || !mTechnique->HasTexture()) return;
    mTechnique->Apply();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mIndexCount), GL_UNSIGNED_SHORT, mIndices.get());
    mTechnique->Binding()->DisableAll();
}

void MGLMeshBatch::BindAttributes() {
    if (!mTechnique) return;
    auto binding = std::make_unique<VertexAttributeBinding>();
    struct Attribute {
        const char* name;
        int32_t size;
    };
    static const Attribute kAttributes[] = {{"a_position", 3}, {"a_texCoord", 2}, {"a_color", 4}};
    CGLProgram* program = mTechnique->Program();
    const uint8_t* base = reinterpret_cast<const uint8_t*>(mVertices.get());
    size_t offset = 0;
    uint32_t index = 0;
    for (const Attribute& a : kAttributes) {
        const GLint location = program ? program->AttribLocation(a.name) : 0;
        if (location == -1)
            OV_LOGE("Error: Vertex attribute '%s'.", a.name);
        else
            binding->SetAttribute(index, static_cast<uint32_t>(location), a.size, base + offset);
        // Advances for a missing attribute too, so later ones keep their place: offsets 0, 12 and
        // 20 within the 36 bytes.
        offset += static_cast<size_t>(a.size) * 4;
        ++index;
    }
    mTechnique->SetBinding(std::move(binding));
}

}  // namespace Orvix
