#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cabinet/sysdata/rank_data.h"
#include "support/cabinet/cabinet_folder.h"
#include "support/framework/print_capture.h"

using testsupport::CabinetFolder;
using testsupport::PrintCapture;

namespace {

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool SameBlock(const RankData& a, const RankData& b) {
    return memcmp(&a, &b, sizeof(RankData)) == 0;
}

}  // namespace

TEST(RankData, MissingFileGivesTheDefaultsWithNamesMovedPastTheGap) {
    CabinetFolder folder;
    PrintCapture capture;
    RankData block{};
    EXPECT_FALSE(LoadRankData(&block, RankData_GetDefaults()));
    EXPECT_TRUE(capture.Pieces().empty()) << "a first run prints nothing";

    const RankEntry& first = block.m_RankData[0];
    EXPECT_EQ(first.score, 1000000);
    EXPECT_EQ(first.grade, 0);
    EXPECT_EQ(first.achievements, 75);
    EXPECT_EQ(block.m_RankData[9].score, 550000);
    EXPECT_EQ(block.m_RankData[9].achievements, 30);
    EXPECT_EQ(block.m_RankDataBoth[9].score, 275000);
    EXPECT_EQ(block.m_RankDataBoth[8].grade_2P, 3);
    EXPECT_EQ(block.m_Crc, 0u);

    for (int i = 0; i < kRankEntryCount; ++i) {
        const int32_t* original = RankData_GetDefaults().m_RankData[i].name;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(block.m_RankData[i].name[k], original[k] > 7 ? original[k] + 1 : original[k]);
            EXPECT_NE(block.m_RankData[i].name[k], 8) << "code 8 is the empty cell";
        }
        EXPECT_EQ(block.m_RankData[i].name[3], 0);
    }
}

TEST(RankData, SaveLoadRoundTripCarriesCrcAndUniqueId) {
    CabinetFolder folder;
    RankData block = RankData_GetDefaults();
    block.m_Crc = 4294967295u;
    block.m_UniqueId = 123456789u;
    block.m_RankData[3] = {777, {40, 39, 38, 41}, 5, 12};
    block.m_RankDataBoth[9].name_2P[3] = -1;
    ASSERT_TRUE(SaveRankData(block));
    EXPECT_TRUE(std::filesystem::exists(folder.RankFile()));

    RankData loaded{};
    ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_TRUE(SameBlock(loaded, block));

    std::ifstream text(folder.RankFile());
    std::string content((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("\"m_Crc\" : 4294967295"), std::string::npos);
    EXPECT_NE(content.find("\"m_RankDataBoth\""), std::string::npos);
}

TEST(RankData, SaveReplacesTheFileAndLeavesNoTemporary) {
    CabinetFolder folder;
    WriteFile(folder.RankFile(), std::string(5000, ' ') + "{}");
    RankData block = RankData_GetDefaults();
    ASSERT_TRUE(SaveRankData(block));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root() + "/GameData"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"RankData.json", "RankData.json.bak"}))
        << "the replaced ranking is the backup; no temporary is left";
    std::ifstream backup(folder.RankFile() + ".bak", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), std::string(5000, ' ') + "{}");
    RankData loaded{};
    ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_TRUE(SameBlock(loaded, block));
}

TEST(RankData, WriteFailureKeepsTheTables) {
    CabinetFolder folder;
    folder.RemoveGameDataFolder();
    RankData block = RankData_GetDefaults();
    EXPECT_FALSE(SaveRankData(block));
    EXPECT_TRUE(SameBlock(block, RankData_GetDefaults()));
}

TEST(RankData, FileWithOnlyTheSingleTable) {
    CabinetFolder folder;
    WriteFile(folder.RankFile(),
              R"({"m_Crc": 5, "m_RankData": [{"score": 42, "grade": 1, "achievements": 3, "name": [1, 2, 3, 0]}]})");
    RankData block = RankData_GetDefaults();
    ASSERT_TRUE(LoadRankData(&block, RankData_GetDefaults()));
    EXPECT_EQ(block.m_Crc, 5u);
    EXPECT_EQ(block.m_UniqueId, 0u);
    EXPECT_EQ(block.m_RankData[0].score, 42);
    EXPECT_EQ(block.m_RankData[0].name[2], 3);
    EXPECT_EQ(block.m_RankData[1].score, 0) << "entries missing from the file read as 0";
    RankEntryBoth zero{};
    for (const RankEntryBoth& b : block.m_RankDataBoth) EXPECT_EQ(memcmp(&b, &zero, sizeof(zero)), 0);
}

TEST(RankData, WrongTypedMembersReadAsZeroWithOneMessage) {
    CabinetFolder folder;
    WriteFile(folder.RankFile(),
              R"({"m_Crc": "x", "m_UniqueId": 9, "m_RankData": [{"score": "lots", "grade": 2, "name": [1, "b", 3, 0]},
                  17], "m_RankDataBoth": {"not": "an array"}})");
    PrintCapture capture;
    RankData block{};
    ASSERT_TRUE(LoadRankData(&block, RankData_GetDefaults()));
    EXPECT_EQ(block.m_Crc, 0u);
    EXPECT_EQ(block.m_UniqueId, 9u);
    EXPECT_EQ(block.m_RankData[0].score, 0);
    EXPECT_EQ(block.m_RankData[0].grade, 2);
    EXPECT_EQ(block.m_RankData[0].name[0], 1);
    EXPECT_EQ(block.m_RankData[0].name[1], 0);
    EXPECT_EQ(block.m_RankData[0].name[2], 3);
    ASSERT_EQ(capture.Pieces().size(), 3u);
    EXPECT_NE(capture.Pieces()[1].find("5 members of the wrong type"), std::string::npos);
}

TEST(RankData, TextThatIsNotJsonKeepsTheDefaultsWithAMessage) {
    for (const char* text : {"{\"m_Crc\": ", "[1, 2, 3]", "garbage"}) {
        CabinetFolder folder;
        WriteFile(folder.RankFile(), text);
        PrintCapture capture;
        RankData block{};
        EXPECT_FALSE(LoadRankData(&block, RankData_GetDefaults())) << text;
        EXPECT_EQ(block.m_RankData[0].score, 1000000) << text;
        EXPECT_NE(capture.Text().find("is not a ranking file"), std::string::npos) << text;
    }
}

TEST(RankData, DeeplyNestedFilesGiveTheDefaultsWithOneWarning) {
    // The reader gives up on such nesting by throwing; both shapes in one process.
    const std::string arrays = std::string(5000, '[') + std::string(5000, ']');
    std::string objects;
    for (int i = 0; i < 5000; ++i) objects += "{\"a\":";
    objects += "0" + std::string(5000, '}');
    const std::string inMember = "{\"m_RankData\": " + arrays + "}";
    for (const std::string& text : {arrays, objects, inMember}) {
        CabinetFolder folder;
        WriteFile(folder.RankFile(), text);
        PrintCapture capture;
        RankData block{};
        EXPECT_FALSE(LoadRankData(&block, RankData_GetDefaults())) << text.substr(0, 20);
        EXPECT_EQ(block.m_RankData[0].score, 1000000);
        EXPECT_EQ(block.m_RankDataBoth[9].score, 275000);
        const std::string printed = capture.Text();
        const size_t warning = printed.find("[RankData]");
        ASSERT_NE(warning, std::string::npos) << printed;
        EXPECT_EQ(printed.find("[RankData]", warning + 1), std::string::npos) << "one warning: " << printed;
        EXPECT_NE(printed.find("is not a ranking file"), std::string::npos) << printed;
    }
}

TEST(RankData, OutOfRangeGradesAndNameCodesReadAsZero) {
    CabinetFolder folder;
    WriteFile(folder.RankFile(),
              R"({"m_RankData": [{"score": 9, "grade": 6, "achievements": 1, "name": [42, -1, 41, -2]},
                                 {"score": 8, "grade": -1, "name": [0, 40, 8, 1]},
                                 {"score": 7, "grade": 5, "name": [2147483647, 3, 3, 3]}],
                  "m_RankDataBoth": [{"score": 5, "grade_1P": 5, "grade_2P": 99, "name_1P": [-100, 1, 2, 3],
                                      "name_2P": [4, 5, 6, 4000000000]}]})");
    PrintCapture capture;
    RankData block{};
    ASSERT_TRUE(LoadRankData(&block, RankData_GetDefaults()));
    const RankEntry& a = block.m_RankData[0];
    EXPECT_EQ(a.grade, 0);
    EXPECT_EQ(a.achievements, 1);
    EXPECT_EQ(std::vector<int32_t>(a.name, a.name + 4), (std::vector<int32_t>{0, -1, 41, 0}));
    EXPECT_EQ(block.m_RankData[1].grade, 0);
    EXPECT_EQ(std::vector<int32_t>(block.m_RankData[1].name, block.m_RankData[1].name + 4),
              (std::vector<int32_t>{0, 40, 8, 1}));
    EXPECT_EQ(block.m_RankData[2].grade, 5);
    EXPECT_EQ(block.m_RankData[2].name[0], 0);
    const RankEntryBoth& b = block.m_RankDataBoth[0];
    EXPECT_EQ(b.grade_1P, 5);
    EXPECT_EQ(b.grade_2P, 0);
    EXPECT_EQ(b.name_1P[0], 0);
    EXPECT_EQ(b.name_2P[3], 0);
    EXPECT_EQ(b.score, 5);
    ASSERT_EQ(capture.Pieces().size(), 3u) << capture.Text();
    EXPECT_NE(capture.Pieces()[1].find("8 members of the wrong type or out of range"), std::string::npos)
        << capture.Text();
}

TEST(RankData, SaveKeepsTheModeAndLeavesNoTemporary) {
    CabinetFolder folder;
    const std::string gameData = folder.Root() + "/GameData";
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    };
    auto onlyTheRankFileAndBackup = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(gameData))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names == std::vector<std::string>{"RankData.json", "RankData.json.bak"};
    };
    RankData block = RankData_GetDefaults();
    const mode_t savedMask = umask(022);
    ASSERT_TRUE(SaveRankData(block));
    EXPECT_EQ(modeOf(folder.RankFile()), 0644u) << "a new file gets the usual mode";
    for (mode_t mode : {0644, 0640, 0666, 0600}) {
        ASSERT_EQ(chmod(folder.RankFile().c_str(), mode), 0);
        block.m_RankData[0].score += 1;
        ASSERT_TRUE(SaveRankData(block));
        EXPECT_EQ(modeOf(folder.RankFile()), mode);
        EXPECT_TRUE(onlyTheRankFileAndBackup());
    }
    umask(savedMask);
    RankData loaded{};
    ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_TRUE(SameBlock(loaded, block));
}

TEST(RankData, LoadRemovesTemporariesOfAnInterruptedSave) {
    CabinetFolder folder;
    const std::string gameData = folder.Root() + "/GameData";
    RankData block = RankData_GetDefaults();
    ASSERT_TRUE(SaveRankData(block));
    WriteFile(gameData + "/RankData.json.saving-Ab3xYz", "{\"m_Crc\": ");
    WriteFile(gameData + "/RankData.json.saving-Q", "kept: not a temporary's name");
    WriteFile(gameData + "/RankData.json.backup", "kept");
    WriteFile(gameData + "/Other.json.saving-Ab3xYz", "kept");
    RankData loaded{};
    ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_TRUE(SameBlock(loaded, block));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(gameData))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Other.json.saving-Ab3xYz", "RankData.json", "RankData.json.backup",
                                               "RankData.json.saving-Q"}));
}

// A damaged ranking is read from the backup the last save kept, with one warning; the next save
// writes the backup's entries and leaves the backup as it was.
TEST(RankData, DamagedFileIsReadFromItsBackupAndTheNextSaveKeepsItsEntries) {
    CabinetFolder folder;
    RankData good = RankData_GetDefaults();
    good.m_RankData[0].score = 1234567;
    good.m_RankDataBoth[3].name_1P[1] = 40;
    ASSERT_TRUE(SaveRankData(good));
    RankData newer = good;
    newer.m_RankData[1].score = 999999;
    ASSERT_TRUE(SaveRankData(newer)) << "the good file becomes the backup";
    auto readAll = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string backupText = readAll(folder.RankFile() + ".bak");

    for (const char* damage : {"{\"m_Crc\": ", "", "garbage"}) {
        SCOPED_TRACE(damage);
        WriteFile(folder.RankFile(), damage);
        PrintCapture capture;
        RankData loaded{};
        ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
        EXPECT_TRUE(SameBlock(loaded, good)) << "the backup holds the save before the last";
        const std::string printed = capture.Text();
        const size_t warning = printed.find("[RankData]");
        ASSERT_NE(warning, std::string::npos);
        EXPECT_EQ(printed.find("[RankData]", warning + 1), std::string::npos) << "one warning: " << printed;
        EXPECT_NE(printed.find("its backup"), std::string::npos) << printed;

        loaded.m_RankData[9].score = 600001;
        ASSERT_TRUE(SaveRankData(loaded));
        EXPECT_EQ(readAll(folder.RankFile() + ".bak"), backupText) << "a damaged file never replaces the backup";
        RankData reread{};
        ASSERT_TRUE(LoadRankData(&reread, RankData_GetDefaults()));
        EXPECT_TRUE(SameBlock(reread, loaded));
        ASSERT_TRUE(SaveRankData(good)) << "back to the starting pair for the next case";
        WriteFile(folder.RankFile() + ".bak", backupText);
    }

    // Both damaged: the defaults, with the usual warning.
    WriteFile(folder.RankFile(), "garbage");
    WriteFile(folder.RankFile() + ".bak", "[1]");
    PrintCapture capture;
    RankData loaded{};
    EXPECT_FALSE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_EQ(loaded.m_RankData[0].score, 1000000);
    EXPECT_NE(capture.Text().find("the default ranking is used"), std::string::npos);
}

TEST(RankName, AlphabetBothWays) {
    struct Case {
        int32_t code;
        char c;
    } cases[] = {{0, 'A'}, {7, 'H'}, {8, '\0'}, {9, 'I'},  {26, 'Z'}, {27, '1'}, {35, '9'}, {36, '0'},
                 {37, '!'}, {38, '?'}, {39, '/'}, {40, '.'}, {41, ' '}, {-1, ' '}, {42, '\0'}, {-2, '\0'}};
    for (const Case& c : cases) EXPECT_EQ(RankName_CodeToChar(c.code), c.c) << c.code;
    for (const Case& c : cases) {
        if (c.c != '\0' && c.code != -1) {
            EXPECT_EQ(RankName_CharToCode(c.c), c.code) << c.c;
        }
    }
    EXPECT_EQ(RankName_CharToCode('a'), 41);
    EXPECT_EQ(RankName_CharToCode(' '), 41);
}
