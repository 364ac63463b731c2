/*
 * Builds a small world for shots and gives tests the means to look into it. The constructor sets
 * up effects, physics and the camera manager, then makes a temporary folder the process's current
 * one, so that relative collision paths resolve there. A test writes its collision files and
 * marks, aims the camera, runs frames, and then checks the outcome through ray hits, the effects
 * under the scene root and the script log. The current folder and the player and weapon queries
 * are process-wide, so rigs must not overlap.
 */
#include "support/render/world_hit_rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/physics_world.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "support/game/textured_model_bank.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/timer_obj.h"

namespace testsupport {

FakeShooters::FakeShooters() {
    PlayerMgr_SetQueries(this);
    WeaponMgr_SetQueries(this);
}

FakeShooters::~FakeShooters() {
    PlayerMgr_SetQueries(nullptr);
    WeaponMgr_SetQueries(nullptr);
}

int32_t FakeShooters::GetPowerUpWeapon(int32_t player) {
    // Both questions log into the same list, and before the range check, so asked also holds
    // players other than 0 and 1. Those get -1 here and 9 from GetWeaponKind.
    asked.push_back(player);
    return player == 0 || player == 1 ? powerUp[player] : -1;
}

int32_t FakeShooters::GetWeaponKind(int32_t player) {
    asked.push_back(player);
    return player == 0 || player == 1 ? weaponKind[player] : 9;
}

// The triangles share the diagonal from (10, 0, -10) to (-10, 0, 10). A hit at (-5, 0, -5) reports
// the first attribute, one at (5, 0, 5) the second.
ColFileDesc FloorCol(uint32_t firstAttribute, uint32_t secondAttribute) {
    const ColTri a = {-10, 0, -10, 10, 0, -10, -10, 0, 10};
    const ColTri b = {10, 0, -10, 10, 0, 10, -10, 0, 10};
    return ColFileDesc({{firstAttribute, {a}}, {secondAttribute, {b}}});
}

ColFileDesc BoxCol(uint32_t attribute, float h) {
    // The box stands on y = 0 and is not centred on it: h = 1.5 spans -1.5 to 1.5 in x and z, but
    // 0 to 3 in y.
    const float t = 2.0f * h;
    // Each face as two triangles wound outwards.
    std::vector<ColTri> faces = {
        {-h, t, -h, -h, t, h, h, t, h},  {-h, t, -h, h, t, h, h, t, -h},    // top
        {-h, 0, h, h, 0, h, h, t, h},    {-h, 0, h, h, t, h, -h, t, h},     // +z
        {h, 0, -h, -h, 0, -h, -h, t, -h}, {h, 0, -h, -h, t, -h, h, t, -h},  // -z
        {h, 0, h, h, 0, -h, h, t, -h},   {h, 0, h, h, t, -h, h, t, h},      // +x
        {-h, 0, -h, -h, 0, h, -h, t, h}, {-h, 0, -h, -h, t, h, -h, t, -h},  // -x
    };
    return ColFileDesc({{attribute, faces}});
}

WorldHitRig::WorldHitRig(const std::vector<int32_t>& effectEntries) {
    m_SavedFolder = std::filesystem::current_path().string();
    m_Effects = std::make_unique<EffectRig>();
    std::map<int32_t, std::vector<uint8_t>> sets;
    // Keyed by entry, so an entry listed twice still gives one set.
    for (int32_t entry : effectEntries) sets[entry] = EndlessEffectSet(entry);
    EXPECT_TRUE(m_Effects->LoadCommonBank(sets));
    DynamicsWorldProxy_Create(m_Effects->Root());
    m_Cameras = new CCamCtrlMgr(nullptr);
    // WriteCol's output stream does not create folders, so this one has to exist beforehand.
    std::filesystem::create_directories(m_Dir.Path() + "/fs/collision");
    std::filesystem::current_path(m_Dir.Path());
}

WorldHitRig::~WorldHitRig() {
    // Left first, because m_Dir is destroyed after this body and the process should not still be
    // standing in its folder.
    std::filesystem::current_path(m_SavedFolder);
    // Deleted by hand before the effect rig goes, the reverse of the order in which they were
    // built.
    delete m_Cameras;
    m_Effects.reset();
}

void WorldHitRig::LoadMarkBank(int32_t models) {
    // One texture entry, then a model and its texture table for each index: 32 models make 65
    // entries.
    std::vector<Bytes> list = {BankTextureEntry()};
    for (int32_t i = 0; i < models; ++i) {
        list.push_back(BankEntry("KMDL", TextureListModel(1)));
        list.push_back(BankEntry("KTTB", TablePayload({0})));
    }
    LoadBankNow(m_Effects->Folder(), 125, {list});
}

void WorldHitRig::WriteCol(const std::string& name, const ColFileDesc& layout) {
    std::ofstream(m_Dir.Path() + "/fs/collision/" + name, std::ios::binary) << BuildColFile(layout);
}

void WorldHitRig::Look(const KaVector& eye, const KaVector& target) {
    KaCamera* camera = CameraTable_GetCamera(9);
    ASSERT_NE(camera, nullptr);
    camera->SetPositionTarget(&eye, &target);
}

bool WorldHitRig::Ray(const KaVector& from, const KaVector& along, Contact* hit) {
    ContactFilterNotMe filter(0xFFFFFFFFu, nullptr);
    return PhysicsWorld_RayTest(D3DXVECTOR3(from.x, from.y, from.z), D3DXVECTOR3(along.x, along.y, along.z), &filter,
                                hit);
}

std::vector<PlixEffect*> WorldHitRig::RootEffects() {
    std::vector<PlixEffect*> found;
    SceneMgr_GetRootNode()->ForEachLinkedChild([&](::SceneNode* node) {
        if (node->IsDead()) return;
        // Nodes carrying some other object, or none, fail the cast and are left out.
        if (auto* effect = dynamic_cast<PlixEffect*>(node->GetObject())) found.push_back(effect);
    });
    return found;
}

TimerObj* WorldHitRig::StartTimerOf(PlixEffect* effect) {
    TimerObj* timer = nullptr;
    if (effect == nullptr || effect->GetNode() == nullptr) return nullptr;
    effect->GetNode()->ForEachLinkedChild([&](::SceneNode* node) {
        // With several timers among the children, the last one visited wins.
        if (auto* t = dynamic_cast<TimerObj*>(node->GetObject())) timer = t;
    });
    return timer;
}

int32_t WorldHitRig::CountLog(const std::string& line) const {
    int32_t n = 0;
    // Compares whole lines, so a line that merely contains the text does not count.
    for (const std::string& l : m_Effects->Log().lines) n += l == line ? 1 : 0;
    return n;
}

}  // namespace testsupport
