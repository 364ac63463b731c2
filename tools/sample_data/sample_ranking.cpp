// The ranking file beside the program folder: both top-ten tables filled with our own entries.
#include <string>

#include "cabinet/sysdata/rank_data.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

constexpr const char* kSingleNames[kRankEntryCount] = {"ACE", "BOB", "KAI", "MIA", "REX",
                                                       "SAM", "TOM", "ZOE", "JAY", "LEO"};
constexpr const char* kPairNames[kRankEntryCount][2] = {
    {"ANN", "DAN"}, {"EVE", "GUS"}, {"IDA", "JON"}, {"LIV", "MAX"}, {"NED", "OLA"},
    {"PIA", "QUI"}, {"RAY", "SUE"}, {"TED", "UMA"}, {"VAL", "WES"}, {"YUL", "ZED"}};
// Grades run from 0 (the best) to 5. The lower places are within reach of a sample game (the
// one-player table runs from 10000 down to 1000), so that a played game can enter its name.
constexpr int32_t kGrades[kRankEntryCount] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 5};

// A name's four codes: three letters and a space.
std::string Name(const char* letters) {
    std::string text = "[";
    for (int32_t k = 0; k < 3; ++k) text += std::to_string(RankName_CharToCode(letters[k])) + ", ";
    return text + std::to_string(RankName_CharToCode(' ')) + "]";
}

std::string Entries(bool pairs) {
    std::string text = "[\n";
    for (int32_t i = 0; i < kRankEntryCount; ++i) {
        const int32_t achievements = 60 - 5 * i;
        text += "    {\"achievements\": " + std::to_string(achievements);
        if (pairs) {
            text += ", \"grade_1P\": " + std::to_string(kGrades[i]) +
                    ", \"grade_2P\": " + std::to_string(kGrades[(i + 1) % kRankEntryCount]) +
                    ", \"name_1P\": " + Name(kPairNames[i][0]) + ", \"name_2P\": " + Name(kPairNames[i][1]) +
                    ", \"score\": " + std::to_string(20000 - 2000 * i);
        } else {
            text += ", \"grade\": " + std::to_string(kGrades[i]) + ", \"name\": " + Name(kSingleNames[i]) +
                    ", \"score\": " + std::to_string(10000 - 1000 * i);
        }
        text += i + 1 < kRankEntryCount ? "},\n" : "}\n";
    }
    return text + "  ]";
}

}  // namespace

void WriteRanking(const std::filesystem::path& programFolder) {
    const std::string text = "{\n  \"m_Crc\": 0,\n  \"m_UniqueId\": 0,\n  \"m_RankData\": " + Entries(false) +
                             ",\n  \"m_RankDataBoth\": " + Entries(true) + "\n}\n";
    WriteFileIfAbsent(RootFolder(programFolder) / "GameData" / "RankData.json", text);
}

}  // namespace sampledata
