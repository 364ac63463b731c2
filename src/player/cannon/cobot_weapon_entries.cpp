/*
 * Turns script calls into the creation, state changes and removal of one cannon held in
 * g_CobotWeapon. Switching on either fills an empty slot or goes through Replace; switching off
 * ends in PutAwayKind, which acts only when the active cannon has the kind the call names. Install
 * and Forget are a pair: the pointer holds a reference from the first until the second.
 */
#include "player/cannon/cobot_weapon_entries.h"

#include "player/cannon/cobot_cannons.h"
#include "player/player_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/check/check_stage_script_mgr.h"

CobotWeapon* g_CobotWeapon = nullptr;

namespace {

bool Idle() { return CheckStageScriptMgr_IsEnabled(); }

bool ActiveIs(int32_t kind) { return g_CobotWeapon != nullptr && g_CobotWeapon->GetKind() == kind; }

// The pointer is used unchecked, so callers make sure a cannon is active.
void Forget() {
    g_CobotWeapon->Release();
    g_CobotWeapon = nullptr;
}

// The new cannon becomes the active one, on a node of its own under the scene root.
void Install(CobotWeapon* cannon) {
    g_CobotWeapon = cannon;
    // Without a root node the cannon still becomes the active one but sits in no scene.
    if (SceneNode* root = SceneMgr_GetRootNode()) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* node = new SceneNode(root, identity);
        node->Attach(cannon);
        node->Release();
    }
}

// Finish must come before Forget, which gives up the reference and clears the pointer. The 2 is
// also the control player a new CobotWeapon starts with.
void PutAway() {
    g_CobotWeapon->Finish();
    Forget();
    PlayerMgr_SetAllyCannonPlayer(2);
}

// Tests Idle itself because the Remove calls come here directly.
void PutAwayKind(int32_t kind) {
    if (!Idle() && ActiveIs(kind)) PutAway();
}

// Unlike PutAway, this skips the retract and leaves the ally cannon player as it is.
void RemoveActiveNow() {
    if (g_CobotWeapon == nullptr) return;
    g_CobotWeapon->RemoveFromScene();
    Forget();
}

template <typename T>
void Replace() {
    // Install overwrites g_CobotWeapon without releasing it, so the slot has to be emptied first.
    // An active cannon of the same kind is rebuilt too.
    RemoveActiveNow();
    Install(new T());
}

}  // namespace

void CobotWeapon_EnableZKNCannon(bool on) {
    if (Idle()) return;
    if (!on) return PutAwayKind(COBOT_ZKN_CAR);
    // An active cannon of another kind stays, and the call then has no effect.
    if (g_CobotWeapon == nullptr) Install(new ZKNCannon_Car());
}

void CobotWeapon_EnableZKNCannonRobot(bool on) {
    if (Idle()) return;
    if (!on) return PutAwayKind(COBOT_ZKN_ROBOT);
    Replace<ZKNCannon_Robot>();
}

void CobotWeapon_EnableVlCannonCar(bool on) {
    if (Idle()) return;
    if (!on) return PutAwayKind(COBOT_VALORIN_CAR);
    Replace<ValorinCannonObj_Car>();
}

void CobotWeapon_EnableVlCannonHuman(bool on, float height) {
    if (Idle()) return;
    if (!on) return PutAwayKind(COBOT_VALORIN_HUMAN);
    if (g_CobotWeapon == nullptr) Install(new ValorinCannonObj_Human(height));
}

void CobotWeapon_ShowVlCannonHuman(bool show) {
    if (Idle() || !ActiveIs(COBOT_VALORIN_HUMAN)) return;
    g_CobotWeapon->SetState(show ? COBOT_DEPLOY : COBOT_RETRACT);
}

void CobotWeapon_EnableCWCannonCar(bool on) {
    if (Idle()) return;
    if (!on) return PutAwayKind(COBOT_CRAGWHEEL_CAR);
    Replace<CragwheelCannonObj_Car>();
}

void CobotWeapon_HideCWCannonCar() {}

void CobotWeapon_EnableCWCannonHuman(bool on, float height) {
    if (Idle()) return;
    if (!on) return PutAwayKind(COBOT_CRAGWHEEL_HUMAN);
    if (g_CobotWeapon == nullptr) Install(new CragwheelCannonObj_Human(height));
}

void CobotWeapon_ShowCWCannonHuman(bool show, float height) {
    if (Idle()) return;
    if (!show) {
        if (ActiveIs(COBOT_CRAGWHEEL_HUMAN)) g_CobotWeapon->SetState(COBOT_RETRACT);
        return;
    }
    if (g_CobotWeapon == nullptr) {
        Install(new CragwheelCannonObj_Human(height));
    } else if (ActiveIs(COBOT_CRAGWHEEL_HUMAN)) {
        // The downcast rests on the kind test alone, so kind 3 must stay unique to this class.
        static_cast<CragwheelCannonObj_Human*>(g_CobotWeapon)->SetHeight(height);
    }
    // Reached by a new cannon as well as a moved one; a cannon of another kind is left alone.
    if (ActiveIs(COBOT_CRAGWHEEL_HUMAN)) g_CobotWeapon->SetState(COBOT_DEPLOY);
}

void CobotWeapon_RemoveZKNCannonCar() { PutAwayKind(COBOT_ZKN_CAR); }
void CobotWeapon_RemoveZKNCannonRobot() { PutAwayKind(COBOT_ZKN_ROBOT); }
void CobotWeapon_RemoveCWCannonCar() { PutAwayKind(COBOT_CRAGWHEEL_CAR); }
void CobotWeapon_RemoveCWCannonHuman() { PutAwayKind(COBOT_CRAGWHEEL_HUMAN); }
void CobotWeapon_RemoveVlCannonCar() { PutAwayKind(COBOT_VALORIN_CAR); }
void CobotWeapon_RemoveVlCannonHuman() { PutAwayKind(COBOT_VALORIN_HUMAN); }

// At most one of these finds its kind; the pointer is then null and the rest do nothing.
void CobotWeapon_RemoveAll() {
    CobotWeapon_RemoveZKNCannonCar();
    CobotWeapon_RemoveZKNCannonRobot();
    CobotWeapon_RemoveCWCannonCar();
    CobotWeapon_RemoveCWCannonHuman();
    CobotWeapon_RemoveVlCannonCar();
    CobotWeapon_RemoveVlCannonHuman();
}

// Has no Idle test, so it also works while the checker runs.
void CobotWeapon_ResetForTest() { RemoveActiveNow(); }
