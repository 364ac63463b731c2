// The two top-ten rankings and their JSON file.
//
// File layout (one JSON object):
//   "m_Crc", "m_UniqueId"   unsigned integers, carried through unchanged
//   "m_RankData"            10 objects: "achievements", "grade", "name" (4 integers), "score"
//   "m_RankDataBoth"        10 objects: "achievements", "grade_1P", "grade_2P", "name_1P" (4),
//                           "name_2P" (4), "score"
// Name codes: 0-7 "A"-"H", 8 none (the empty grid cell), 9-26 "I"-"Z", 27-35 "1"-"9", 36 "0",
// 37 "!", 38 "?", 39 "/", 40 ".", 41 and -1 a space.
#pragma once

#include <cstdint>

inline constexpr int32_t kRankEntryCount = 10;
inline constexpr const char* kRankDataPath = "../GameData/RankData.json";

struct RankEntry {
    int32_t score;
    int32_t name[4];
    int32_t grade;
    int32_t achievements;
};

struct RankEntryBoth {
    int32_t score;
    int32_t name_1P[4];
    int32_t name_2P[4];
    int32_t grade_1P;
    int32_t grade_2P;
    int32_t achievements;
};

struct RankData {
    uint32_t m_Crc;
    uint32_t m_UniqueId;
    RankEntry m_RankData[kRankEntryCount];
    RankEntryBoth m_RankDataBoth[kRankEntryCount];
};

// The default tables, names as the letters 0-25 for "A"-"Z" (without the gap at 8).
const RankData& RankData_GetDefaults();

// The character of a name code ('\0' for none) and the code of a character (41 for any other).
char RankName_CodeToChar(int32_t code);
int32_t RankName_CharToCode(char c);

// Fills the block from the file. The file and its backup (the path with ".bak" appended) are
// found whatever their letter case. A file that is missing, whose text is not a JSON object
// (nested deeper than a ranking needs included), or that lacks either table of ten entries (a
// damaged key) is read from its backup, with a warning, when the backup is a whole ranking.
// Without one, a file lacking a table is read as it is, with a warning: a member that is missing,
// of the wrong type or out of range (a grade outside 0..5, a name code outside -1..41) reads as
// 0; a missing or refused file leaves the defaults with their names moved to the name alphabet.
// Temporary files left by an interrupted save of the file or of its backup are removed first.
// Returns true when the file or its backup was read.
bool LoadRankData(RankData* block, const RankData& defaults, const char* path = kRankDataPath);
// Writes the block through a temporary file in the same folder, flushed to the disk and renamed
// over the old one (whose mode it keeps), so an interrupted save or a power cut keeps the
// previous ranking. The old file, when it is a whole ranking, first becomes the backup the same
// way (a damaged one never replaces a good backup).
// Returns false when nothing could be written.
bool SaveRankData(const RankData& block, const char* path = kRankDataPath);
