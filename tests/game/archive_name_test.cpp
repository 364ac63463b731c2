/*
 * Checks that archive entries are found by row and name, that the rows and bank names agree with
 * their counts, and that the archive manager starts and ends cleanly while opening an entry
 * answers null. The first two tests do their lookups without AfsMgr_Init. The third begins by
 * expecting no ready manager, so a test that creates one has to end it again.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/archive_name.h"
#include "game/bank_names.h"

TEST(ArchiveNames, FindEntryInTheDataArchive) {
    struct Case {
        int32_t row;
        const char* name;
        int32_t index;
    };
    // Letter case counts: "Stage2_Boss" is entry 64 but "stage2_boss" gives -1. Rows outside 0 to
    // 3 also give -1.
    const Case cases[] = {
        {AFS_ROW_DATA, "Stage2_Boss", 64}, {AFS_ROW_DATA, "common", 0},     {AFS_ROW_DATA, "Parachute", 149},
        {AFS_ROW_DATA, "se_system", 114},  {AFS_ROW_DATA, "stage2_boss", -1}, {AFS_ROW_DATA, "nothing", -1},
        {AFS_ROW_DATA, "", -1},            {AFS_ROW_BGM, "common", -1},      {AFS_ROW_VOICE, "Stage2_Boss", -1},
        {4, "common", -1},                 {-1, "common", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(AfsMgr_FindEntry(c.row, c.name), c.index) << c.row << " " << c.name;
    EXPECT_EQ(AfsMgr_FindEntry(AFS_ROW_DATA, nullptr), -1);
}

TEST(ArchiveNames, TableRows) {
    const char* files[] = {"bgm.afs", "voice.afs", "effect.afs", "data.afs"};
    for (int32_t row = 0; row < 4; ++row) EXPECT_STREQ(AfsMgr_GetArchiveRow(row)->fileName, files[row]);
    EXPECT_EQ(AfsMgr_GetEntryCount(AFS_ROW_DATA), 150);
    EXPECT_EQ(AfsMgr_GetEntryCount(AFS_ROW_EFFECT), 0);
    EXPECT_EQ(AfsMgr_GetArchiveRow(4), nullptr);
    // Every bank's name finds its own number: no name is repeated.
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) EXPECT_EQ(Bank_FindByName(Bank_GetName(bank)), bank);
    // The 150 entries are numbered 0 to 149, so 150 is the first number without a name.
    EXPECT_EQ(Bank_GetName(150), nullptr);
}

TEST(ArchiveNames, ManagerLifecycleAndOpenAnswersNull) {
    EXPECT_FALSE(AfsMgr_IsReady());
    EXPECT_EQ(AfsMgr_OpenEntry(AFS_ROW_DATA, 0), nullptr);
    AfsMgr_Init();
    ASSERT_TRUE(AfsMgr_Exists());
    EXPECT_TRUE(AfsMgr_IsReady());
    AfsMgr_Init();
    for (int32_t row = 0; row < 4; ++row) {
        EXPECT_EQ(AfsMgr_OpenEntry(row, 0), nullptr) << row;
        EXPECT_EQ(AfsMgr_OpenEntry(row, -1), nullptr) << row;
    }
    EXPECT_EQ(AfsMgr_OpenEntryByName(AFS_ROW_DATA, "common"), nullptr);
    AfsMgr_Service();
    AfsMgr_Term();
    EXPECT_FALSE(AfsMgr_Exists());
    AfsMgr_Term();
}
