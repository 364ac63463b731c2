// Stage scripts set the missiles' and stones' tuning keys and request parameters: seeded hostile
// values (zero, negative, huge, not a number, text, nil) must not crash, hang or put a node at a
// position that is not a number, and every player hit names a player.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "scene/node/scene_node.h"
#include "support/objects/article_rig.h"

namespace {

// Fills the missile and stone tuning keys with random hostile literals, creates articles of
// several types under them, and checks node positions on every frame and the recorded player hits
// at the end. One generator per seed makes the test's choices, and the same seed goes to the rig,
// so a failure can be run again from the seed in its message. Control goes from the script,
// through creation and the procedure calls, to a bounded frame loop. The keys are set before the
// first article exists, so that creation already runs under them.
const char* const kMissileHostileValues[] = {"0",    "-1",     "1e30", "-1e30", "0/0", "1/0",
                                             "-1/0", "'text'", "nil",  "3",     "2",   "1e-30"};
const char* const kMissileTuningKeys[] = {
    "ARTICLE_MISSILE_DAMAGE",
    "ARTICLE_MISSILE_HUGE_SUB_NUM",
    "ARTICLE_MISSILE_HUGE_SUB_DISTANCE_MAX",
    "ARTICLE_MISSILE_HUGE_SUB_DISPERSE_SPEED",
    "ARTICLE_MISSILE_HUGE_SUB_ROTATE_SPEED",
    "ARTICLE_STONE_DAMAGE",
    "STONE_ROTATE_SPEED_MIN",
    "STONE_ROTATE_SPEED_MAX",
    "STONE_ROTATE_MODERATE_FRAME",
    "STONE_STAGE2_SCALE",
    "STONE_LAST_SPEED",
    "STONE_ADD_SPEED3Y",
    "BLAST_SPEED_REDUCTION_FRAME",
};
const char* const kExParams[] = {"EX_PARAM2", "EX_PARAM3", "EX_PARAM4", "EX_PARAM5",  "EX_PARAM6",
                                 "EX_PARAM7", "EX_PARAM8", "EX_PARAM9", "EX_PARAM10", "EX_PARAM11"};
const int32_t kMutatedTypes[] = {0, 1, 2, 3, 4, 6, 9, 11, 14, 15, 19};

// An article without a node passes, as it has no position to judge. isfinite rejects infinities as
// well as NaN.
bool IsFinitePosition(const ArticleObject* article) {
    if (article->GetNode() == nullptr) return true;
    const KaVector& p = article->GetNode()->GetPosition();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

TEST(MissileTuningMutation, HostileValuesNeitherCrashNorLoseTheNodes) {
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        std::mt19937 random(seed);
        testsupport::ArticleRig rig;
        rig.Seed(seed);
        // Every draw comes from the one generator, so adding, removing or reordering a draw
        // changes all later choices for the same seed.
        auto hostile = [&]() {
            return std::string(kMissileHostileValues[random() % std::size(kMissileHostileValues)]);
        };
        // The count stays at 11 so that EX_PARAM2 to EX_PARAM11 lie within it and only their
        // values are hostile; EX_PARAM1 is set for each article below.
        std::string script = "EX_PARAM_NUM = 11 ";
        for (const char* key : kMissileTuningKeys) script += std::string(key) + " = " + hostile() + " ";
        for (const char* key : kExParams) script += std::string(key) + " = " + hostile() + " ";
        rig.Script(script.c_str());
        int32_t id = 1;
        for (const int32_t type : kMutatedTypes) {
            const bool onPath = random() % 2 == 0;
            if (onPath) {
                ArticleObjectMgr_Create(id, type, testsupport::kArticlePathBank, 0);
            } else {
                ArticleObjectMgr_Create(id, type);
            }
            // Random, pattern and drop set-ups over the hostile parameters.
            rig.Script((std::string("EX_PARAM1 = ") + std::to_string(random() % 3)).c_str());
            ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_INIT_PARAM);
            // strtof reads just the leading number, so "1/0" gives 1 and "nil" or "'text'" gives
            // 0; the start x is therefore finite, at most 1e30 in size.
            ArticleObjectMgr_SetStartPos(id, std::strtof(hostile().c_str(), nullptr), 0.0f, -40.0f);
            ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_GET_EXIST_TIME);
            if (random() % 3 == 0) ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_SPLIT);
            if (random() % 3 == 0) ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_START_ATTACK);
            ++id;
        }
        // The loop ends early once the manager holds no articles; the limit of 200 frames keeps
        // the run finite if some stay.
        for (int32_t frame = 0; frame < 200 && !g_ArticleObjectMgr->GetArticles().empty(); ++frame) {
            rig.Frame();
            for (const ArticleObject* article : g_ArticleObjectMgr->GetArticles()) {
                if (article->IsDestroyed()) continue;
                EXPECT_TRUE(IsFinitePosition(article)) << seed << " type " << article->GetArticleType();
            }
            if (frame == 20) {
                // The draw is 0, 1 or 2, so the budget is -1, 0 or 1; the cast comes first to keep
                // the subtraction signed.
                int32_t budget = static_cast<int32_t>(random() % 3) - 1;
                ArticleObjectMgr_ApplyEnergyWave(0, 0.0f, 0.0f, 0.0f, 1e30f, 1, 0.0f, 3, &budget);
            }
        }
        // Player 2 stands for both players, so 0 to 2 are all valid targets.
        for (const auto& damage : rig.players.damages) {
            EXPECT_GE(damage.player, 0) << seed;
            EXPECT_LE(damage.player, 2) << seed;
        }
    }
}

}  // namespace
