#pragma once
// VertexAttributeBinding: the vertex-attribute pointers a technique enables before a
// draw (client memory, stride 36: the layout of the sprite vertex). One entry per
// attribute slot of the GL implementation; the slot count is queried once per process.
#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace Orvix {

class VertexAttributeBinding {
public:
    static constexpr GLsizei kStride = 36;
    static constexpr uint32_t kNoLocation = 0xFFFFFFFFu;

    VertexAttributeBinding();

    // Entry index gets the location, size and pointer (type GL_FLOAT, not normalised,
    // stride 36); an index at or above the slot count is ignored.
    void SetAttribute(uint32_t index, uint32_t location, int32_t size, const void* pointer);
    void EnableAll() const;
    void DisableAll() const;

    static int MaxAttributes() { return sMaxAttributes; }

private:
    struct Entry {
        uint32_t location = kNoLocation;
        bool enabled = false;
        int32_t size = 4;
        GLenum type = GL_FLOAT;
        bool normalized = false;
        int32_t stride = 0;
        const void* pointer = nullptr;
    };
    static int sMaxAttributes;
    std::vector<Entry> mEntries;
};

}  // namespace Orvix
