// A test form that also logs the script-facing form operations it receives ("SetMotion",
// "CallProc 7", ...), keeps the motion and attack-mark arguments and answers the body-part
// matrix as a translation by (part, 2 × part, 3 × part). RegisterScriptForm puts it into the
// factory for one type id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/attack_mark/attack_mark_info.h"
#include "support/enemy/test_form.h"

namespace testsupport {

// Answers form calls from constants and stored arguments: most commands append a line to `log`,
// some also keep what they were given, and queries return a fixed value or compare with a stored
// part. A test drives the form through the script entries and then reads the public fields, where
// `log` keeps the calls in order. The unmount calls differ, as they go on to the EnemyForm
// behaviour after logging.
class ScriptForm : public TestForm {
public:
    ScriptForm(Enemy* owner, int32_t type) : TestForm(owner, type) {}

    void StartFeignAttack() override { Log("StartFeignAttack"); }
    void Attack(int32_t kind) override { Log("Attack " + std::to_string(kind)); }
    void StopFeignAttack() override { Log("StopFeignAttack"); }
    void SetMotion(KaMotion* motion, int32_t value) override;
    void SetMotionLoop(KaMotion* motion, int32_t value) override;
    void ResetMotion() override { Log("ResetMotion"); }
    // The frame is cut to a whole number for the log, so 12.9 reads "SetMotionFrame 12".
    void SetMotionFrame(float frame) override { Log("SetMotionFrame " + std::to_string(int(frame))); }
    // Stays 12.5 whatever SetMotionFrame received, just as the motion always reports its end.
    float GetMotionFrame() override { return 12.5f; }
    float GetMaxMotionFrame() override { return 40.0f; }
    void SetMotionSpeed(float speed) override { Log("SetMotionSpeed " + std::to_string(int(speed))); }
    bool IsMotionEnd() override { return true; }
    bool IsHumanoid() override { return true; }
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override;
    void CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float extra) override;
    void RemoveAttackMark(int32_t bodyPart) override { Log("RemoveAttackMark " + std::to_string(bodyPart)); }
    // This and the next two queries share one test: after CreateAttackMark(3, ...) they are true
    // for part 3 alone. RemoveAttackMark only logs, so they stay true after it.
    bool IsAttackMarkExist(int32_t bodyPart) override { return bodyPart == markPart; }
    bool IsAttackMarkDefeated(int32_t bodyPart) override { return bodyPart == markPart; }
    bool IsAttackMarkPlayEnded(int32_t bodyPart) override { return bodyPart == markPart; }
    void SetAttackMarkLast(int32_t bodyPart, int32_t flag) override;
    void CreateHighlightBorder(float a, float b, float c, float d) override;
    void RemoveHighlightBorder() override { Log("RemoveHighlightBorder"); }
    // Stores both arguments without a log line, so check the fields and not `log`.
    void SetAimTarget(int32_t enabled, AimTarget* target) override {
        aimEnabled = enabled != 0;
        aimTarget = target;
    }
    void CallProc(int32_t proc) override { Log("CallProc " + std::to_string(proc)); }
    bool IsHighLightFinished() override { return true; }
    bool IsHurtPlayEnded() override { return false; }
    void BreakEnemy() override { Log("BreakEnemy"); }
    void Unmount(int32_t id) override {
        Log("Unmount " + std::to_string(id));
        EnemyForm::Unmount(id);
    }
    void UnmountNotKill(int32_t id) override {
        Log("UnmountNotKill " + std::to_string(id));
        EnemyForm::UnmountNotKill(id);
    }

    void Log(const std::string& call) { log.push_back(call); }

    std::vector<std::string> log;
    KaMotion* motion = nullptr;
    int32_t motionValue = -1;
    // Counts SetMotion and SetMotionLoop together; `log` tells which one was called.
    int32_t motionCalls = 0;
    // Starts at -99 so that no ordinary part, 0 included, matches before a mark is made.
    int32_t markPart = -99;
    AttackMarkInfo markInfo;
    float markExtra = -1.0f;
    float border[4] = {0, 0, 0, 0};
};

void RegisterScriptForm(int32_t type);
ScriptForm* LastScriptForm();

}  // namespace testsupport
