// CobotWeapon: a partner robot's cannon shown in front of the UI camera. Both players share it:
// it deploys while both play and aim at nearly the same point, turns towards the midpoint of
// their aims, charges and fires a ZKNCannonBullet while either trigger is held. The six cannon
// classes differ only in the constants of their CobotCannonDesc (one or two sides).
#pragma once

#include <cstdint>
#include <memory>

#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"
#include "ui/shootpoint/ui_gatling_marker.h"

class EntityObj;
class PlixEffect;

enum CobotWeaponKind : int32_t {
    COBOT_ZKN_CAR = 0,
    COBOT_ZKN_ROBOT = 1,
    COBOT_CRAGWHEEL_CAR = 2,
    COBOT_CRAGWHEEL_HUMAN = 3,
    COBOT_VALORIN_CAR = 4,
    COBOT_VALORIN_HUMAN = 5,
};

enum CobotWeaponState : int32_t {
    COBOT_HIDDEN = 0,
    COBOT_DEPLOY = 1,
    COBOT_READY = 2,
    COBOT_LOST = 3,
    COBOT_RETRACT = 4,
    COBOT_RELOAD = 5,
    COBOT_RECOIL = 6,
    COBOT_PUT_AWAY = 7,
};

// How a side maps the aim point to the screen point its turret turns towards.
enum class CobotTurretRule : int32_t {
    Aim,         // the aim point itself
    ByHeight,    // from the model offset's y
    HalfCentre,  // (x / 2 + 320, y / 2 + 320)
    LeftHalf,    // (x / 2, 2y / 3 + 240)
    RightHalf,   // (x / 2 + 640, 2y / 3 + 240)
};

inline constexpr int32_t kCobotUICameraSlot = 62;
inline constexpr int32_t kCobotGameCameraSlot = 9;
inline constexpr int32_t kCobotLayer = 67;
inline constexpr int32_t kCobotEffectBank = 2;
inline constexpr uint32_t kCobotDeploySE = 0xA002F;
inline constexpr uint32_t kCobotReadySE = 0x70005;
inline constexpr uint32_t kCobotRetractSE = 0xA0030;
inline constexpr uint32_t kCobotShotSE = 0x70004;
// Aim points at this distance or more apart (pixels) make the cannon unusable.
inline constexpr float kCobotAimLimit = 200.0f;

struct CobotSideDesc {
    int32_t model;
    int32_t deployMotion, recoilMotion, retractMotion;
    KaVector modelOffset;  // y replaced by the height in the human forms
    KaVector muzzleOffset;
    CobotTurretRule turretRule;
};

struct CobotCannonDesc {
    int32_t kind;
    int32_t bank;
    int32_t sideCount;
    CobotSideDesc sides[2];
    int32_t muzzleBone;
    int32_t pivotBone;
    // The whole model turns (bone override identity) or only the pivot bone.
    bool turnWholeModel;
    int32_t chargeEffect;
    int32_t shellEffect;
    float shellScale;
    float flightTime;
    float muzzleAdvance;
    int32_t flashEffect;
    float flashTime;
    float flashNodeZ;
    // The two-sided form: shot sound first, muzzle at the bone origin, whole-number damage.
    bool sideShots;
    bool stopChargeWhenUnplayed;
};

struct CobotAngles {
    int32_t x = 0, y = 0, z = 0;
};

struct CobotSide {
    EntityObj* model = nullptr;
    KaVector modelOffset{0.0f, 0.0f, 0.0f, 1.0f};
    PlixEffect* charge = nullptr;
    KaVector muzzleOffset{0.0f, 0.0f, 0.0f, 1.0f};
    CobotAngles turretAngles;
    CobotAngles shotAngles;
};

class CobotWeapon : public SceneObj {
public:
    ~CobotWeapon() override;

    void Main() override;
    // Hidden: leaves the scene at once; otherwise puts itself away (state 7).
    virtual void Finish();

    void SetState(int32_t state);
    bool IsUsable() const;

    int32_t GetKind() const { return m_Kind; }
    int32_t GetState() const { return m_State; }
    int32_t GetControlPlayer() const { return m_ControlPlayer; }
    float GetTimer() const { return m_Timer; }
    float GetProgress() const { return m_Progress; }
    const KaVector& GetAimPoint() const { return m_AimPoint; }
    const KaVector& GetShotAimPoint() const { return m_ShotAimPoint; }
    const KaVector& GetShotTarget() const { return m_ShotTarget; }
    int32_t GetSEPort() const { return m_SEPort; }
    int32_t GetSideCount() const { return m_Desc.sideCount; }
    const CobotSide& GetSide(int32_t side) const { return m_Sides[side == 1 ? 1 : 0]; }
    const CobotCannonDesc& GetDesc() const { return m_Desc; }
    const CobotAimMarker& GetAimMarker() const { return *m_AimMarker; }
    // The damage a shell of this cannon hands to what it hits: "CO_ATTACK_NPC_BULLET_DAMAGE",
    // truncated to a whole number for the two-sided form.
    float ShotDamage() const;
    // The screen point the turret of a side turns towards for this aim point.
    KaVector GetTurretScreenPoint(int32_t side, const KaVector& aim) const;
    // The view direction (UI camera space for slot 62) through a screen point.
    static KaVector ScreenToViewDir(int32_t slot, float x, float y);

protected:
    // height replaces the model offsets' y when the class takes one.
    CobotWeapon(const CobotCannonDesc& desc, const float* height);
    void SetHeightOfSides(float height);
    // The side the next shot leaves from.
    virtual int32_t ChooseFireSide() { return 0; }
    int32_t m_FireSide = -1;

private:
    void ComputeAim();
    void UpdateAim();
    void UpdateState();
    void PlaceModels();
    void TryFire();
    void Fire(int32_t side);
    void PlayOnPort(uint32_t id);
    void PlaySideMotion(int32_t side, int32_t motion, float frame, float speedDivisor, bool minimumOne);
    void StartCharge();
    void StopCharge();
    bool MotionsFinished() const;
    float SideMotionProgress() const;
    KaVector BonePoint(int32_t side, int32_t bone, const KaVector& offset) const;

    CobotCannonDesc m_Desc;
    int32_t m_Kind;
    int32_t m_State = COBOT_DEPLOY;
    int32_t m_ControlPlayer = 2;
    KaVector m_AimPoint{640.0f, 360.0f, 0.0f, 1.0f};
    KaVector m_ShotAimPoint{640.0f, 360.0f, 0.0f, 1.0f};
    KaVector m_ShotTarget{0.0f, 0.0f, -10.0f, 1.0f};
    float m_DeployTime = 40.0f;
    float m_RetractTime = 10.0f;
    float m_RecoilMotionTime = 30.0f;
    float m_ReloadTime = 30.0f;
    float m_RecoilTime = 10.0f;
    float m_LostTime = 0.0f;
    float m_Timer = 0.0f;
    float m_TurretAimDistance = 200.0f;
    float m_ShotDistance = 100.0f;
    float m_Progress = 0.0f;
    CobotSide m_Sides[2];
    // Owned; destroyed first.
    std::unique_ptr<CobotAimMarker> m_AimMarker;
    int32_t m_SEPort = -1;
};

// The midpoint of the two players' aim points, (x, y, 0, 1) in pixels.
KaVector CobotWeapon_GetAimPoint();
// The screen point a turret of that rule turns towards for an aim point, on a display of that
// size (the rule's offsets scale from the 1280 x 720 display); the height is the model offset's y.
KaVector CobotTurretScreenPoint(CobotTurretRule rule, float modelHeight, const KaVector& aim, float displayWidth,
                                float displayHeight);
KaVector CobotWeapon_GetPlayerAimPoint(int32_t player);
bool CobotWeapon_IsTriggerHeld();
