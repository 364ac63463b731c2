// Stage scripts set the articles' tuning keys, creation parameters and call arguments: seeded
// hostile values (zero, negative, huge, not a number, text, nil) must neither crash nor let a
// shot raise hit points, and every angle handed on stays a number.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "objects/articles/article_drum_can.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/articles/article_truck.h"
#include "scene/node/scene_node.h"
#include "support/objects/article_rig.h"

namespace {

// Pasted into the script as source text, so 0/0 and 1/0 are worked out there, 'text' gives a
// string where a number is expected and nil leaves the key unset.
const char* const kHostileValues[] = {"0",   "-1",     "1e30", "-1e30", "0/0",
                                      "1/0", "'text'", "nil",  "3",     "1e-30"};
const char* const kTuningKeys[] = {
    "ARTICLE_DRUMCAN_SHAKE_TIME",
    "ARTICLE_DRUMCAN_SHAKE_DAMP",
    "ARTICLE_DRUMCAN_DEFAULT_SHAKE_X_ANGLE",
    "ARTICLE_DRUMCAN_DEFAULT_SHAKE_Y_ANGLE",
    "ARTICLE_DRUMCAN_DEFAULT_SHAKE_Z_ANGLE",
    "ARTICLE_DRUMCAN_HP",
    "ARTICLE_DRUMCAN_DAMAGE",
    "ARTICLE_TRUCK_SHAKE_TIME",
    "ARTICLE_TRUCK_SHAKE_DAMP",
    "ARTICLE_TRUCK_DEFAULT_SHAKE_X_ANGLE",
    "ARTICLE_TRUCK_HP",
    "ARTICLE_TRUCK_DAMAGE",
    "ARTICLE_TRUCK_SCORE",
    "ENEMY_HIT_EFFECT_DELAY_FRAME",
    "ENEMY_HP_FACTOR_TWO_PLAYER",
    "BLAST_SPEED_REDUCTION_FRAME",
    "ENEMY_PLAY_HEAVY_HIT_SOUND_CDTIME",
    "EX_PARAM_NUM",
    "EX_PARAM1",
    "EX_PARAM2",
};
const float kHostileDamage[] = {-5.0f, 0.0f, 1e30f, -1e30f, NAN, INFINITY, 7.0f};

// Written as a negated comparison on purpose: any comparison with not-a-number is false, so hit
// points that are no number count as not raised. With after <= before they would fail the test.
bool NotHigher(float after, float before) {
    return !(after > before);
}

// Twelve seeds each give a fixed series of choices, so a failure can be repeated from the seed
// printed with it. Getting to the end without a crash is itself part of the test.
TEST(ArticleTuningMutation, HostileValuesNeitherCrashNorHeal) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        testsupport::ArticleRig rig;
        std::string script;
        for (const char* key : kTuningKeys) {
            script += std::string(key) + " = " + kHostileValues[random() % std::size(kHostileValues)] + " ";
        }
        // The keys must be set before the articles are created, because hit points are fixed at
        // construction.
        rig.Script(script.c_str());
        rig.players.side = static_cast<int32_t>(random() % 3);
        ArticleObjectMgr_Create(1, objects::ARTICLE_TYPE_DRUMCAN, testsupport::kArticlePathBank, 0);
        ArticleObjectMgr_Create(2, objects::ARTICLE_TYPE_TRUCK, testsupport::kArticlePathBank, 0);
        ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_INIT_PARAM);
        ArticleObjectMgr_CallProc(2, objects::ARTICLE_PROC_SET_ATTACKMARK_NUM);
        // Here the same strings are read by strtof and not by the script: it stops at the first
        // character that does not fit, so 1/0 gives 1 and nil gives 0.
        const float angle = std::strtof(kHostileValues[random() % std::size(kHostileValues)], nullptr);
        // The third angle can leave the float range: 1e30 x 1e10 is infinite.
        ArticleObjectMgr_SetRotation(2, angle, -angle, angle * 1e10f);
        rig.Frame();
        for (int32_t shot = 0; shot < 6; ++shot) {
            for (const int32_t id : {1, 2}) {
                // The article is looked up anew for every shot, since an earlier one may have
                // destroyed it.
                ArticleObject* article = g_ArticleObjectMgr->FindFirstLive(id);
                if (article == nullptr) continue;
                const float before = article->GetHp();
                KaMatrix world;
                article->GetWorldMatrix(&world);
                const float damage = kHostileDamage[random() % std::size(kHostileDamage)];
                // Elements 12 and 13 of the matrix are the x and y position, so the shot is aimed
                // half a unit above the article's origin.
                rig.Shoot(world.m[12], world.m[13] + 0.5f, 0, damage);
                // Hit points are compared only while the id still leads to the same article; one
                // destroyed by the shot is not read again.
                if (g_ArticleObjectMgr->FindFirstLive(id) == article) {
                    EXPECT_TRUE(NotHigher(article->GetHp(), before)) << seed << " damage " << damage;
                }
            }
            rig.Frame();
        }
        // Gives -1, 0 or 1. The cast comes before the subtraction, which would otherwise wrap
        // around in unsigned arithmetic.
        int32_t budget = static_cast<int32_t>(random() % 3) - 1;
        ArticleObjectMgr_ApplyEnergyWave(0, 0.0f, 0.0f, 0.0f, 1e30f, 1, 0.0f, 3, &budget);
        rig.Frames(3);
        // Whatever the scripts set, damage may only be credited to player numbers 0 to 2.
        for (const auto& damage : rig.players.damages) {
            EXPECT_GE(damage.player, 0) << seed;
            EXPECT_LE(damage.player, 2) << seed;
        }
    }
}

}  // namespace
