// The environments' matrix stack: a fixed block of matrices whose bottom one is identity.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "scenegfx/math/ka_math_types.h"

class VoHeap;

class KaMatrixStack : public VoBase {
public:
    // depth matrices from heap (the framework allocator without one); capacity 0 when that fails.
    KaMatrixStack(int32_t depth, VoHeap* heap);
    ~KaMatrixStack() override;

    // Copies the top one slot up; null when every slot is in use.
    KaMatrix* Push();
    // Null at the bottom.
    KaMatrix* Pop();
    KaMatrix* Load(const KaMatrix* matrix);
    KaMatrix* GetTop() const { return m_Top; }
    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetCount() const { return m_Count; }

private:
    VoHeap* m_Heap = nullptr;
    KaMatrix* m_Block = nullptr;
    KaMatrix* m_Top = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
};
