// Script forms that also implement the family controls the stage scripts reach directly: the
// soldier's throw pivot and ragdoll switch, and the transporter's break-up. Each records what it
// receives; the Register functions put them into the factory for one type id.
#pragma once

#include <cstdint>

#include "enemy/soldier/e01_script.h"
#include "enemy/troop/transporter_script.h"
#include "support/enemy/script_form.h"

namespace testsupport {

class SoldierScriptForm : public ScriptForm, public E01ScriptControls {
public:
    using ScriptForm::ScriptForm;

    void SetThrowPivot(float x, float y, float z) override;
    void EnableRagdoll(bool enable, float mass, float jointValue) override;

    float pivot[3] = {0, 0, 0};
    int32_t pivotCalls = 0;
    bool ragdoll = false;
    float ragdollMass = 0;
    float ragdollJoint = 0;
    int32_t ragdollCalls = 0;
};

class TransporterScriptForm : public ScriptForm, public TransporterBreakUp {
public:
    using ScriptForm::ScriptForm;

    void BreakIntoPieces() override { ++breakUps; }

    int32_t breakUps = 0;
};

void RegisterSoldierScriptForm(int32_t type);
void RegisterTransporterScriptForm(int32_t type);

}  // namespace testsupport
