// MomTranslateInput (behaviour type 103): moves the node by an accumulated position that the
// runtime's pad, mouse and keyboard change every frame, in that order (authoring and test input).
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"

// Vertical mappings: 0 +Y, 1 -Y, 2 +Z, 3 -Z (the device's up input moves along that axis).
struct MomTranslateInputParams {
    int32_t padOn;            // 0
    int32_t padIndex;         // 4
    int32_t padControl;       // 8: 0 buttons, 1 axes 0/1, 2 axes 2/3
    int32_t padMapping;       // 12
    int32_t padRepeat;        // 16
    int32_t mouseOn;          // 20
    int32_t mouseGate;        // 24: 0 always, 1-3 while button bit 0-2 is on
    int32_t mouseMapping;     // 28
    int32_t mouseMode;        // 32: 0 movement, 1 position, 2 follow
    int32_t mouseWheel;       // 36
    int32_t keyboardOn;       // 40
    int32_t keySet;           // 44
    int32_t keyboardMapping;  // 48
    int32_t keyTriggered;     // 52
    float padSteps[3];        // 56
    uint32_t unused68;
    float mouseFactors[3];    // 72
    uint32_t unused84;
    float keyboardSteps[3];   // 88
};
static_assert(sizeof(MomTranslateInputParams) == 100);
static_assert(offsetof(MomTranslateInputParams, mouseFactors) == 72);

class MomTranslateInput : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 103;
    MomTranslateInput(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    const QmxVector& GetPosition() const { return m_Position; }

private:
    void ReadPad();
    void ReadMouse();
    void ReadKeyboard();

    const MomTranslateInputParams* m_Params = nullptr;
    QmxVector m_Position{};
};
