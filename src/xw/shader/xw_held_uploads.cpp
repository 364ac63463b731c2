/*
 * Tracks which constant uploads the device still holds, so that a binding can leave out those that
 * would not change. During a binding, Holds is asked per kind and NoteStored records what is sent
 * instead; Settle then closes the binding and takes the new write count.
 */
#include "xw/shader/xw_held_uploads.h"

#include <cstring>

#include "platform/d3d9/d3d9_device.h"

namespace xwshader {

bool HeldUploads::SameVariant(const XwShaderKey* key, const void* vertexTable, const void* pixelTable) const {
    return m_HasVariant && key != nullptr && m_Key == *key && m_Tables[0] == vertexTable && m_Tables[1] == pixelTable;
}

bool HeldUploads::Holds(const XwShaderProgram* program, HeldKind kind, const void* inputs, size_t bytes,
                        bool storingToDevice) const {
    const Kind& k = m_Kinds[static_cast<size_t>(kind)];
    if (!storingToDevice || !k.held || k.bytes != bytes || m_Device == nullptr) return false;
    if (m_Device->ConstantWrites() != m_Writes ||
        !SameVariant(&program->m_Key, program->m_VertexConstants, program->m_PixelConstants))
        return false;
    return std::memcmp(k.inputs, inputs, bytes) == 0;
}

void HeldUploads::NoteStored(HeldKind kind, const void* inputs, size_t bytes) {
    Kind& k = m_Kinds[static_cast<size_t>(kind)];
    // The new inputs overwrite the old ones, so the kind is not held again until Settle. Inputs
    // over the limit are not remembered and get uploaded each time.
    k.held = false;
    k.stored = bytes <= kHeldInputBytes;
    if (!k.stored) return;
    k.bytes = bytes;
    std::memcpy(k.inputs, inputs, bytes);
}

bool HeldUploads::Intact(IDirect3DDevice9* device) const {
    return device != nullptr && device == m_Device && device->ConstantWrites() == m_Writes;
}

void HeldUploads::Settle(IDirect3DDevice9* device, bool intact, const XwShaderKey* key, const void* vertexTable,
                         const void* pixelTable) {
    // Compared before the key and tables are replaced below, since it needs the previous variant.
    const bool keep = intact && SameVariant(key, vertexTable, pixelTable);
    for (Kind& k : m_Kinds) {
        // A kind left out of this binding survives only if its registers were untouched and the
        // variant is unchanged.
        k.held = k.stored || (keep && k.held);
        k.stored = false;
    }
    m_Device = device;
    m_Writes = device != nullptr ? device->ConstantWrites() : 0;
    m_HasVariant = key != nullptr;
    if (key != nullptr) {
        m_Key = *key;
        m_Tables[0] = vertexTable;
        m_Tables[1] = pixelTable;
    }
}

void HeldUploads::Forget() {
    for (Kind& k : m_Kinds) {
        k.held = false;
        k.stored = false;
    }
    m_Device = nullptr;
    m_HasVariant = false;
}

}  // namespace xwshader
