// Stage scripts set the flying rocks' tuning keys and request parameters: seeded hostile values
// (zero, negative, huge, not a number, text, nil) must neither crash nor hang, must not leave an
// incoming meteor's course without a number, and must not multiply fragments without bound.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "objects/articles/article_fragment_ids.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "support/objects/article_rig.h"

namespace {

// The strings are pasted into the script as they stand. 1e30 fits a float but its square does not,
// and the square of 1e-30 becomes zero, so the list also reaches overflow and underflow inside
// length calculations. "3" is the one ordinary value.
const char* const kRockHostileValues[] = {"0",   "-1",     "1e30", "-1e30", "0/0",
                                          "1/0", "'text'", "nil",  "3",     "1e-30"};
// The order matters for repeating a failure: keys draw their values in turn from one generator, so
// inserting or moving a key changes what each later draw of the same seed gives.
const char* const kRockTuningKeys[] = {
    "METEO_TIME_GAME_SPEED",
    "ARTICLE_METEO_MIN_VEC_RATE",
    "ARTICLE_METEO_DECREASE_TIME_RATE",
    "METEO_DEVIDE_FAST_TIME_RATE",
    "METEO_COLLISION_RADIUS",
    "ARTICLE_METEOROLITE_MAX_LIFE",
    "ARTICLE_METEO_FRAG_NUM_MIN",
    "ARTICLE_METEO_FRAG_NUM_MAX",
    "ARTICLE_METEO_FRAG_DEFAULT_SCL",
    "METEO_BLAST_NUM_DELTA",
    "ARTICLE_METEO_HIT_RESULT_VEC",
    "ARTICLE_METEO_ROTVEC_FACTOR",
    "METEORITE_MAX_ANGLE",
    "METEORITE_MIN_ANGLE",
    "ARTICLE_METEO_CRASH_E08_FADE_FRAME",
    "DEBRIS_DEFAULT_MASS",
    "DEBRIS_SHOT_PULSE",
    "ARTICLE_DEBRIS_HP",
    "STAGE4_CAMERA_COLLISION_RADIUS",
    "CRATE_ELEC_EFFECT_SCL",
    "ARTICLE_CRATE_STOP_ATTACKMARK_DIST",
};
// The most articles one burst can add: a meteor's 600 sons at most.
constexpr size_t kRockArticleBound = 2000;

// Every seed builds a fresh rig, sets hostile tuning, creates incoming rocks, a giant, a crate and
// debris with hostile parameters, and then runs 40 frames. The mt19937 sequence is fixed by the
// C++ standard and reduced with a plain modulo, so a seed printed by a failure reproduces the same
// values.
TEST(FlyingRockMutation, HostileValuesNeitherCrashNorLoseTheCourse) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        std::mt19937 random(seed);
        testsupport::ArticleRig rig;
        // The son ids are kept outside the rig, so a new rig alone would not start them again.
        ArticleFragments_ResetForTest();
        rig.SetDelta(1.0f);
        std::string tuning;
        for (const char* key : kRockTuningKeys)
            tuning +=
                std::string(key) + " = " + kRockHostileValues[random() % std::size(kRockHostileValues)] + " ";
        rig.Script(tuning.c_str());
        // The first parameter stays a clean number so that an init request reaches the intended
        // kind. The other eleven are drawn anew on every call, so two requests rarely see the same
        // set.
        auto params = [&](int32_t kind) {
            std::string text = "EX_PARAM1 = " + std::to_string(kind) + " ";
            for (int32_t i = 2; i <= 12; ++i)
                text += "EX_PARAM" + std::to_string(i) + " = " +
                        kRockHostileValues[random() % std::size(kRockHostileValues)] + " ";
            rig.Script(text.c_str());
        };
        int32_t id = 1;
        for (const int32_t kind : {1, 2, 3, 4, 5, 7, 9}) {
            ArticleObjectMgr_Create(id, objects::ARTICLE_TYPE_METEOROLITE);
            // Start and end must be in place before the init request, which plans the course from
            // them. They are ordinary values, so a course without a number can come only from the
            // tuning or the parameters.
            ArticleObjectMgr_SetStartPos(id, 0, 0, -30);
            ArticleObjectMgr_SetEndPos(id, 0, 0, -10);
            params(kind);
            ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_INIT_PARAM);
            for (const int32_t proc :
                 {objects::ARTICLE_PROC_INIT_ATTACK_MARK_PARAM, objects::ARTICLE_PROC_INIT_ROTATE_AXIAS,
                  objects::ARTICLE_PROC_SET_TARGET_SCALE, objects::ARTICLE_PROC_SET_HALF_MOVE_PARAM}) {
                // Parameters are global to the script. Without this call each request would read
                // the values left by the one before.
                params(kind);
                ArticleObjectMgr_CallProc(id, proc);
            }
            ++id;
        }
        ArticleObjectMgr_CreateDivideMeteo(id, 0);
        ArticleObjectMgr_SetStartPos(id, 0, 0, -30);
        params(9);
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_INIT_PARAM);
        // Seven mark requests are more than the five entries a giant's schedule holds, so the full
        // schedule is tried with hostile values too.
        for (int32_t i = 0; i < 7; ++i) {
            params(9);
            ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_INIT_ATTACK_MARK_PARAM);
        }
        ++id;
        ArticleObjectMgr_Create(id, objects::ARTICLE_TYPE_CRATE);
        params(0);
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_INIT_PARAM);
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_START_ATTACK);
        ++id;
        ArticleObjectMgr_CreateDebris(id, -1, -1);
        params(1);
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_INIT_PARAM);
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_SET_STATE);
        // Created after the tuning script has run, with the hostile radius already set. It is
        // removed at the end of the round, so the next seed begins without one.
        CameraCollision_Create();
        for (int32_t frame = 0; frame < 40; ++frame) {
            rig.Frame();
            // Checked on every frame and before the list is walked, so runaway splitting ends the
            // test early instead of filling memory for the rest of the 40 frames.
            ASSERT_LT(g_ArticleObjectMgr->GetArticles().size(), kRockArticleBound) << seed;
            for (const ArticleObject* article : g_ArticleObjectMgr->GetArticles()) {
                const auto* meteor = dynamic_cast<const ArticleMeteorolite*>(article);
                if (meteor == nullptr || meteor->IsDestroyed()) continue;
                // Only the two incoming kinds are held to finite positions. Other kinds, and
                // meteors already destroyed, are passed over and serve just the crash and growth
                // checks.
                const int32_t kind = meteor->GetKind();
                if (kind != ArticleMeteorolite::kIncoming && kind != ArticleMeteorolite::kGiantIncoming)
                    continue;
                const D3DXVECTOR3& at = meteor->GetViewPosition();
                EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))
                    << "seed " << seed << " id " << meteor->GetScriptId();
            }
        }
        // id still names the debris, the last article created, so the loop includes it.
        for (int32_t i = 1; i <= id; ++i) ArticleObjectMgr_RemoveArticle(i);
        CameraCollision_Remove();
    }
}

}  // namespace
