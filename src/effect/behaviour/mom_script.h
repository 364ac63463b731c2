// MomScript (behaviour type 1100): runs one compiled effect script on the node that owns it, one
// run per frame, on a private kernel serving the node script functions or on the script system's
// shared kernel. Node functions may write the frame's behaviour matrix; when the script ends the
// behaviour can carry out node commands, and then it is finished.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/vm/vxl_dispatch.h"
#include "framework/memory/ptr32.h"

class VxlKernel;
class VxlScript;
struct QmxNodeCommand;

// Set while the script runs when a node function changed the script matrix.
inline constexpr uint32_t QMX_ST_SCRIPT_MATRIX_WRITTEN = 0x20000;

struct MomScriptParams {
    Ptr32<QmxNodeCommand> endCommands;  // 0
    int32_t endCommandCount;            // 4
    uint32_t sharedKernel;              // 8: nonzero runs on the script system's kernel
    uint32_t runEndCommands;            // 12
    uint32_t chunkItem;                 // 16: item of the chunk essence, without a script essence
};
static_assert(sizeof(MomScriptParams) == 20);
static_assert(offsetof(MomScriptParams, chunkItem) == 16);

class MomScript : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 1100;
    MomScript(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomScript() override;
    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;

    VxlScript* GetScript() const { return m_Script; }
    // Null when the script runs on the shared kernel.
    VxlKernel* GetPrivateKernel() const { return m_Kernel; }

private:
    void Release();

    const MomScriptParams* m_Params = nullptr;
    const QmxNodeCommand* m_EndCommands = nullptr;
    VxlKernel* m_Kernel = nullptr;
    VxlScript* m_Script = nullptr;
};

// The node script functions as a native-function source.
class MomScriptDispatch : public VxlDispatchBase {
public:
    VxlFunctionRecord* GetFunctionTable() override;
    VxlInstBase* CreateInstance(VxlKernel* owner) override;
};

// Node script function ids.
enum MomScriptFunctionId : uint16_t {
    QDT_FN_MAKE_QUIMBEL = 13056,
    QDT_FN_ERASE_QUIMBEL,
    QDT_FN_SET_MOM_LIST_ID,
    QDT_FN_GET_MOM_LIST_ID,
    QDT_FN_GET_CHILD_NUM,
    QDT_FN_GET_MOM_LIST_NUM,
    QDT_FN_GET_MAKE_NUM,
    QDT_FN_GET_MAKE_NO,
    QDT_FN_COORDINATE,
    QDT_FN_SET_TIME_RATE,
    QDT_FN_SET_NATIVE_ID,
    QDT_FN_RESET_NATIVE_ID,
    QDT_FN_SET_TRANSLATE,
    QDT_FN_TRANSLATE,
    QDT_FN_ROTATE,
    QDT_FN_SCALE,
    QDT_FN_SET_POSITION,
    QDT_FN_GET_TRANSLATE_X,
    QDT_FN_GET_TRANSLATE_Y,
    QDT_FN_GET_TRANSLATE_Z,
    QDT_FN_DISTANCE_2_QDT,
    QDT_FN_SET_TEXTURE,
    QDT_FN_SET_TEXTURE_SURFACE,
    QDT_FN_SET_TEXTURE_UV,
    QDT_FN_SEND_PARAM_2_QDT,
    QDT_FN_SEND_PARAM_2_MOM,
    QDT_FN_SET_TINY_DATA,
    QDT_FN_GET_TINY_DATA_S32,
    QDT_FN_GET_TINY_DATA_F32,
    QDT_FN_ARBITER_SEND_SIGNAL,
    QDT_FN_SET_MOTION_FRAME,
};

inline constexpr int32_t MOM_SCRIPT_FUNCTION_COUNT = 31;

// The instruction object of one node function call; its node is the node of the script the
// owning kernel runs.
class MomScriptInst : public VxlInstBase {
public:
    explicit MomScriptInst(VxlKernel* owner) : VxlInstBase(owner) {}
    // The 31 records, ending with VXL_FUNCTION_TABLE_END.
    static VxlFunctionRecord* Table();
};
