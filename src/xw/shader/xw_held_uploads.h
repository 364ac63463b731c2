// What the device's constant registers hold from the standard shader's last binding: the
// variant it was made for, the inputs of the uploads it sent, and the device's count of constant
// writes once they were sent. While that count stands no other write reached the registers, so
// a binding of the same variant would store the same values for the same inputs, and its upload
// of them is left out: lights, fog, material colours and the rest are uploaded when they change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xw/shader/xw_shader_program.h"

namespace xwshader {

enum class HeldKind : uint8_t { Lights, Fog, MaterialColors, UserUniforms, DualParaboloid, Count };

// The largest inputs one kind has (the user vectors).
inline constexpr size_t kHeldInputBytes = 256 * 16;

class HeldUploads {
public:
    // Whether the device holds this kind's upload for the variant with these inputs, untouched.
    // Never while the uploads store anywhere but the registers sent at the binding's end.
    bool Holds(const XwShaderProgram* program, HeldKind kind, const void* inputs, size_t bytes, bool storingToDevice) const;
    // The binding being made stores this kind's upload with these inputs.
    void NoteStored(HeldKind kind, const void* inputs, size_t bytes);
    // Whether no other constant write reached the device since the last binding was sent; asked
    // before the binding's own registers go.
    bool Intact(IDirect3DDevice9* device) const;
    // After the binding's registers were sent for the variant the device now has (its key and
    // tables; a null key: none of the standard shader's): what it stored is held, and what it left
    // out stays held when the registers were intact and the variant is the same.
    void Settle(IDirect3DDevice9* device, bool intact, const XwShaderKey* key, const void* vertexTable,
                const void* pixelTable);
    void Forget();

private:
    struct Kind {
        bool held = false;
        bool stored = false;
        size_t bytes = 0;
        alignas(16) uint8_t inputs[kHeldInputBytes];
    };
    bool SameVariant(const XwShaderKey* key, const void* vertexTable, const void* pixelTable) const;

    IDirect3DDevice9* m_Device = nullptr;
    uint64_t m_Writes = 0;
    bool m_HasVariant = false;
    XwShaderKey m_Key{};
    const void* m_Tables[2] = {nullptr, nullptr};
    Kind m_Kinds[static_cast<size_t>(HeldKind::Count)];
};

}  // namespace xwshader
