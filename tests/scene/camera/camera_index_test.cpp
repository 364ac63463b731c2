/*
 * Checks the camera motion index, a list of 236 records in bank order, from registration to
 * lookup. Registration fills the list and gives each record a global number from a counter that
 * keeps running across registrations, so expected numbers are formed relative to record 0. Lookups
 * go either by position in the list or by the bank and data number of the motion the camera
 * manager plays. The tests that need a playing motion build a rig and load its banks first;
 * without one the lookups answer null, -1 or an empty name.
 */
#include "scene/camera/camera_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "game/data_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "support/scene/cam_ctrl_rig.h"
#include "datakit/camera_motion_writer.h"

namespace {

TEST(CameraIndex, RecordsFollowTheBanksInOrder) {
    CameraIndex_RegisterAll();
    ASSERT_EQ(CameraIndex_GetCount(), 236);
    // The global number of record 0 depends on how many registrations ran earlier in this process,
    // so it is read here and not assumed to be 0.
    const int32_t base = CameraIndex_GetRecord(0)->GlobalIdx;

    // Records per bank, with the running number of each bank's first record.
    struct Bank {
        int32_t bank;
        const char* name;
        // The first value is the sum of the counts above it: Stage1_CB starts at 8 + 4 = 12.
        int32_t count, first;
    };
    const Bank banks[] = {
        {1, "common_camera", 8, 0},   {54, "Stage1", 4, 8},         {55, "Stage1_CB", 10, 12},
        {56, "Stage1_Boss", 24, 22},  {57, "Stage1_ED", 1, 46},     {62, "Stage2", 9, 47},
        {63, "Stage2_CB", 12, 56},    {64, "Stage2_Boss", 41, 68},  {68, "Stage2_Event", 1, 109},
        {71, "Stage2_ED", 3, 110},    {72, "Stage3", 14, 113},      {79, "Stage3_CB", 12, 127},
        {80, "Stage3_Boss", 38, 139}, {81, "Stage3_ED", 2, 177},    {82, "Stage4", 14, 179},
        {90, "Stage4_CB", 9, 193},    {91, "Stage4_Boss", 31, 202}, {92, "Stage4_ED", 3, 233},
    };
    int32_t index = 0;
    for (const Bank& b : banks) {
        // The data number restarts at 0 in each bank while the index runs on, so data 2 of bank 62
        // is record 47 + 2 = 49.
        for (int32_t data = 0; data < b.count; ++data, ++index) {
            const CameraIndexInfo* info = CameraIndex_GetRecord(index);
            ASSERT_NE(info, nullptr) << index;
            EXPECT_EQ(info->GlobalIdx, base + b.first + data) << index;
            EXPECT_EQ(info->BankNo, b.bank) << index;
            EXPECT_EQ(info->DataNo, data) << index;
            EXPECT_STREQ(info->BankName, b.name) << index;
            // A length below the array size proves that the terminating zero lies inside the
            // array.
            EXPECT_LT(std::strlen(info->DataName), sizeof info->DataName) << index;
        }
    }
    EXPECT_EQ(index, 236);
    EXPECT_EQ(CameraIndex_GetRecord(236), nullptr);
    EXPECT_EQ(CameraIndex_GetRecord(-1), nullptr);

    // Spot checks, mostly at bank edges. Records 49 and 109 carry the same name, so a name does
    // not identify a record.
    const std::map<int32_t, std::string> names = {
        {0, "ZEZ2_C_St1_YM_Move_Car_offroad"}, {7, "KVG_C_St4_KD_Move_Earthquake"},
        {46, "ZEZ2_C_St1_QQ_ED_01"},           {49, "ZEZ2_C_St2_YM_a03_Game_01"},
        {108, "ZEZ2_C_St2_ZC_BOS_Start"},      {109, "ZEZ2_C_St2_YM_a03_Game_01"},
        {176, "ZEZ2_C_St3_ZC_BOS_03_Suc"},     {235, "ZEZ2_C_St4_QQ_ED03"},
    };
    for (const auto& [at, name] : names)
        EXPECT_STREQ(CameraIndex_GetRecord(at)->DataName, name.c_str()) << at;
}

TEST(CameraIndex, RunningNumberIsNeverReset) {
    CameraIndex_RegisterAll();
    const int32_t first = CameraIndex_GetRecord(0)->GlobalIdx;
    CameraIndex_RegisterAll();
    EXPECT_EQ(CameraIndex_GetCount(), 236);
    EXPECT_EQ(CameraIndex_GetRecord(0)->GlobalIdx, first + 236);
    // The second registration replaces the list but continues the counter: record 235 gets first +
    // 236 + 235.
    EXPECT_EQ(CameraIndex_GetRecord(235)->GlobalIdx, first + 471);
}

TEST(CameraIndex, WithoutAManagerNothingIsCurrent) {
    CameraIndex_RegisterAll();
    EXPECT_EQ(CameraIndex_FindCurrent(), nullptr);
    EXPECT_EQ(CameraIndex_GetCurrentGlobalIdx(), -1);
    EXPECT_STREQ(CameraIndex_GetCurrentDataName(), "");
}

TEST(CameraIndex, CurrentMotionFindsItsFirstRecord) {
    testsupport::CamCtrlRig rig;
    rig.LoadBank(68, {testsupport::MakeSlidingCameraMotion(10.0f, 0.0f, 1.0f)});
    // Motion 2 of this bank is set below, so it needs three motions.
    rig.LoadBank(62, {testsupport::MakeSlidingCameraMotion(10.0f, 0.0f, 1.0f),
                      testsupport::MakeSlidingCameraMotion(10.0f, 0.0f, 1.0f),
                      testsupport::MakeSlidingCameraMotion(10.0f, 0.0f, 1.0f)});
    RegisterCameraMotions();
    const int32_t base = CameraIndex_GetRecord(0)->GlobalIdx;

    EXPECT_EQ(CameraIndex_GetCurrentGlobalIdx(), -1);  // bank 0, motion 0 before any motion
    ASSERT_EQ(CamCtrlMgr_SetMotion(68, 0, 0, 0.0f, nullptr), 1);
    // Record 49 has the same name and comes earlier, so this result shows that the match is made
    // on bank and data number.
    EXPECT_EQ(CameraIndex_GetCurrentGlobalIdx(), base + 109);
    EXPECT_STREQ(CameraIndex_GetCurrentDataName(), "ZEZ2_C_St2_YM_a03_Game_01");
    ASSERT_EQ(CamCtrlMgr_SetMotion(62, 2, 0, 0.0f, nullptr), 1);
    EXPECT_EQ(CameraIndex_GetCurrentGlobalIdx(), base + 49);
    EXPECT_EQ(CameraIndex_FindCurrent(), CameraIndex_GetRecord(49));

    // Set as an object: bank and data number 0, 0 match no record.
    ASSERT_EQ(CamCtrlMgr_SetMotionInstance(static_cast<KaCameraMotion*>(DataMgr_GetCameraMotion(62, 1))), 1);
    EXPECT_EQ(CameraIndex_FindCurrent(), nullptr);
    EXPECT_EQ(CameraIndex_GetCurrentGlobalIdx(), -1);
    EXPECT_STREQ(CameraIndex_GetCurrentDataName(), "");
}

}  // namespace
