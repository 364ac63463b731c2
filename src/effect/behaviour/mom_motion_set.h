// MomMotionSet (600): plays a list of clips on a node's motion, camera, morph-motion or
// material-motion essence: sequential or random entries, speeds (negative backwards), loops with
// waits, an end wait, sequence repeats, blending into each new entry, node commands at the end
// of an entry, and an entry matrix that orients the node by a part's world matrix.
//
// Record (36 bytes): 0 target (0 motion, 1 camera, 2 morph, 3 material motion)  4 order (0 in
//   turn, 1 random each, 2 random once)  8 repeats (<0 forever)  12 random source (0 seed A,
//   1 seed B, 2 generator)  16 blend  20 blend length  24 part index (<0 none)  28 entry count
//   32 -> entries
// Entry (92 bytes): 0 item (-1 random)  4 second index  8 speed  12 start (-1 random)  16 end
//   (<0 the clip's edge)  20 loops (<0 forever)  28 whole-loop skip  32 loop wait  36 end wait
//   40 loop from the clip edge  44 position mode  48 position  60 rotation mode  64 pitch
//   68 yaw  72 roll (degrees)  76 blend key  80 run commands  84 -> commands  88 command count
// Variants (steer the next entry; -1 keeps the entry's value): 0 item, 1 second index, 2 speed
// (rewritten from each entry), 3 start frame, 4 end frame.
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/scene/qmx_node_command.h"
#include "framework/memory/ptr32.h"

class EscCamera;
class EscMotion;

struct MomMotionEntry {
    int32_t item;                      // 0
    int32_t second;                    // 4
    float speed;                       // 8
    float start;                       // 12
    float end;                         // 16
    int32_t loops;                     // 20
    uint32_t unused24;                 // 24
    uint32_t skipWholeLoops;           // 28
    float loopWait;                    // 32
    float endWait;                     // 36
    uint32_t loopFromEdge;             // 40
    uint32_t positionMode;             // 44
    float position[3];                 // 48
    uint32_t rotationMode;             // 60
    float pitch, yaw, roll;            // 64, 68, 72
    uint32_t blendKey;                 // 76
    uint32_t runCommands;              // 80
    Ptr32<QmxNodeCommand> commands;    // 84
    int32_t commandCount;              // 88
};
static_assert(sizeof(MomMotionEntry) == 92);

struct MomMotionSetParams {
    uint32_t target;                  // 0
    int32_t order;                    // 4
    int32_t repeats;                  // 8
    int32_t randomSource;             // 12
    uint32_t blend;                   // 16
    int32_t blendLength;              // 20
    int32_t partIndex;                // 24
    int32_t entryCount;               // 28
    Ptr32<MomMotionEntry> entries;    // 32
};
static_assert(sizeof(MomMotionSetParams) == 36);

class MomMotionSet : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 600;
    // Entry angles turn into 16-bit units by this factor (not the shared 182.04445).
    static constexpr float kEntryDegreeFactor = 182.0f;

    MomMotionSet(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomMotionSet() override;

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;

    int32_t GetEntryIndex() const { return m_Index; }
    float GetFrame() const { return m_Frame; }
    int32_t GetLoops() const { return m_Loops; }
    float GetBlendWeight() const { return m_BlendWeight; }
    bool IsBlending() const { return m_BlendActive; }
    const QmxMatrix& GetEntryMatrix() const { return m_EntryMatrix; }

private:
    bool Overridden(int32_t variant) const;
    int32_t ChooseRandom() const;
    // Starts the next entry (or finishes the set).
    void StartEntry();
    // The part's world matrix turned and placed by the entry's modes, in place on `m`.
    void RebuildMatrix(const MomMotionEntry& entry, QmxMatrix* m) const;
    float FrameCount() const;
    void SetTargetFrame(float frame);
    void ApplyEntryMatrix(QmxMatrix* output) const;
    void StepBlend(float step);

    const MomMotionSetParams* m_Params = nullptr;
    const MomMotionEntry* m_Entries = nullptr;
    const MomMotionEntry* m_Entry = nullptr;
    QmxQuimbel* m_Node = nullptr;
    EscMotion* m_Motion = nullptr;
    EscCamera* m_Camera = nullptr;
    EscMotion* m_Morph = nullptr;
    EscMotion* m_MaterialMotion = nullptr;
    int32_t m_PartIndex = -1;
    int32_t m_Index = 0;
    bool m_Started = false;
    int32_t m_Repeats = 0;
    float m_Frame = 0.0f;
    float m_LoopStart = 0.0f;
    float m_End = 0.0f;
    int32_t m_Loops = 0;
    bool m_BlendActive = false;
    float m_BlendWeight = 0.0f;
    float m_BlendRate = 0.0f;
    uint32_t m_BlendKey = 0xBF800000u;  // the bits of -1.0f
    float m_LoopWait = 0.0f;
    float m_EndWait = 0.0f;
    float m_Elapsed = 0.0f;
    QmxMatrix m_EntryMatrix{};
};
