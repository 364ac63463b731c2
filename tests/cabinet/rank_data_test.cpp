/*
 * Checks how the ranking tables are loaded from and saved to RankData.json, and how the codes of a
 * ranking name map to characters. LoadRankData and SaveRankData take no path, so each ranking test
 * first makes a CabinetFolder and then writes, damages or lists the files in its GameData folder
 * directly. A load fills a block from the file, from the backup beside it or from the defaults
 * passed in, and its result and printed text tell which. Tests that expect a backup need two
 * saves, because the first has no earlier file to keep.
 */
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

// Replaces the whole content of the file. The stream is a temporary that closes at the end of the
// statement, so the text is on disk before the next call reads it. Binary mode keeps the bytes as
// given.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, sorted.
std::vector<std::string> SortedNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory iterator returns its entries in no fixed order, so the names are sorted before
    // being compared with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// Compares every byte of the two blocks, so a difference in any entry, name cell, m_Crc or
// m_UniqueId counts, without a list of fields to keep up to date.
bool SameBlock(const RankData& a, const RankData& b) {
    return memcmp(&a, &b, sizeof(RankData)) == 0;
}

// Returns the exact bytes, or an empty string when the file can't be opened.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Flips bits of the byte `offset` into the first occurrence of `key` in the file.
void FlipBitOfKey(const std::string& file, const char* key, size_t offset, uint8_t bits) {
    std::string text = ReadAll(file);
    const size_t at = text.find(key);
    // ASSERT_NE leaves only this helper, not the test that called it, and needs a function
    // returning void.
    ASSERT_NE(at, std::string::npos) << key;
    text[at + offset] = static_cast<char>(text[at + offset] ^ bits);
    WriteFile(file, text);
}

}  // namespace

TEST(RankData, MissingFileGivesTheDefaultsWithNamesMovedPastTheGap) {
    CabinetFolder folder;
    PrintCapture capture;
    RankData block{};
    // False means the block was filled from the defaults, not from a file. The block starts
    // zeroed, so the scores below must come from this call.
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
            // Codes up to 7 stay and higher ones move up by one: 7 stays 7, while 8 becomes 9.
            // That leaves code 8 unused by the default names.
            EXPECT_EQ(block.m_RankData[i].name[k], original[k] > 7 ? original[k] + 1 : original[k]);
            EXPECT_NE(block.m_RankData[i].name[k], 8) << "code 8 is the empty cell";
        }
        EXPECT_EQ(block.m_RankData[i].name[3], 0);
    }
}

TEST(RankData, SaveLoadRoundTripCarriesCrcAndUniqueId) {
    CabinetFolder folder;
    RankData block = RankData_GetDefaults();
    // The largest 32-bit unsigned value, which would come back changed if the number passed
    // through a signed 32-bit type on the way.
    block.m_Crc = 4294967295u;
    block.m_UniqueId = 123456789u;
    // Codes 38 to 41 and the -1 below are within the accepted range. A code outside it would be
    // read back as 0, and the comparison of whole blocks would fail.
    block.m_RankData[3] = {777, {40, 39, 38, 41}, 5, 12};
    block.m_RankDataBoth[9].name_2P[3] = -1;
    ASSERT_TRUE(SaveRankData(block));
    EXPECT_TRUE(std::filesystem::exists(folder.RankFile()));

    RankData loaded{};
    ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_TRUE(SameBlock(loaded, block));

    std::ifstream text(folder.RankFile());
    std::string content((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    // This search depends on the writer's spacing, one space on each side of the colon, as well as
    // on the value being written unsigned.
    EXPECT_NE(content.find("\"m_Crc\" : 4294967295"), std::string::npos);
    EXPECT_NE(content.find("\"m_RankDataBoth\""), std::string::npos);
}

TEST(RankData, SaveReplacesTheFileAndLeavesNoTemporary) {
    CabinetFolder folder;
    RankData block = RankData_GetDefaults();
    ASSERT_TRUE(SaveRankData(block));
    const std::string padded = [&] {
        std::ifstream file(folder.RankFile(), std::ios::binary);
        // Leading spaces keep the text valid JSON but make it 5000 bytes longer than what a save
        // writes. A save that overwrote the file in place without shortening it would leave old
        // bytes behind the new text.
        return std::string(5000, ' ') + std::string(std::istreambuf_iterator<char>(file), {});
    }();
    WriteFile(folder.RankFile(), padded);
    // Makes sure that the backup found below comes from the next save. Removing a file that
    // doesn't exist is not an error here.
    std::filesystem::remove(folder.RankFile() + ".bak");
    ASSERT_TRUE(SaveRankData(block));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root() + "/GameData"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"RankData.json", "RankData.json.bak"}))
        << "the replaced ranking is the backup; no temporary is left";
    std::ifstream backup(folder.RankFile() + ".bak", std::ios::binary);
    // The backup must equal the padded text byte for byte, which shows that the replaced file
    // itself was kept and not a fresh print of the block.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), padded);
    RankData loaded{};
    ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_TRUE(SameBlock(loaded, block));
}

TEST(RankData, WriteFailureKeepsTheTables) {
    CabinetFolder folder;
    // With the folder gone there is nowhere to write, so the save has to report failure and leave
    // the caller's block as it was.
    folder.RemoveGameDataFolder();
    RankData block = RankData_GetDefaults();
    EXPECT_FALSE(SaveRankData(block));
    EXPECT_TRUE(SameBlock(block, RankData_GetDefaults()));
}

TEST(RankData, FileWithOnlyTheSingleTable) {
    CabinetFolder folder;
    WriteFile(folder.RankFile(),
              R"({"m_Crc": 5, "m_RankData": [{"score": 42, "grade": 1, "achievements": 3, "name": [1, 2, 3, 0]}]})");
    // Starts from the defaults, not from zeros, so that the zeros expected below prove the load
    // cleared what the file doesn't give.
    RankData block = RankData_GetDefaults();
    ASSERT_TRUE(LoadRankData(&block, RankData_GetDefaults()));
    EXPECT_EQ(block.m_Crc, 5u);
    EXPECT_EQ(block.m_UniqueId, 0u);
    EXPECT_EQ(block.m_RankData[0].score, 42);
    EXPECT_EQ(block.m_RankData[0].name[2], 3);
    EXPECT_EQ(block.m_RankData[1].score, 0) << "entries missing from the file read as 0";
    // A file without m_RankDataBoth still loads when there is no backup to turn to, and that table
    // comes out as all zero bytes.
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
    // The five are the text in m_Crc, the text in score, the "b" in name, the 17 standing where an
    // entry belongs, and the object in place of the m_RankDataBoth array. The absent achievements
    // is not counted. A wrong member costs only itself: the grade and the other name codes beside
    // it are kept.
    EXPECT_NE(capture.Pieces()[1].find("5 members of the wrong type"), std::string::npos);
}

TEST(RankData, TextThatIsNotJsonKeepsTheDefaultsWithAMessage) {
    // One object cut short, one valid JSON text whose top level is an array, and one text that is
    // no JSON at all. The three are refused alike, each in a fresh folder so that no earlier file
    // plays a part.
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
    // Here the top level is an object with a known key, so the nesting lies inside a member the
    // loader uses.
    const std::string inMember = "{\"m_RankData\": " + arrays + "}";
    for (const std::string& text : {arrays, objects, inMember}) {
        CabinetFolder folder;
        WriteFile(folder.RankFile(), text);
        PrintCapture capture;
        RankData block{};
        // Only the first 20 characters go into a failure message, since the whole text runs to
        // thousands.
        EXPECT_FALSE(LoadRankData(&block, RankData_GetDefaults())) << text.substr(0, 20);
        EXPECT_EQ(block.m_RankData[0].score, 1000000);
        EXPECT_EQ(block.m_RankDataBoth[9].score, 275000);
        const std::string printed = capture.Text();
        const size_t warning = printed.find("[RankData]");
        ASSERT_NE(warning, std::string::npos) << printed;
        // Searching again from just past the first tag finds a second warning if there is one.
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
    // Name codes from -1 to 41 are kept and others become 0, so {42, -1, 41, -2} reads as {0, -1,
    // 41, 0}. Code 8, the empty cell, is accepted too, as the second entry shows.
    EXPECT_EQ(std::vector<int32_t>(a.name, a.name + 4), (std::vector<int32_t>{0, -1, 41, 0}));
    EXPECT_EQ(block.m_RankData[1].grade, 0);
    EXPECT_EQ(std::vector<int32_t>(block.m_RankData[1].name, block.m_RankData[1].name + 4),
              (std::vector<int32_t>{0, 40, 8, 1}));
    // Grade 5 is the highest kept; 6, 99 and -1 read as 0.
    EXPECT_EQ(block.m_RankData[2].grade, 5);
    EXPECT_EQ(block.m_RankData[2].name[0], 0);
    const RankEntryBoth& b = block.m_RankDataBoth[0];
    EXPECT_EQ(b.grade_1P, 5);
    EXPECT_EQ(b.grade_2P, 0);
    EXPECT_EQ(b.name_1P[0], 0);
    EXPECT_EQ(b.name_2P[3], 0);
    EXPECT_EQ(b.score, 5);
    ASSERT_EQ(capture.Pieces().size(), 3u) << capture.Text();
    // The eight are grades 6, -1 and 99 and name codes 42, -2, 2147483647, -100 and 4000000000.
    // The last doesn't fit a signed 32-bit integer, so it has to be refused before it is narrowed.
    EXPECT_NE(capture.Pieces()[1].find("8 members of the wrong type or out of range"), std::string::npos)
        << capture.Text();
}

TEST(RankData, SaveKeepsTheModeAndLeavesNoTemporary) {
    CabinetFolder folder;
    const std::string gameData = folder.Root() + "/GameData";
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        // Keeps the permission and set-id bits and drops the file type that st_mode also carries.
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
    // The mask belongs to the whole process, so the old one is kept to be put back. Fixing it at
    // 022 makes the mode of a new file predictable: 0666 without 022 is 0644.
    const mode_t savedMask = umask(022);
    ASSERT_TRUE(SaveRankData(block));
    EXPECT_EQ(modeOf(folder.RankFile()), 0644u) << "a new file gets the usual mode";
    // Mode 0666 can't come from creating a file under mask 022, and 0640 and 0600 differ from the
    // usual 0644, so the save has to carry over the mode of the file it replaces.
    for (mode_t mode : {0644, 0640, 0666, 0600}) {
        ASSERT_EQ(chmod(folder.RankFile().c_str(), mode), 0);
        // Changes the block each time, so the load at the end shows that the last of the four
        // saves reached the file.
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

// A kill during either rename's write (of the file or of its backup) leaves a temporary beside its
// target; the next start removes both, and the file is read as before.
TEST(RankData, LoadRemovesTemporariesOfAnInterruptedSave) {
    CabinetFolder folder;
    const std::string gameData = folder.Root() + "/GameData";
    RankData block = RankData_GetDefaults();
    ASSERT_TRUE(SaveRankData(block));
    block.m_RankData[0].score = 5;
    ASSERT_TRUE(SaveRankData(block)) << "the first save becomes the backup";
    // A temporary's name is the target's name, ".saving-" and six characters. This one and the
    // next fit and must go; "Q" and "short" are one and five characters long, and the last two
    // files don't belong to the ranking or its backup, so those four stay.
    WriteFile(gameData + "/RankData.json.saving-Ab3xYz", "{\"m_Crc\": ");
    WriteFile(gameData + "/RankData.json.bak.saving-0aZ9qQ", "{\"m_Crc\": 1, ");
    WriteFile(gameData + "/RankData.json.saving-Q", "kept: not a temporary's name");
    WriteFile(gameData + "/RankData.json.bak.saving-short", "kept: not a temporary's name");
    WriteFile(gameData + "/RankData.json.backup", "kept");
    WriteFile(gameData + "/Other.json.saving-Ab3xYz", "kept");
    RankData loaded{};
    ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_TRUE(SameBlock(loaded, block));
    const std::vector<std::string> names = SortedNames(gameData);
    EXPECT_EQ(names, (std::vector<std::string>{"Other.json.saving-Ab3xYz", "RankData.json", "RankData.json.backup",
                                               "RankData.json.bak", "RankData.json.bak.saving-short",
                                               "RankData.json.saving-Q"}));
}

// A ranking that is damaged (not JSON, cut, empty), gone, or that parses but lacks a table (one
// bit of a table's key flipped, a table cut short) is read from the backup the last save kept,
// with one warning naming why; the next save writes the backup's entries with the new one and
// leaves the backup as it was.
TEST(RankData, DamagedFileIsReadFromItsBackupAndTheNextSaveKeepsItsEntries) {
    CabinetFolder folder;
    RankData good = RankData_GetDefaults();
    good.m_RankData[0].score = 1234567;
    good.m_RankDataBoth[3].name_1P[1] = 40;
    good.m_RankDataBoth[9].score = 7654;
    ASSERT_TRUE(SaveRankData(good));
    RankData newer = good;
    // This score exists only in the newer file. A load that returns 1234567 in the first row but
    // not 999999 in the second must have read the backup.
    newer.m_RankData[1].score = 999999;
    ASSERT_TRUE(SaveRankData(newer)) << "the good file becomes the backup";
    const std::string backupText = ReadAll(folder.RankFile() + ".bak");

    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; each gets
        // the file's path as its argument.
        void (*damage)(const std::string& file);
        const char* why;
    };
    const Case cases[] = {
        {"cut", [](const std::string& file) { WriteFile(file, "{\"m_Crc\": "); }, "is not a ranking file"},
        {"empty", [](const std::string& file) { WriteFile(file, ""); }, "is not a ranking file"},
        {"not JSON", [](const std::string& file) { WriteFile(file, "garbage"); }, "is not a ranking file"},
        {"deleted", [](const std::string& file) { std::filesystem::remove(file); }, "is missing"},
        {"one bit of \"m_RankData\" flipped",
         [](const std::string& file) { FlipBitOfKey(file, "\"m_RankData\"", 10, 0x01); },  // "m_RankDat`"
         "has no whole table"},
        {"one bit of \"m_RankDataBoth\" flipped",
         [](const std::string& file) { FlipBitOfKey(file, "\"m_RankDataBoth\"", 3, 0x20); },  // "m_rankDataBoth"
         "has no whole table"},
        {"the two-player table cut to one entry",
         [](const std::string& file) {
             // The first table has ten entries and the second only one, so the text parses and
             // both keys are present, yet the second table is short.
             WriteFile(file, R"({"m_RankData": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}], "m_RankDataBoth": [{}]})");
         },
         "has no whole table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage(folder.RankFile());
        PrintCapture capture;
        RankData loaded{};
        ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
        EXPECT_TRUE(SameBlock(loaded, good)) << "the backup holds the save before the last";
        const std::string printed = capture.Text();
        const size_t warning = printed.find("[RankData]");
        ASSERT_NE(warning, std::string::npos);
        EXPECT_EQ(printed.find("[RankData]", warning + 1), std::string::npos) << "one warning: " << printed;
        EXPECT_NE(printed.find(c.why), std::string::npos) << printed;
        EXPECT_NE(printed.find("its backup"), std::string::npos) << printed;

        // Stands for a new ranking entry made after the recovery. The save that follows finds the
        // damaged file still in place and must not move it over the good backup.
        loaded.m_RankData[9].score = 600001;
        ASSERT_TRUE(SaveRankData(loaded));
        EXPECT_EQ(ReadAll(folder.RankFile() + ".bak"), backupText) << "a damaged file never replaces the backup";
        RankData reread{};
        ASSERT_TRUE(LoadRankData(&reread, RankData_GetDefaults()));
        EXPECT_TRUE(SameBlock(reread, loaded)) << "the next save wrote the backup's rows with the new one";
        // The file is whole again by now, so this save turns it into the backup. That is why the
        // backup's text has to be written back by hand afterwards.
        ASSERT_TRUE(SaveRankData(newer)) << "back to the starting pair for the next case";
        WriteFile(folder.RankFile() + ".bak", backupText);
    }

    // Both damaged: the defaults, with the usual warning.
    WriteFile(folder.RankFile(), "garbage");
    // The backup is valid JSON but not an object, so it is refused like the garbage in the file
    // itself, and only the defaults are left.
    WriteFile(folder.RankFile() + ".bak", "[1]");
    PrintCapture capture;
    RankData loaded{};
    EXPECT_FALSE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_EQ(loaded.m_RankData[0].score, 1000000);
    EXPECT_NE(capture.Text().find("the default ranking is used"), std::string::npos);
}

// Without a whole backup a file lacking a table is read as it stands (its missing members 0),
// with a warning naming the table, and still never becomes the backup.
TEST(RankData, TablelessFileWithoutAWholeBackupReadsItsMissingMembersAsZero) {
    CabinetFolder folder;
    // The first key ends in a backtick, so m_RankData is absent, and the second table has one
    // entry. What can be read, m_Crc and the score of 77, is still taken.
    WriteFile(folder.RankFile(), R"({"m_Crc": 9, "m_RankDat`": [], "m_RankDataBoth": [{"score": 77}]})");
    PrintCapture capture;
    // Filled with the defaults first, so a score of 0 after the load can't be left over from an
    // untouched block.
    RankData block = RankData_GetDefaults();
    ASSERT_TRUE(LoadRankData(&block, RankData_GetDefaults()));
    EXPECT_EQ(block.m_Crc, 9u);
    EXPECT_EQ(block.m_RankData[0].score, 0);
    EXPECT_EQ(block.m_RankDataBoth[0].score, 77);
    EXPECT_EQ(block.m_RankDataBoth[1].score, 0);
    EXPECT_NE(capture.Text().find("has no whole table m_RankData and no whole backup"), std::string::npos)
        << capture.Text();
    ASSERT_TRUE(SaveRankData(block));
    EXPECT_FALSE(std::filesystem::exists(folder.RankFile() + ".bak")) << "a damaged file is no backup";
}

// The file is found whatever the case of its name and folder, as every reader finds its files;
// saves replace that file and its backup rather than adding a second spelling.
TEST(RankData, FileNamedInAnotherCaseIsReadAndReplaced) {
    CabinetFolder folder;
    const std::string gameData = folder.Root() + "/GameData";
    RankData good = RankData_GetDefaults();
    good.m_RankData[2].score = 424242;
    ASSERT_TRUE(SaveRankData(good));
    // The file is renamed before its folder, while the folder's old path still holds.
    std::filesystem::rename(gameData + "/RankData.json", gameData + "/RANKDATA.JSON");
    std::filesystem::rename(gameData, folder.Root() + "/gamedata");
    RankData loaded{};
    PrintCapture capture;
    ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_TRUE(SameBlock(loaded, good));
    // A file found under another spelling is not a missing one, so no warning is due.
    EXPECT_EQ(capture.Text().find("[RankData]"), std::string::npos) << capture.Text();

    loaded.m_RankData[3].score = 1;
    ASSERT_TRUE(SaveRankData(loaded));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root() + "/gamedata"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The save kept the spelling it found for the ranking file. No backup existed before it, so
    // that one is new and gets the usual spelling.
    EXPECT_EQ(names, (std::vector<std::string>{"RANKDATA.JSON", "RankData.json.bak"}));
    RankData reread{};
    ASSERT_TRUE(LoadRankData(&reread, RankData_GetDefaults()));
    EXPECT_TRUE(SameBlock(reread, loaded));
}

TEST(RankName, AlphabetBothWays) {
    struct Case {
        int32_t code;
        char c;
    } cases[] = {{0, 'A'}, {7, 'H'}, {8, '\0'}, {9, 'I'},  {26, 'Z'}, {27, '1'}, {35, '9'}, {36, '0'},
                 {37, '!'}, {38, '?'}, {39, '/'}, {40, '.'}, {41, ' '}, {-1, ' '}, {42, '\0'}, {-2, '\0'}};
    for (const Case& c : cases) EXPECT_EQ(RankName_CodeToChar(c.code), c.c) << c.code;
    for (const Case& c : cases) {
        // Two kinds of row have no way back: '\0' stands for several codes, and a space is both -1
        // and 41 but turns back into 41.
        if (c.c != '\0' && c.code != -1) {
            EXPECT_EQ(RankName_CharToCode(c.c), c.code) << c.c;
        }
    }
    // A character outside the alphabet, such as a lower-case letter, gets the code of the space.
    EXPECT_EQ(RankName_CharToCode('a'), 41);
    EXPECT_EQ(RankName_CharToCode(' '), 41);
}
