// Grades through the game manager: the stage result grades a chapter by the stage the select
// screen chose for it, and the final result shows that grade and that stage's name on the
// chapter's row.
#include <gtest/gtest.h>

#include <string>

#include "game/game_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/stage_result.h"
#include "support/game/game_mgr_rig.h"
#include "support/ui/slot_recorder.h"
#include "ui/screens/ui_final_result.h"
#include "ui/ui_grade_sprites.h"

namespace {

constexpr uint32_t kChapterOneGradeSprite = 788431;
constexpr uint32_t kChapterOneNameSprite = 788465;
constexpr uint32_t kFirstStageNameImage = 1838292;

TEST(GameMgrFinalGrades, TheFirstChaptersGradeAndNameFollowTheChosenStage) {
    // One player scoring 245,000 in the first chapter: a different grade on every stage's scale.
    struct Case {
        int32_t cleared[3];
        int32_t stage;  // the automatic choice: the first uncleared stage
        int32_t grade;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, 1},
        {{1, 0, 0}, 1, 4},
        {{1, 1, 0}, 2, 3},
        {{1, 1, 1}, 3, 2},  // only the last stage left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        testsupport::GameMgrRig rig(testsupport::SelectClearGlobals(c.cleared[0], c.cleared[1], c.cleared[2], 1));
        rig.stats.playing[0] = true;
        rig.stats.playing[1] = false;
        rig.stats.chapterScore[0][0] = 245000;
        CGameMgr* game = rig.Start();
        game->Main();
        ASSERT_EQ(game->GetState(), GM_STATE_SELECT);
        ASSERT_TRUE(rig.RunUntilState(GM_STATE_LOADING_START, 1000));
        ASSERT_EQ(GmMgr_GetChapterNo(), 0);
        ASSERT_EQ(GmMgr_GetStageNo(), c.stage);

        testsupport::SlotRecorder slots;
        StageResult* result = StageResult_Create(game);
        result->Start();
        EXPECT_EQ(result->GetGrade(0), c.grade);
        result->RemoveScreen();

        UIFinalResult final(0);
        EXPECT_EQ(slots.SpriteImage(kChapterOneGradeSprite), ui::kGradeLetterImages[c.grade]);
        EXPECT_EQ(slots.SpriteImage(kChapterOneNameSprite), kFirstStageNameImage + static_cast<uint32_t>(c.stage));
    }
}

}  // namespace
