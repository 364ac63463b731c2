// The motion pickers of the soldiers' deaths and whole-body hurts. Each picker turns through its
// list of bank-16 motions; the counters and the last falling start frame are kept once per form
// type for the whole run, so the order of deaths among all soldiers of a type decides the motion.
#pragma once

#include <cstdint>

enum class E01FallingDownPicker : int32_t { CrouchBack = 0, CrouchForward, Run, StandBack, StandForward };
enum class E01HurtPicker : int32_t { SetA = 0, SetB };

// Advances the picker of the form type (1 E01, 3 E03) and answers the motion index at the new
// counter; the start-frame key with the 1-based counter is read into the type's last falling start
// frame. An unknown type has no counters: it answers the first motion and reads nothing.
int32_t PickFallingDownMotion(int32_t formType, E01FallingDownPicker picker);
float GetLastFallingStartFrame(int32_t formType);
// Hurt pickers rotate the same way without a script read.
int32_t PickHurtMotion(int32_t formType, E01HurtPicker picker);
// The next laser-sight falling motion (144, 3, 5, ...), one rotation for every E01.
int32_t PickLaserSightFallingMotion();
// The counters as a new run has them; for test fixtures only.
void ResetE01Pickers();
