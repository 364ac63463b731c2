// The article's life: construction, the per-frame states, the path carrier, the marks on it.
#include "objects/articles/article_object.h"

#include <cstring>

#include "objects/articles/article_constants.h"

#include <cmath>
#include <string>

#include "app/frame_timer.h"
#include "enemy/enemy_alloc.h"
#include "enemy/rotation_helpers.h"
#include "enemy/special_weapon_module.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "game/two_player_hp_factor.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark_enums.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_model.h"

namespace {

// Indexed by article type, so an entry's place matters as much as its text: 13 gives TRUCK, 19
// gives TORPEDO. The strings also become parts of script global names and entity names, so
// changing one cuts the type off from its tuning values.
constexpr const char* kArticleTypeNames[objects::kArticleTypeCount] = {
    "MISSILE_NORMAL",
    "MISSILE_BOSS",
    "MISSILE_HUGE_SPLIT",
    "MISSILE_HUGE_NOSPLIT",
    "MISSILE_HUGE_SUB",
    "MISSILE_ZEPHYRKIN",
    "MISSILE_EVILZEPHYRKIN",
    "MISSILE_NORMAL_ORNAMENTAL",
    "MISSILE_BOSS_ORNAMENTAL",
    "MISSILE_BOSS_ORNAMENTAL_BIG",
    "MISSILE_NORMAL_EFFECT_BIG",
    "MISSILE_NORMAL_EFFECT_EXPLODE",
    "DRUMCAN",
    "TRUCK",
    "SMALL_DROPSTONE",
    "BIG_DROPSTONE",
    "RUBBLE",
    "SMALL_CORE",
    "BIG_CORE",
    "TORPEDO",
    "METEOROLITE",
    "METEOROLITE_GIANT",
    "SWORD",
    "CRATE",
    "DEBRIS",
};

constexpr float kArticleDefaultHp = 100.0f;
// The path carrier: model 0 of the common bank.
constexpr int32_t kPathCarrierBank = 0;
constexpr int32_t kPathCarrierModel = 0;

// The cast turns a negative type into a huge unsigned number, so a single comparison rejects both
// ends of the range.
bool IsArticleType(int32_t type) {
    return static_cast<uint32_t>(type) < static_cast<uint32_t>(objects::kArticleTypeCount);
}

// Type 12 with "_HP" gives ARTICLE_DRUMCAN_HP. A type outside the table contributes an empty name,
// giving ARTICLE__HP, so callers that need a real type check it first, as GetDestructionScore
// does.
std::string ArticleTypeKey(int32_t type, const char* suffix) {
    return std::string("ARTICLE_") + GetArticleTypeName(type) + suffix;
}

std::string ArticleEntityName(int32_t type, int32_t scriptId) {
    return std::string(GetArticleTypeName(type)) + "_" + std::to_string(scriptId);
}

}  // namespace

const char* GetArticleTypeName(int32_t type) {
    return IsArticleType(type) ? kArticleTypeNames[type] : "";
}

// The two-player factor is applied last, so it scales the default of 100 as well as a value set by
// the script.
float GetArticleTypeHp(int32_t type) {
    const std::string key = ArticleTypeKey(type, "_HP");
    float hp = IsScriptGlobalNil(key.c_str()) ? kArticleDefaultHp : GetScriptGlobalNumber(key.c_str());
    if (PlayerMgr_GetPlayingSide(0, 0) == articles::kBothPlayers)
        hp *= TwoPlayerHpFactor();
    return hp;
}

bool ScreenPointToViewDirection(float x, float y, int32_t cameraSlot, D3DXVECTOR3* out) {
    const float point[2] = {x, y};
    float direction[3];
    if (out == nullptr || !ScreenPointToViewDir(cameraSlot, point, direction)) return false;
    *out = D3DXVECTOR3(direction[0], direction[1], direction[2]);
    return true;
}

uint32_t ArticleDamageFromFloat(float damage) {
    // The conversion to unsigned is undefined outside its range: a negative damage would wrap
    // into a huge one.
    if (!(damage > 0.0f)) return 0;
    // The limit is 2 to the power 32, which a float holds exactly; UINT32_MAX itself has no exact
    // float form. Everything below it fits the cast.
    if (damage >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(damage);
}

int32_t ArticleTruncateToInt(float value) {
    // NaN is the one value that differs from itself. It has to be caught first, because both range
    // comparisons below are false for it and the cast would be undefined.
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The type comes in as an argument because GetArticleType is still pure virtual while this base is
// being built. Hit points are looked up once here, so a later change of the script global does not
// reach an existing article.
ArticleObject::ArticleObject(int32_t scriptId, int32_t type, KaObject3D* model, int32_t ownsModel,
                             int32_t subKey, int32_t marksHitThrough)
    : EntityObj(model, ownsModel, ArticleEntityName(type, scriptId).c_str()),
      m_ScriptId(scriptId),
      m_SubKey(subKey),
      m_Hp(GetArticleTypeHp(type)),
      m_SpecialWeapon(std::make_unique<SpecialWeaponModule>(this)),
      m_MarksHitThrough(marksHitThrough) {}

// Drops the references the article holds. The marks go last and with all set, so the invisible
// ones are detached too: their listeners are bound to this object and must not outlive it.
ArticleObject::~ArticleObject() {
    GrabablePtr_Reset(&m_PathEntity);
    GrabablePtr_Reset(&m_RigidBody);
    m_SpecialWeapon.reset();
    RemoveAttackMarks(true);
}

int32_t ArticleObject::GetDestructionScore() const {
    const int32_t type = GetArticleType();
    if (!IsArticleType(type)) return 0;
    const std::string key = ArticleTypeKey(type, "_SCORE");
    return IsScriptGlobalNil(key.c_str()) ? 0 : GetScriptGlobalInt(key.c_str());
}

void ArticleObject::Update() {
    EntityObj::Main();
    switch (m_State) {
        case kStateMarks:
        case kStateMarksAndPath:
            if (m_RemainingMarkCount <= 0) Explode();
            // An empty mark list counts as timed up, so an article in a marks state that has no
            // marks left stops taking damage as well.
            if (AreAllAttackMarksTimeUp()) m_DamageEnabled = 0;
            if (m_State == kStateMarksAndPath) RunLifeTimer();
            break;
        case kStatePath:
            RunLifeTimer();
            break;
        case kStateCustom:
            UpdateCustomState();
            break;
        default:
            break;
    }
    // Runs in every state, idle included, and also in the frame in which the article exploded
    // above.
    m_SpecialWeapon->Update();
}

// Life is counted in motion frames: 90 frames at speed 2 with a delta of 1 last 45 updates. The
// attack comes before Explode, so it acts while the article has not yet ended. The remaining life
// starts at -1, so a path state entered without SetPathMotion expires on its first update.
void ArticleObject::RunLifeTimer() {
    m_LifeRemaining -= FrameTimer_GetDeltaGS() * m_LifeSpeed;
    if (m_LifeRemaining > 0.0f) return;
    if (m_AttackEnabled != 0) AttackPlayer();
    Explode();
}

void ArticleObject::CallProc(int32_t proc) {
    if (proc == objects::ARTICLE_PROC_EXPLODE) Explode();
}

// SetChannel55Pass takes the switch and the four border values together, so this setter and
// SetHighlightBorderParam each read back the half they do not change and send it again.
void ArticleObject::SetHighlightBorderEnabled(int32_t on) {
    const float* border = GetChannel55Vector();
    SetChannel55Pass(on, border[0], border[1], border[2], border[3]);
}

void ArticleObject::SetHighlightBorderParam(float red, float green, float blue, float width) {
    SetChannel55Pass(GetChannel55Pass(), red, green, blue, width);
}

// Gives the mark its own child node under the article and subscribes to its hits and defeat. The
// listeners are identified by object and method, which lets DetachMark erase them with freshly
// built equal delegates.
void ArticleObject::CreateAttackMark(int32_t nodeIndex, const AttackMarkDesc& desc, const KaMatrix& local) {
    SceneNode* node = NewSceneNode(GetNode());
    auto* mark = new AttackMark(desc, this, nodeIndex, local, false, 0.0f);
    mark->GetHitListeners().insert(AttackMark::HitListener(this, &ArticleObject::HearMarkHit));
    mark->GetDefeatedListeners().insert(AttackMark::HitListener(this, &ArticleObject::HearMarkDefeated));
    node->Attach(mark);
    node->Release();                // the article's node keeps it
    m_AttackMarks.push_back(mark);  // the creation reference
    // Adds marks to whatever the article is doing: idle becomes marks, path becomes marks and
    // path. The custom state is left alone, so such a class has to watch its marks itself.
    if (m_State == kStateIdle) {
        m_State = kStateMarks;
    } else if (m_State == kStatePath) {
        m_State = kStateMarksAndPath;
    }
}

// The listeners go first, so a mark kept alive by another holder can no longer call this article.
// The list's reference is released last and keeps the mark valid while it leaves the scene. The
// caller erases the list entry.
void ArticleObject::DetachMark(AttackMark* mark) {
    mark->GetHitListeners().erase(AttackMark::HitListener(this, &ArticleObject::HearMarkHit));
    mark->GetDefeatedListeners().erase(AttackMark::HitListener(this, &ArticleObject::HearMarkDefeated));
    mark->RemoveFromScene();
    mark->Release();
}

// Null entries are erased whatever the flag says; only live invisible marks can survive a call
// with all false.
void ArticleObject::RemoveAttackMarks(bool all) {
    for (auto it = m_AttackMarks.begin(); it != m_AttackMarks.end();) {
        AttackMark* mark = *it;
        if (mark != nullptr && !all && mark->GetInfo().type == objects::ATTACK_MARK_INVISIBLE) {
            ++it;
            continue;
        }
        if (mark != nullptr) DetachMark(mark);
        it = m_AttackMarks.erase(it);
    }
}

bool ArticleObject::AreAllAttackMarksTimeUp() const {
    for (const AttackMark* mark : m_AttackMarks) {
        if (mark != nullptr && !mark->IsTimeUp()) return false;
    }
    return true;
}

// Null entries met on the way are pruned. The fading mark stays in the list, so a second call made
// while it is still there picks the same mark again.
bool ArticleObject::FadeOutFirstAttackMark() {
    for (auto it = m_AttackMarks.begin(); it != m_AttackMarks.end();) {
        AttackMark* mark = *it;
        if (mark == nullptr) {
            it = m_AttackMarks.erase(it);
            continue;
        }
        if (mark->GetInfo().type != objects::ATTACK_MARK_INVISIBLE) {
            mark->FadeOut();
            return true;
        }
        ++it;
    }
    return false;
}

// Passes the mark's signal on to the virtual handler, so a derived class reacts by overriding
// OnAttackMarkHit without subscribing itself. HearMarkDefeated does the same for defeats, which is
// how Article_Missile receives them.
void ArticleObject::HearMarkHit(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                                const ShotHitInfo& shot) {
    OnAttackMarkHit(part, kind, contact, shot);
}

void ArticleObject::HearMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                                     const ShotHitInfo& shot) {
    OnAttackMarkDefeated(part, kind, contact, shot);
}

// Starts the motion on the hidden carrier only. The article's state and life timer are set
// separately by SetPathMotion.
void ArticleObject::CreatePathEntity(SceneNode* parent, KaMotion* motion) {
    GrabablePtr_Reset(&m_PathEntity);
    SceneNode* node = NewSceneNode(parent);
    m_PathEntity = CreateEntityObj(DataMgr_CreateObject3D(kPathCarrierBank, kPathCarrierModel), 1);
    m_PathEntity->SetVisible(0);
    m_PathEntity->PlayMotion(motion);
    node->Attach(m_PathEntity);
    node->Release();  // its parent keeps it
}

void ArticleObject::RemovePathEntityFromScene() {
    if (m_PathEntity != nullptr) m_PathEntity->RemoveFromScene();
}

void ArticleObject::SetPathMotion(KaMotion* motion, float startFrame) {
    if (motion == nullptr) {
        m_State = m_State == kStateMarksAndPath ? kStateMarks : kStateIdle;
        return;
    }
    if (m_State == kStateIdle) {
        m_State = kStatePath;
    } else if (m_State == kStatePath) {
        m_State = kStateMarksAndPath;
    }
    // A negative start frame means the motion's own start. The life is what remains from there: a
    // motion ending at frame 120 and entered at 30 gives 90.
    if (startFrame < 0.0f) startFrame = motion->GetStartFrame();
    m_PathActive = 1;
    m_LifeTotal = motion->GetEndFrame() - startFrame;
    m_LifeRemaining = m_LifeTotal;
}

// After the motion is taken off, the carrier is advanced, blended and posed at once, so its node
// matrices do not wait for the next update. Without a carrier the state stays as it is too.
void ArticleObject::ClearPathMotion() {
    if (m_PathEntity == nullptr) return;
    m_PathEntity->PlayMotion(nullptr);
    m_PathEntity->AdvanceMotions();
    m_PathEntity->BlendMotions();
    m_PathEntity->UpdateNodeMatrices();
    SetPathMotion(nullptr, -1.0f);
}

// Sets the timer's rate even without a carrier, whereas SetPathSpeed then changes nothing. With a
// carrier both give timer and motion the same speed, so that life and path run out together.
void ArticleObject::SetPathMotionSpeed(float speed) {
    m_LifeSpeed = speed;
    if (m_PathEntity != nullptr) m_PathEntity->SetMotionSpeed(speed);
}

void ArticleObject::SetPathSpeed(float speed) {
    if (m_PathEntity == nullptr) return;
    m_LifeSpeed = speed;
    m_PathEntity->SetMotionSpeed(speed);
}

// Moves the carrier's motion only; the remaining life is not recalculated.
void ArticleObject::SetPathFrame(float frame) {
    if (m_PathEntity != nullptr) m_PathEntity->SetMotionFrame(frame);
}

float ArticleObject::GetPathFrame() const {
    return m_PathEntity != nullptr ? m_PathEntity->GetMotionFrame() : 0.0f;
}

void ArticleObject::GetWorldMatrix(KaMatrix* out) const {
    if (m_PathEntity != nullptr && GetNode() != nullptr) {
        *out = GetNode()->GetWorldMatrix();
        return;
    }
    GetNodeMatrix(out, 0, 1);
}

void ArticleObject::GetBodyOrWorldMatrix(KaMatrix* out) const {
    if (m_RigidBody == nullptr) {
        GetWorldMatrix(out);
        return;
    }
    const D3DXMATRIX body = m_RigidBody->GetWorldMatrix();
    // The two matrix types are unrelated in C++, so the elements are copied as raw memory; this
    // relies on both storing them in the same order.
    std::memcpy(out->m, body.m, sizeof out->m);
}

void ArticleObject::SetPosition(float x, float y, float z) {
    if (GetNode() != nullptr) GetNode()->SetPosition(KaVector{x, y, z, 1.0f});
}

void ArticleObject::SetRotation(int32_t x, int32_t y, int32_t z) {
    if (GetNode() != nullptr) GetNode()->SetRotation(SceneNodeRotation{x, y, z});
}

void ArticleObject::SetRigidBody(RigidBody* body) {
    // The new body is grabbed before the old one is dropped, so passing the body already held
    // cannot release its last reference. Null just clears it.
    if (body != nullptr) body->Grab();
    GrabablePtr_Reset(&m_RigidBody);
    m_RigidBody = body;
}

void ArticleObject::ListenToCollision(CollisionObj* collision) {
    HitSignal::Connect(collision->GetHitListeners(), HitListener(this, &ArticleObject::HearHit));
}

// The destructor does not do this, so a collision that could outlive the article has to be
// disconnected first.
void ArticleObject::StopListeningToCollision(CollisionObj* collision) {
    collision->GetHitListeners().erase(HitListener(this, &ArticleObject::HearHit));
}
