/*
 * Sets up the boss fight for tests and looks after any further enemies they make. OptionsFor joins
 * the tuning with the test's script and adds path, floor and banks; the bench is then built from
 * the result. Tank and Robot view the bench's current form, while Create and Destroy work on a
 * separate list that the destructor empties.
 */
#include "support/enemy/tyrantor_bench.h"

#include <algorithm>
#include <string>

#include "enemy/boss/tyrantor_form.h"
#include "enemy/boss/tyrantor_robot_form.h"
#include "enemy/enemy.h"
#include "scene/node/scene_node.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

namespace {

// The pieces join into one Lua text, so each ends in a space; the last space parts it from the
// test's script.
const char* const kTyrantorTuning =
    "TYRANTOR_SHAKE_X_ANGLE = 3 TYRANTOR_MACHINEGUN_ATTACK_INTERVAL = 40 "
    "WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER = 3 WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME = 4 "
    "TYRANTOR_CAM_SHAKE_FREQUENCY = 20 TYRANTOR_CAM_SHAKE_AMPLITUDE = 0.5 TYRANTOR_CAM_SHAKE_ATTENUATION = 0.9 "
    "TYRANTOR_CAM_SHAKE_FRAME = 30 TYRANTOR_CAM_SHAKE_RATE = 1 ENEMY_EYE_EFFECT_TAIL_HIDE_SPEED = 100 "
    "ENEMY_CAR_SHAKE_TIME = 10 ENEMY_CAR_SHAKE_DAMP = 0.9 ENEMY_TYRANTOR_ROBOT_HIT_BY_ENERGY_WAVE_PERCENT = 25 ";

std::vector<PathKey> LongRun() {
    return {PathKey{0, {0.0f, 0.0f, 0.0f}, {0, 0, 0}}, PathKey{1000, {0.0f, 0.0f, 1000.0f}, {0, 0, 0}}};
}

// The text is written to the caller's string because the options take a pointer into it, so that
// string must stay unchanged while they are in use. The test's script comes last and can override
// a key, for example set TYRANTOR_CAM_SHAKE_FRAME to 5 instead of 30.
FormBenchOptions OptionsFor(const TyrantorBenchOptions& options, std::string* script) {
    *script = std::string(kTyrantorTuning) + (options.script != nullptr ? options.script : "");
    FormBenchOptions out;
    out.type = options.type;
    out.script = script->c_str();
    out.path = options.path.empty() ? LongRun() : options.path;
    out.floorAttributes[0] = options.floorAttributes[0];
    out.floorAttributes[1] = options.floorAttributes[1];
    out.hitPoints = 1000.0f;
    out.extraEffects = {224, 225, 226, 227, 273, 274, 277, 304, 354, 356};
    out.banks = TyrantorBanks();
    return out;
}

}  // namespace

std::vector<FormBenchBank> TyrantorBanks() {
    std::vector<std::vector<uint8_t>> boss;
    for (int32_t entry = 0; entry < 36; ++entry) {
        if (entry < 8) {
            // Node counts and motion ends grow with the entry number, so a test can tell which
            // entry was used: model 3 has 53 nodes, motion 8 ends at 48.
            boss.push_back(BankEntry("KMDL", MakeManyNodeCubeModel(kTyrantorBenchModelNodes + entry)));
        } else {
            boss.push_back(
                BankEntry("KMOT", MakeTranslationMotion(0, kVehicleMotionBase + static_cast<float>(entry), 10.0f)));
        }
    }
    return {{101, boss}, {134, VehicleBankEntries(14, {9, 11, 13})}};
}

// The shape library is declared before the bench, so it exists when the enemy is made and goes
// after it.
TyrantorBench::TyrantorBench(const TyrantorBenchOptions& options) : bench(OptionsFor(options, &m_Script)) {}

// Each Destroy shortens the list, so the loop ends. It runs before the members go, while the bench
// and the shapes still exist.
TyrantorBench::~TyrantorBench() {
    while (!m_Extra.empty()) Destroy(m_Extra.back());
}

void TyrantorBench::Destroy(Enemy* enemy) {
    const auto found = std::find(m_Extra.begin(), m_Extra.end(), enemy);
    // A pointer not on the list, such as one already destroyed or null, is ignored without being
    // read.
    if (found == m_Extra.end()) return;
    m_Extra.erase(found);
    ::SceneNode* node = enemy->GetNode();
    // The node was fetched first because the enemy may be gone after this.
    enemy->Grabable::Release();
    if (node != nullptr) node->Release();
}

// Null when the bench holds another form, as with type 17.
EnemyForm_TYRANTOR* TyrantorBench::Tank() const {
    return dynamic_cast<EnemyForm_TYRANTOR*>(bench.form);
}

EnemyForm_TYRANTOR_ROBOT* TyrantorBench::Robot() const {
    return dynamic_cast<EnemyForm_TYRANTOR_ROBOT*>(bench.form);
}

Enemy* TyrantorBench::Create(int32_t id, int32_t type) {
    Enemy* enemy = Enemy::Create(id, type, nullptr, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    if (enemy != nullptr) m_Extra.push_back(enemy);
    return enemy;
}

std::vector<SceneObj*> ObjectsBelow(::SceneNode* node, const std::function<bool(SceneObj*)>& accept) {
    std::vector<SceneObj*> found;
    if (node == nullptr) return found;
    node->ForEachLinkedChild([&](::SceneNode* child) {
        // A dead child hides its whole branch. A live child without an object is still searched
        // below.
        if (child == nullptr || child->IsDead()) return;
        if (SceneObj* object = child->GetObject(); object != nullptr && accept(object)) found.push_back(object);
        const std::vector<SceneObj*> below = ObjectsBelow(child, accept);
        found.insert(found.end(), below.begin(), below.end());
    });
    return found;
}

}  // namespace testsupport
