/*
 * Records vertex-attribute pointers in a table and applies them around a draw: SetAttribute fills
 * entries, EnableAll hands them to GL, DisableAll switches the same locations off afterwards.
 */
#include "particles/VertexAttributeBinding.h"

#include "platform/Log.h"

namespace Orvix {

int VertexAttributeBinding::sMaxAttributes = 0;

VertexAttributeBinding::VertexAttributeBinding() {
    // Zero means not known yet. A failed query leaves it at zero, so the next object asks again;
    // until then SetAttribute ignores its calls.
    if (sMaxAttributes == 0) {
        GLint count = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
        if (count <= 0)
            OV_LOGE("The maximum number of vertex attributes supported by OpenGL on the current device is 0 or less.");
        else
            sMaxAttributes = count;
    }
}

void VertexAttributeBinding::SetAttribute(uint32_t index, uint32_t location, int32_t size, const void* pointer) {
    if (sMaxAttributes <= 0 || index >= static_cast<uint32_t>(sMaxAttributes)) return;
    // The table gets its full size on first use, so an object without attributes allocates
    // nothing.
    if (mEntries.empty()) mEntries.resize(static_cast<size_t>(sMaxAttributes));
    Entry& e = mEntries[index];
    e.location = location;
    e.enabled = true;
    e.size = size;
    e.type = GL_FLOAT;
    e.normalized = false;
    e.stride = kStride;
    e.pointer = pointer;
}

// Only the addresses are stored, so the vertex data must stay alive until the draw, and no array
// buffer may be bound here.
void VertexAttributeBinding::EnableAll() const {
    for (const Entry& e : mEntries) {
        if (!e.enabled || e.location == kNoLocation) continue;
        glEnableVertexAttribArray(e.location);
        glVertexAttribPointer(e.location, e.size, e.type, e.normalized ? GL_TRUE : GL_FALSE, e.stride, e.pointer);
    }
}

void VertexAttributeBinding::DisableAll() const {
    for (const Entry& e : mEntries)
        if (e.enabled && e.location != kNoLocation) glDisableVertexAttribArray(e.location);
}

}  // namespace Orvix
