/*
 * Builds the scene that breakable-prop tests run in, with helpers that shoot props and read back
 * the results. The constructor lets the article rig set up the world first, then fills the prop
 * banks with generated models, motions and tables, and last starts recording achievement events.
 * Results are read from the recorders the base rig owns, apart from achievements, which collect in
 * one file-wide list. That list and the observer slot are shared, so only one rig should exist at
 * a time.
 */
#include "support/objects/breakable_rig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/achievement/achievement_system.h"
#include "objects/breakables/breakable_props.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

namespace {

std::vector<std::pair<int32_t, int32_t>> g_Achievements;

void RecordAchievement(int32_t event, int32_t argument) {
    g_Achievements.emplace_back(event, argument);
}

// The common effects the props play beyond the articles' ones.
const std::vector<int32_t> kPropEffects = {28, 163, 191, 193, 197, 208, 209, 210, 211};

// The cube model with an empty texture list and `nodes` nodes (node k >= 3 at x = k).
Bytes ManyNodeModel(int32_t nodes) {
    XwContainerWriter w;
    w.BeginChunk("XZTL");
    w.I32(0);
    w.Ptr("entries");
    w.Label("entries");
    w.EndChunk();
    WriteCubeChunks(w, 0x3, 0, 2.0f, nodes);
    return w.Build();
}

// A bank of `models` cube models (model index = entry index; model 0 with `firstModelNodes`
// nodes when above 3) with break motions at the given entries past them, and the models'
// texture tables in the remaining places.
BankLists PropBank(int32_t models, const std::vector<int32_t>& motions, int32_t firstModelNodes = 3) {
    std::vector<Bytes> list;
    for (int32_t i = 0; i < models; ++i) {
        list.push_back(BankEntry("KMDL", i == 0 && firstModelNodes > 3 ? ManyNodeModel(firstModelNodes)
                                                                        : TextureListModel(0)));
    }
    int32_t tables = 0;
    int32_t last = models - 1;
    for (const int32_t m : motions) last = std::max(last, m);
    // Runs until it is past the last motion and there is at least one table per model. PropBank(6,
    // {6}) gives models at 0 to 5, the motion at 6 and tables at 7 to 12. Motion entries below
    // `models` would be skipped, as the loop starts there.
    for (int32_t entry = models; entry <= last || tables < models; ++entry) {
        bool motion = false;
        for (const int32_t m : motions) motion = motion || m == entry;
        if (motion) {
            list.push_back(BankEntry("KMOT", MakeTranslationMotion(0, kBreakableMotionFrames, 1.0f)));
        } else {
            list.push_back(BankEntry("KTTB", TablePayload({})));
            ++tables;
        }
    }
    return {list};
}

}  // namespace

BreakableRig::BreakableRig(bool propBanks)
    : ArticleRig(KaVector{0.0f, 0.0f, 20.0f, 1.0f}, propBanks ? kPropEffects : std::vector<int32_t>{}) {
    if (propBanks) LoadPropBanks();
    EXPECT_NE(g_BreakableObjMgr, nullptr);
    BreakableOildrum_ResetBreakSoundTime();
    // The list outlives a rig, so it is emptied before the observer is set; otherwise an earlier
    // test's events would show up here.
    g_Achievements.clear();
    SetAchievementEventObserver(&RecordAchievement);
    SetDelta(1.0f);
}

void BreakableRig::LoadPropBanks() {
    LoadBankNow(Effects().Folder(), 128, PropBank(6, {6}));
    LoadBankNow(Effects().Folder(), 129, PropBank(1, {}));
    LoadBankNow(Effects().Folder(), 130, PropBank(4, {}));
    LoadBankNow(Effects().Folder(), 131, PropBank(3, {3}));
    LoadBankNow(Effects().Folder(), 69, PropBank(15, {18, 22, 23}));
    // Same number as kArticleSwordBank, but with models 0 to 2 only, so the sword's model 15 is
    // not in it.
    LoadBankNow(Effects().Folder(), 147, PropBank(3, {}));
    LoadBankNow(Effects().Folder(), 133, PropBank(9, {9, 10, 11}));
    LoadBankNow(Effects().Folder(), 134, PropBank(9, {9, 11, 13}));
    LoadBankNow(Effects().Folder(), 45, PropBank(18, {}));
    LoadBankNow(Effects().Folder(), 132, PropBank(3, {3, 4, 5}, kWoodModelNodes));
}

BreakableRig::~BreakableRig() {
    // Runs before the base rig is torn down, so events raised while the scene is destroyed are not
    // recorded.
    SetAchievementEventObserver(nullptr);
}

void BreakableRig::LoadMarkBank() {
    // Entry 0 is the texture; then models take the odd entries 1 to 63 and their tables the even
    // entries 2 to 64.
    std::vector<Bytes> list = {BankTextureEntry()};
    for (int32_t i = 0; i < 32; ++i) {
        list.push_back(BankEntry("KMDL", TextureListModel(1)));
        list.push_back(BankEntry("KTTB", TablePayload({0})));
    }
    LoadBankNow(Effects().Folder(), 125, {list});
}

const std::vector<std::pair<int32_t, int32_t>>& BreakableRig::Achievements() const {
    return g_Achievements;
}

const BreakableObjMgr::PropList& BreakableRig::List(int32_t id) const {
    return g_BreakableObjMgr->ListOf(id);
}

BreakableObj* BreakableRig::Only(int32_t id) const {
    const BreakableObjMgr::PropList& list = List(id);
    return list.size() == 1 ? list.front() : nullptr;
}

void BreakableRig::DifficultyTable(const char* type, float oneBase, float twoBase, int32_t score) {
    std::string text = std::string(type) + "_Difficulty_Tbl = { Hp = { {";
    // Each level gets its own value, so a test can tell which one was read: bases 100 and 200 give
    // 101 to 105 and 201 to 205. Lua accepts the trailing commas.
    for (int32_t level = 1; level <= 5; ++level) text += std::to_string(oneBase + level) + ",";
    text += "}, {";
    for (int32_t level = 1; level <= 5; ++level) text += std::to_string(twoBase + level) + ",";
    text += "} }, Score = " + std::to_string(score) + " }";
    Script(text.c_str());
}

void BreakableRig::ShotAt(BreakableObjSimpleBase* prop, const D3DXVECTOR3& point, int32_t player, float damage,
                          E_RAYCAST_TYPE kind) {
    // A failed assertion only leaves this function; the calling test goes on.
    ASSERT_NE(prop->GetCollision(), nullptr);
    Contact hit{};
    hit.point = point;
    hit.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    hit.secondBody = prop->GetBody();
    ShotHitInfo shot;
    shot.direction[2] = -1.0f;
    shot.player = player;
    shot.damage = damage;
    // No ray is cast, so the point need not lie on the prop's shape and nothing in between can
    // block the shot.
    prop->GetCollision()->CallHitDelegates(kind, hit, &shot);
}

void BreakableRig::ExpectFadeOverLastThird(const std::vector<float>& alpha) {
    // Must stop here on a short list, because index 15 and the last but one are read below.
    ASSERT_GE(alpha.size(), 25u);
    EXPECT_LE(alpha.size(), 32u);
    EXPECT_FLOAT_EQ(alpha[15], 1.0f);
    EXPECT_LT(alpha[alpha.size() - 2], 0.5f);
    // Equal neighbours pass, which the fully opaque stretch needs.
    for (size_t i = 1; i < alpha.size(); ++i) EXPECT_LE(alpha[i], alpha[i - 1]);
}

int32_t BreakableRig::CountCommand(int32_t player, int32_t command) const {
    int32_t count = 0;
    for (const PlayerCommand& c : players.commands) count += c.player == player && c.command == command ? 1 : 0;
    return count;
}

int32_t BreakableRig::CountSoundsIn(int32_t first, int32_t count) const {
    int32_t n = 0;
    for (const auto& play : sounds.plays) n += play.first >= first && play.first < first + count ? 1 : 0;
    return n;
}

}  // namespace testsupport
