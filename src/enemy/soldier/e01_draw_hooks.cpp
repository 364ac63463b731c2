// The scar draw hooks of the soldier's extra pass. The draw state stands for the draw record: its
// sub-mesh index is the mesh number, the sub-mesh's own material the base index, m_Material the
// material index, m_PrevMaterial the second word (-1 makes the material apply anew), bit 0x200 of
// m_DrawOptions the flag bit and m_Unused the enable word.
#include "enemy/soldier/e01_form.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"

namespace e01_draw {

constexpr uint32_t kScarFlag = 0x200u;

}  // namespace e01_draw

bool EnemyForm_E01::MarkScar(int32_t scar) {
    const auto found = m_Scars.find(scar);
    if (found == m_Scars.end() || found->second != 0) return false;
    found->second = 1;
    ++m_ScarCount;
    return true;
}

int32_t EnemyForm_E01::ScarDrawHook(void* form, const XwObject* /*object*/, const XwSubMesh* subMesh,
                                    XwDrawState* draw) {
    auto* soldier = static_cast<EnemyForm_E01*>(form);
    if (soldier == nullptr || subMesh == nullptr || draw == nullptr) return 1;
    const auto found = soldier->m_Scars.find(draw->m_SubMesh);
    if (found == soldier->m_Scars.end()) return 1;
    if (found->second != 0) {
        draw->m_Unused = 1;
        draw->m_DrawOptions |= e01_draw::kScarFlag;
        draw->m_Material = subMesh->m_Material + kE01ScarMaterialShift;
    } else {
        draw->m_Unused = 0;
        draw->m_PrevMaterial = -1;
        draw->m_Material = subMesh->m_Material;
    }
    return 1;
}

int32_t EnemyForm_E01::ScarRestoreHook(void* /*form*/, const XwObject* /*object*/, const XwSubMesh* subMesh,
                                       XwDrawState* draw) {
    if (draw == nullptr) return 1;
    draw->m_Unused = 0;
    draw->m_DrawOptions &= ~e01_draw::kScarFlag;
    if (subMesh != nullptr) draw->m_Material = subMesh->m_Material;
    return 1;
}
