// Paths, placement, following and the motions of the scripts' enemies.
#include <charconv>
#include <cstdio>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "enemy/enemy.h"
#include "enemy/script/enemy_script.h"
#include "enemy/script/enemy_script_targets.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "game/script_statement.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/api/checked_number.h"
#include "script/api/script_types.h"
#include "script/check/check_stage_script_mgr.h"

using enemy_script::Act;
using enemy_script::Ask;
using enemy_script::Check;
using enemy_script::DegreesToRotation;
using enemy_script::Target;

namespace {

// Printed by BankMotion when a pair names no motion; SetPath and SetPathWithModel share the first,
// SetMotion and SetMotionWithoutState the second through PlayMotion.
constexpr const char* kPathEntry = "EnemySetPath";
constexpr const char* kMotionEntry = "EnemySetMotion";

// Limits of the placement calls' numbers; a call with one outside them is refused with a line
// naming it, and the enemy keeps what it had. Positions and turns need only be finite (a turn
// past the int32 angle units takes the conversion's INT32_MIN, as scripts know it); a speed of
// more than a thousand frames a frame ends any motion in its first frame anyway.
constexpr double kPositionLimit = FLT_MAX;
constexpr double kDegreesLimit = FLT_MAX;
constexpr double kSpeedLimit = 1000.0;

// The && stops at the first refused component, so one bad call gives one message: with y out of
// range, z is not looked at.
bool Accept3(const char* function, double limit, float x, float y, float z) {
    return AcceptNumber(x, -limit, limit, {function, "x"}) && AcceptNumber(y, -limit, limit, {function, "y"}) &&
           AcceptNumber(z, -limit, limit, {function, "z"});
}

// Translation component `axis` of (the body part's matrix, then the enemy's world matrix).
float BodyPartWorldAxis(int32_t id, int32_t bodyPart, int32_t axis) {
    // The part's matrix is relative to the enemy, so it is multiplied by the world matrix in
    // row-vector order, and the translation is read from elements 12 to 14. A part at (0, 2, 0) on
    // an unturned enemy at (10, 0, 5) gives 10, 2 and 5 for axes 0, 1 and 2.
    return Ask(id, 0.0f, [=](Enemy& e) {
        KaMatrix part, world, placed;
        e.GetBodyPartWorldMatrix(bodyPart == -1 ? 0 : bodyPart, &part);
        e.GetWorldMatrix(&world);
        KaMatrixMultiplyAffine(&placed, &part, &world);
        return placed.m[12 + axis];
    });
}

float WorldAxis(int32_t id, int32_t axis) {
    return Ask(id, 0.0f, [axis](Enemy& e) {
        KaMatrix world;
        e.GetWorldMatrix(&world);
        return world.m[12 + axis];
    });
}

float BodyPartOffsetAxis(int32_t id, int32_t bodyPart, int32_t axis) {
    // Without the world matrix the result is the part's place relative to the enemy, so moving the
    // enemy does not change it.
    return Ask(id, 0.0f, [=](Enemy& e) {
        KaMatrix part;
        e.GetBodyPartWorldMatrix(bodyPart, &part);
        return part.m[12 + axis];
    });
}

float RotationAxis(int32_t id, int32_t axis) {
    return Ask(id, 0.0f, [axis](Enemy& e) {
        SceneNodeRotation angles;
        e.GetPathAngles(&angles);
        const int32_t units[3] = {angles.x, angles.y, angles.z};
        // An angle of 16384 units reads as about 90 degrees.
        return enemy_script::AngleToDegrees(units[axis]);
    });
}

// "RETURN_VALUEn=<value>" with six decimals in the C locale, appended to the statement when the
// value is finite and the text still fits; otherwise the global is set directly.
void AppendReturnValue(char (&statement)[SCRIPT_STATEMENT_SIZE], size_t* used, int32_t n, float value) {
    char name[16];
    std::snprintf(name, sizeof(name), "RETURN_VALUE%d", n);
    // Enough for any finite float in fixed form: a sign, 39 digits, the point and six decimals
    // make 47 characters.
    char number[64];
    // Starts as a failure, so a NaN or an infinity, which is not converted at all, takes the same
    // way to the direct assignment as a failed conversion.
    std::to_chars_result converted{number, std::errc::value_too_large};
    if (std::isfinite(value))
        converted = std::to_chars(number, number + sizeof(number), static_cast<double>(value),
                                  std::chars_format::fixed, 6);
    if (converted.ec == std::errc()) {
        const size_t numberLength = static_cast<size_t>(converted.ptr - number);
        const char* separator = *used > 0 ? "; " : "";
        // The 1 is for the equals sign. RETURN_VALUE1 with 1.5 needs 13 + 1 + 8 = 22 characters;
        // RETURN_VALUE2 with the same value needs 24, separator included, which brings used to 46.
        const size_t need = std::strlen(separator) + std::strlen(name) + 1 + numberLength;
        // Strictly less, to leave room for the terminating zero.
        if (*used + need < SCRIPT_STATEMENT_SIZE) {
            // to_chars writes no terminating zero, so the precision bounds how much of number is
            // copied.
            std::snprintf(statement + *used, SCRIPT_STATEMENT_SIZE - *used, "%s%s=%.*s", separator, name,
                          static_cast<int>(numberLength), number);
            *used += need;
            return;
        }
    }
    // Takes effect at once, ahead of the statement the caller runs later; used is unchanged, so
    // the next value still joins the text correctly.
    SetScriptGlobalNumber(name, value);
}

void PlayMotion(int32_t id, int32_t bank, int32_t index, int32_t loop, float blendFrames) {
    // A null motion, as -1 gives, is still handed to SetMotion below. The blend length loses its
    // fraction, so 7.9 frames become 7.
    KaMotion* motion = enemy_script::BankMotion(kMotionEntry, bank, index);
    const int32_t value = ScriptNumberTruncateToInt(blendFrames);
    Act(id, Target::AllActive, [=](Enemy& e) { e.SetMotion(motion, value, loop); }, Check::None);
}

// In checking mode the motion or path bank goes to the entity's slot.
bool ReportBank(int32_t id, int32_t bank, int32_t slot) {
    // True tells the caller to stop, the request having been recorded. The callers here pass slot
    // 1 for motion banks and 2 for path banks.
    if (!CheckStageScriptMgr_IsEnabled()) return false;
    CheckStageScriptMgr_SetEntityBank(id, bank, slot);
    return true;
}

}  // namespace

void EnemyMgr_SetPath(int32_t id, int32_t bank, int32_t index) {
    if (ReportBank(id, bank, 2)) return;
    // The result may be null and goes to the enemies all the same, those in a dead state included,
    // since Target::All does not leave them out.
    KaMotion* path = enemy_script::BankMotion(kPathEntry, bank, index);
    Act(id, Target::All, [path](Enemy& e) { e.SetPathMotion(path); }, Check::None);
}

void EnemyMgr_SetPathWithModel(int32_t id, int32_t modelBank, int32_t modelIndex, int32_t bank, int32_t index,
                               int32_t pathNode) {
    if (ReportBank(id, bank, 2)) return;
    // Looked up once and shared by the enemies of the id, whereas the model is created inside the
    // lambda.
    KaMotion* path = enemy_script::BankMotion(kPathEntry, bank, index);
    // Each placeholder owns its model: one object per enemy.
    Act(id, Target::All, [=](Enemy& e) { e.SetPath(DataMgr_CreateObject3D(modelBank, modelIndex), path, pathNode); },
        Check::None);
}

void EnemyMgr_ResetPath(int32_t id) {
    if (CheckStageScriptMgr_IsEnabled()) return;
    Act(id, Target::First, [](Enemy& e) { e.ResetPath(); }, Check::None);
}

void EnemyMgr_SetPathFrame(int32_t id, float frame) {
    // Tested ahead of the checking mode, as in the other calls here with a number check, so a
    // refused frame neither changes an enemy nor reports the id.
    if (!AcceptNumber(frame, -kCheckedFramesMax, kCheckedFramesMax, {"EnemySetPathFrame", "frame"})) return;
    Act(id, Target::All, [frame](Enemy& e) { e.SetPathFrame(frame); });
}

float EnemyMgr_GetPathFrame(int32_t id) {
    return Ask(id, 0.0f, [](Enemy& e) { return e.GetPathFrame(); });
}

void EnemyMgr_SetPathSpeed(int32_t id, float speed) {
    if (!AcceptNumber(speed, -kSpeedLimit, kSpeedLimit, {"EnemySetPathSpeed", "speed"})) return;
    Act(id, Target::All, [speed](Enemy& e) { e.SetPathSpeed(speed); });
}

bool EnemyMgr_HasPath(int32_t id) {
    return Ask(id, false, [](Enemy& e) {
        return e.GetPlaceholder() != nullptr && e.GetPlaceholder()->GetMotion() != nullptr;
    });
}

bool EnemyMgr_IsPathMotionEnd(int32_t id) {
    // False does not prove that a path is still running: a missing enemy and one without a
    // placeholder give it too.
    return Ask(id, false, [](Enemy& e) {
        return e.GetPlaceholder() != nullptr && e.GetPlaceholder()->IsMotionFinished();
    });
}

void EnemyMgr_SetPos(int32_t id, float x, float y, float z) {
    if (!Accept3("EnemySetPos", kPositionLimit, x, y, z)) return;
    Act(id, Target::First, [=](Enemy& e) { e.SetPosition(KaVector{x, y, z, 1.0f}); });
}

void EnemyMgr_SetRot(int32_t id, float rx, float ry, float rz) {
    if (!Accept3("EnemySetRot", kDegreesLimit, rx, ry, rz)) return;
    const SceneNodeRotation angles = DegreesToRotation(rx, ry, rz);
    Act(id, Target::First, [&angles](Enemy& e) { e.SetRotation(angles); });
}

// A script call returns one number, so each coordinate is a call of its own and works out the
// matrices afresh.
float EnemyMgr_GetPosX(int32_t id, int32_t bodyPart) { return BodyPartWorldAxis(id, bodyPart, 0); }
float EnemyMgr_GetPosY(int32_t id, int32_t bodyPart) { return BodyPartWorldAxis(id, bodyPart, 1); }
float EnemyMgr_GetPosZ(int32_t id, int32_t bodyPart) { return BodyPartWorldAxis(id, bodyPart, 2); }
float EnemyMgr_GetPosInWorldX(int32_t id) { return WorldAxis(id, 0); }
float EnemyMgr_GetPosInWorldY(int32_t id) { return WorldAxis(id, 1); }
float EnemyMgr_GetPosInWorldZ(int32_t id) { return WorldAxis(id, 2); }
float EnemyMgr_GetRotX(int32_t id) { return RotationAxis(id, 0); }
float EnemyMgr_GetRotY(int32_t id) { return RotationAxis(id, 1); }
float EnemyMgr_GetRotZ(int32_t id) { return RotationAxis(id, 2); }
float EnemyMgr_GetBodyPartOffsetX(int32_t id, int32_t bodyPart) { return BodyPartOffsetAxis(id, bodyPart, 0); }
float EnemyMgr_GetBodyPartOffsetY(int32_t id, int32_t bodyPart) { return BodyPartOffsetAxis(id, bodyPart, 1); }
float EnemyMgr_GetBodyPartOffsetZ(int32_t id, int32_t bodyPart) { return BodyPartOffsetAxis(id, bodyPart, 2); }

void EnemyMgr_EnemySpaceToWorldSpace(int32_t id, float x, float y, float z, float w) {
    // The gate comes first, so in checking mode the RETURN_VALUE globals are left as they were.
    if (enemy_script::CheckedOut(id, Check::Report)) return;
    KaMatrix world;
    // Without a live enemy the identity stays, and the point comes back unchanged.
    KaMatrixIdentity(&world);
    if (Enemy* enemy = enemy_script::First(id)) enemy->GetWorldMatrix(&world);
    D3DXMATRIX matrix;
    static_assert(sizeof(matrix.m) == sizeof(world.m));
    std::memcpy(&matrix.m, world.m, sizeof(world.m));
    // w decides whether the enemy's position counts. For an unturned enemy at (10, 0, 0), the
    // input (1, 0, 0) gives x = 11 with w = 1 and x = 1 with w = 0.
    const D3DXVECTOR4 in(x, y, z, w);
    D3DXVECTOR4 out;
    D3DXVec4Transform(&out, &in, &matrix);
    char statement[SCRIPT_STATEMENT_SIZE] = {};
    size_t used = 0;
    AppendReturnValue(statement, &used, 1, out.x);
    AppendReturnValue(statement, &used, 2, out.y);
    AppendReturnValue(statement, &used, 3, out.z);
    // used stays 0 when all three values were set directly, and then there is no statement to run.
    if (used > 0) RunScriptString(statement);
}

void EnemyMgr_SetFixSpeed(int32_t id, bool enable, float x, float y, float z) {
    if (!Accept3("EnemySetFixSpeed", kPositionLimit, x, y, z)) return;
    Act(id, Target::First, [=](Enemy& e) { e.SetFixSpeed(enable ? 1 : 0, KaVector{x, y, z, 1.0f}); });
}

void EnemyMgr_SetTrackYOffset(int32_t id, float offset) {
    if (!AcceptNumber(offset, -kPositionLimit, kPositionLimit, {"EnemySetTrackYOffset", "offset"})) return;
    Act(id, Target::First, [offset](Enemy& e) { e.SetTrackYOffset(offset); }, Check::None);
}

void EnemyMgr_FollowEnemy(int32_t leaderId, int32_t followerId) {
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_FindEntity(leaderId, false);
        CheckStageScriptMgr_FindEntity(followerId, false);
        return;
    }
    // With two leaders and three followers this makes six calls, and each follower gets the last
    // registered leader last.
    for (Enemy* leader : enemy_script::Select(leaderId, Target::All))
        for (Enemy* follower : enemy_script::Select(followerId, Target::All)) follower->FollowEnemy(leader);
}

void EnemyMgr_FollowCancel(int32_t id) {
    Act(id, Target::All, [](Enemy& e) { e.FollowCancel(); });
}

bool EnemyMgr_IsInFollowing(int32_t id) {
    return Ask(id, false, [](Enemy& e) { return e.IsFollowing(); });
}

void EnemyMgr_SetFollowPosOffset(int32_t id, float x, float y, float z) {
    if (!Accept3("EnemySetFollowPosOffset", kPositionLimit, x, y, z)) return;
    Act(id, Target::All, [=](Enemy& e) { e.SetFollowPosOffset(KaVector{x, y, z, 1.0f}); });
}

void EnemyMgr_SetFollowRotOffset(int32_t id, float rx, float ry, float rz) {
    if (!Accept3("EnemySetFollowRotOffset", kDegreesLimit, rx, ry, rz)) return;
    const SceneNodeRotation angles = DegreesToRotation(rx, ry, rz);
    Act(id, Target::All, [&angles](Enemy& e) { e.SetFollowRotOffset(angles); });
}

void EnemyMgr_SetMotionWithoutState(int32_t id, int32_t bank, int32_t index) {
    if (ReportBank(id, bank, 1)) return;
    // Plays without loop or blend, and no SetState call follows here as it does in SetMotion.
    PlayMotion(id, bank, index, 0, 0.0f);
}

void EnemyMgr_SetMotion(int32_t id, int32_t bank, int32_t index, int32_t state, bool loop, float blendFrames) {
    if (ReportBank(id, bank, 1)) return;
    PlayMotion(id, bank, index, loop ? 1 : 0, blendFrames);
    // Chosen again: a motion may have sent a form into a dead state.
    Act(id, Target::AllActive, [state](Enemy& e) { e.SetState(state); }, Check::None);
}

void EnemyMgr_ResetMotion(int32_t id) {
    // Enemies in a dead state are left out, while the frame and speed calls below reach them too.
    Act(id, Target::AllActive, [](Enemy& e) { e.ResetMotion(); });
}

void EnemyMgr_SetMotionFrame(int32_t id, float frame) {
    if (!AcceptNumber(frame, -kCheckedFramesMax, kCheckedFramesMax, {"EnemySetMotionFrame", "frame"})) return;
    Act(id, Target::All, [frame](Enemy& e) { e.SetMotionFrame(frame); });
}

float EnemyMgr_GetMotionFrame(int32_t id) {
    return Ask(id, 0.0f, [](Enemy& e) { return e.GetMotionFrame(); });
}

float EnemyMgr_GetMaxMotionFrame(int32_t id) {
    return Ask(id, 0.0f, [](Enemy& e) { return e.GetMaxMotionFrame(); });
}

void EnemyMgr_SetMotionSpeed(int32_t id, float speed) {
    if (!AcceptNumber(speed, -kSpeedLimit, kSpeedLimit, {"EnemySetMotionSpeed", "speed"})) return;
    Act(id, Target::All, [speed](Enemy& e) { e.SetMotionSpeed(speed); });
}

bool EnemyMgr_IsMotionEnd(int32_t id) {
    // A missing enemy gives false, so a script waiting for the end should also ask whether the
    // enemy exists.
    return Ask(id, false, [](Enemy& e) { return e.IsMotionEnd(); });
}
