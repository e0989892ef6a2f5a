#pragma once
// MGLMeshBatch: textured, coloured quads collected in client memory and drawn with one
// indexed draw call (16-bit indices, so at most 10922 quads).
//
// Filling: Restart(), any number of Add(), then Draw(). The arrays grow by the growth
// step (500 quads) when full and never shrink. The batch owns its technique.
#include <cstdint>
#include <memory>

namespace Orvix {

class MGLTechnique;

// One vertex: position, texture coordinate, colour (RGBA); 36 bytes.
struct SpriteVertex {
    float position[3];
    float texCoord[2];
    float color[4];
};
static_assert(sizeof(SpriteVertex) == 36, "vertex layout of program 98");

class MGLMeshBatch {
public:
    static constexpr uint32_t kDefaultGrowth = 500;
    static constexpr uint32_t kMaxQuads = 10922;  // 6 x quads must stay below 65536

    MGLMeshBatch(std::unique_ptr<MGLTechnique> technique, uint32_t growth = kDefaultGrowth);
    ~MGLMeshBatch();
    MGLMeshBatch(const MGLMeshBatch&) = delete;
    MGLMeshBatch& operator=(const MGLMeshBatch&) = delete;

    // Reallocates for quads (contents kept as far as they fit) and rebinds the vertex
    // attributes; false (logged, old arrays kept) for 0 or more than 10922 quads.
    bool Resize(uint32_t quads);
    // Counts 0, started.
    void Restart();
    void Finish() { mStarted = false; }
    // Appends one quad (vertices 0..3, two triangles); grows when full. False when the
    // quad is dropped.
    bool Add(const SpriteVertex quad[4]);
    // One glDrawElements of everything added; nothing for an empty batch.
    void Draw();
    // A new attribute binding into the current vertex data, given to the technique.
    void BindAttributes();

    MGLTechnique* Technique() const { return mTechnique.get(); }
    uint32_t Capacity() const { return mCapacity; }
    uint32_t VertexCount() const { return mVertexCount; }
    uint32_t IndexCount() const { return mIndexCount; }
    const SpriteVertex* Vertices() const { return mVertices.get(); }
    const uint16_t* Indices() const { return mIndices.get(); }
    bool Started() const { return mStarted; }

private:
    std::unique_ptr<MGLTechnique> mTechnique;
    uint32_t mCapacity = 0;
    uint32_t mGrowth = kDefaultGrowth;
    uint32_t mVertexCount = 0;
    uint32_t mIndexCount = 0;
    std::unique_ptr<SpriteVertex[]> mVertices;
    std::unique_ptr<uint16_t[]> mIndices;
    bool mStarted = false;
};

}  // namespace Orvix
