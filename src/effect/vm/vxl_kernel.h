// VxlKernel: runs scripts one at a time, holds the kernel parameters they share and the registry
// of native functions (with the built-in functions registered at construction).
#pragma once

#include <cstdint>

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_base.h"

class VxlDispatchBase;
class VxlDispatchManager;
class VxlInstBase;
class VxlScript;

inline constexpr uint32_t QMX_TAG_VXL_KERNEL = VoMakeTag("VKNL");

class VxlKernel : public QmxBase {
public:
    explicit VxlKernel(int32_t paramCount);
    ~VxlKernel() override;
    VxlKernel(const VxlKernel&) = delete;
    VxlKernel& operator=(const VxlKernel&) = delete;

    // The script's state after the run (VxlState); -1 without a script, -4 when it is not ready.
    int32_t Run(VxlScript* script);
    VxlScript* GetScript() const { return m_Script; }

    // Parameter i (taken as 16-bit unsigned), none past the count.
    QmVariant* GetParam(int32_t i) const;
    int32_t GetParamCount() const { return m_ParamCount; }
    // Remakes n parameters (SINT 0); with a failed allocation the count becomes 0 and the result 0.
    // n is taken as 16-bit unsigned.
    int32_t SetParamCount(int32_t n);
    void ResetParams();
    void SetParam(int32_t i, QmVariant& value);

    int32_t AddDispatch(VxlDispatchBase* source, int32_t owned);
    void RemoveDispatch(int32_t handle);
    VxlInstBase* CreateInstruction(uint16_t id);
    VxlDispatchManager* GetDispatchManager() const { return m_Dispatch; }

private:
    void FreeParams();

    QmVariant* m_Params = nullptr;
    VxlDispatchManager* m_Dispatch = nullptr;
    VxlScript* m_Script = nullptr;
    int32_t m_ParamCount = 0;
};
