// The movie server: initialises the kit's movie library once, owns up to 16 movie objects,
// steps the kit's players and serves the objects once per game frame, and deletes the objects
// whose release ran out.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class MlSfdBase;

inline constexpr int32_t MLSFD_SERVER_SLOTS = 16;
inline constexpr int32_t MLSFD_RENDER_LATENCY = 2;

class MlSfdServer : public VoBase {
public:
    MlSfdServer(float vsyncHz, int32_t vsyncCycle);
    // Deletes the released objects (serving those whose countdown has not run out) and reports
    // the others, then finishes the kit.
    ~MlSfdServer() override;

    int32_t Register(MlSfdBase* object);
    void Unregister(MlSfdBase* object);
    void Frame();
    int32_t IsIdRegistered(int32_t id) const;
    int32_t HasRegistered() const;
    int32_t GetNextId() const { return m_NextId; }

private:
    bool Serving() const { return IsReady() && !IsFailed(); }

    int32_t m_SlotCount = MLSFD_SERVER_SLOTS;
    MlSfdBase* m_Slots[MLSFD_SERVER_SLOTS] = {};
    int32_t m_NextId = 0;
};

// 1 when created; 0 when a server exists (it stays untouched) or the construction failed.
int32_t MlSfdServer_Create(float vsyncHz, int32_t vsyncCycle);
void MlSfdServer_Frame();
int32_t MlSfdServer_Destroy();
int32_t MlSfdServer_Register(MlSfdBase* object);
void MlSfdServer_Unregister(MlSfdBase* object);
int32_t MlSfdServer_IsIdRegistered(int32_t id);
int32_t MlSfdServer_HasRegistered();
MlSfdServer* MlSfdServer_Get();
