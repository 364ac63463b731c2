/*
 * Assembles the options for a form bench with an E05 in it and adds helpers to call its
 * procedures, lay ground under it and read its position. Bank, effects and Lua text are put
 * together before the inner bench is constructed, since that bench takes them in its constructor.
 * The helpers then work on the enemy and the physics world the bench owns.
 */
#include "support/enemy/soldier/e05_bench.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "datakit/col_writer.h"
#include "enemy/enemy.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/physics_world.h"
#include "physics/polygons_shape.h"
#include "physics/rigid_body.h"
#include "scene/node/scene_node.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

namespace {

constexpr int32_t kModelNodes = 40;
// Every motion the form's tables and behaviour name.
const std::set<int32_t> kFormMotions = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 26, 27, 28, 29, 30, 31,
                                        32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 44, 48, 53};

}  // namespace

const char* const kE05Tuning =
    "ENEMY_E05_USE_EFFECT_DISTANCE = 50 ENEMY_E05_EFFECT_ALPHA_CHANGE_FRAME = 5 "
    "ENEMY_E05_ATTACKING_MOTION_SPEED = 1 ENEMY_E05_DAMAGE_IGNORE_AFTER_ATTACK = 30 "
    "ENEMY_E05_DEFENCE_COEFFICIENT = 2.5 ENEMY_E05_HURT_INTERVAL = 20 ENEMY_E05_HURT_MOTION_SPEED = 1.5 "
    "ENEMY_E05_JUMP_ATTACK_START_VELOCITY_X = 0 ENEMY_E05_JUMP_ATTACK_START_VELOCITY_Y = 5 "
    "ENEMY_E05_JUMP_ATTACK_START_VELOCITY_Z = 0 "
    "ENEMY_ST1_E05 = { AtkTiming = { [3] = { 120, 120 } }, Pow = { [3] = { 7.9, 7.9 } } } "
    "BLAST_LIGHT_FRAME = 12 BLAST_LIGHT_COLOR = 16744448 BLAST_LIGHT_FALLOFF_START = 2 BLAST_LIGHT_FALLOFF_END = 9 "
    "ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE = 5 ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE = 40 "
    "IGNORED = -1 function EnemyIgnoreDamage(id, value) IGNORED = value end EX_PARAM_NUM = 0";

// Merges the form's own indices with the caller's, so a test can change one motion or add a new
// one. The last index sets the size: 54 entries by default, 61 if the caller adds index 60.
FormBenchBank E05Bank(const std::map<int32_t, E05Motion>& motions) {
    std::set<int32_t> indices = kFormMotions;
    for (const auto& [index, motion] : motions) indices.insert(index);
    FormBenchBank bank{kE05Bank, std::vector<std::vector<uint8_t>>(static_cast<size_t>(*indices.rbegin()) + 1)};
    bank.entries[0] = BankEntry("KMDL", MakeManyNodeCubeModel(kModelNodes));
    for (const int32_t index : indices) {
        const auto found = motions.find(index);
        const E05Motion m = found != motions.end() ? found->second : E05Motion{};
        // Runs after the model is placed in entry 0, so the keys in `motions` must start at 1 or
        // the model is replaced.
        bank.entries[static_cast<size_t>(index)] =
            BankEntry("KMOT", MakeTranslationMotion(m.node, m.length, m.distance, m.axis));
    }
    return bank;
}

namespace {

FormBenchOptions BenchOptions(const E05BenchOptions& options, std::string* script) {
    FormBenchOptions bench;
    bench.type = ENEMY_FORM_TYPE_E05;
    bench.constructor = options.constructor;
    bench.extraEffects = {kE05DustEffect, kE05DustEffectPhase3, kE05LandingDustEffect, kE05LandingDustEffectPhase3,
                          kE05BlastEffect};
    bench.banks = options.banks;
    bench.path = options.path;
    // Goes in after the caller's banks, so the bench receives those first.
    bench.banks.push_back(E05Bank(options.motions));
    *script = std::string(kE05Tuning) + " " + options.script;
    // The options hold a bare pointer into `*script`, so that string must outlive their use and
    // stay unchanged meanwhile.
    bench.script = script->c_str();
    return bench;
}

// Keeps the Lua text alive beyond BenchOptions, whose result points into it. Building another
// bench overwrites it.
std::string g_Script;

}  // namespace

E05Bench::E05Bench(const E05BenchOptions& options) : bench(BenchOptions(options, &g_Script)) {}


void E05Bench::Proc(int32_t proc, const std::vector<double>& values) {
    // The parameters are set before the call so that the procedure finds them. They are set even
    // when there is no E05 form to call.
    SetExParams(values);
    if (EnemyForm_E05* form = Form()) form->CallProc(proc);
}

bool E05Bench::Ground(uint32_t attribute, float slope, float height, float size) {
    // The two triangles share a diagonal and tilt along z only. With size 40, slope 0.1 and height
    // 0, y runs from -2 at z = -20 to 2 at z = 20 and is 0 in the middle.
    const float h = size / 2.0f;
    const ColTri a = {-h, height - slope * h, -h, h, height - slope * h, -h, -h, height + slope * h, h};
    const ColTri b = {h, height - slope * h, -h, h, height + slope * h, h, -h, height + slope * h, h};
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Gives each call its own file name, so a second ground in the same test does not overwrite
    // the first.
    static int32_t serial = 0;
    const std::string path = std::string("fs/collision/e05_") + (test ? test->name() : "ground") + "_" +
                             std::to_string(++serial) + ".col";
    std::filesystem::create_directories("fs/collision");
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before the shape is read from it.
    std::ofstream(path, std::ios::binary) << BuildColFile(ColFileDesc({{attribute, {a, b}}}));
    PolygonsShape* shape = NewPolygonsShape(path.c_str(), kE05GroundGroup);
    if (shape->GetLibraryShape() == nullptr) {
        shape->Release();
        return false;
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    RigidBody* ground = bench.world.Keep(new RigidBody(0.0f, shape, identity));
    // Gives up this function's own reference once the body has been built with the shape; the
    // failure path above releases it too.
    shape->Release();
    ground->SetCollisionCategories(kE05GroundGroup, 0x17000000u);
    PhysicsWorld_AddBody(ground);
    return true;
}

::SceneNode* E05Bench::PlaceNode() const {
    return bench.enemy != nullptr && bench.enemy->GetPlaceholder() != nullptr ? bench.enemy->GetPlaceholder()->GetNode()
                                                                              : nullptr;
}

D3DXVECTOR3 E05Bench::WorldPosition() const {
    KaMatrix world;
    KaMatrixIdentity(&world);
    // Brings the node's world matrix up to date before the enemy is asked for its own. With no
    // enemy the identity matrix remains and the result is the origin.
    if (::SceneNode* node = PlaceNode()) node->UpdateWorldMatrix();
    if (bench.enemy != nullptr) bench.enemy->GetWorldMatrix(&world);
    return D3DXVECTOR3(world.m[12], world.m[13], world.m[14]);
}

KaMotion* E05Bench::Motion(int32_t index) {
    return DataMgr_GetNodeMotion(kE05Bank, index);
}

}  // namespace testsupport
