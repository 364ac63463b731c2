// The ranking file: loaded from a file as the game loads it, every entry read (names through the
// name alphabet), saved back and loaded again, which must give the same tables. The same bytes
// also go through the utility library's JSON reader, whose values are written and read back.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "cabinet/sysdata/rank_data.h"
#include "fuzz_target.h"
#include "util/json/json_reader.h"
#include "util/json/json_writer.h"

namespace fuzz_ranking_json {

// Lays the JSON out by hand from the block's fields, without the code under test, so values reach
// the file exactly as set, even ones a loader may not accept.
std::string Text(const RankData& block) {
    std::string text = "{\n   \"m_Crc\" : " + std::to_string(block.m_Crc) +
                       ",\n   \"m_UniqueId\" : " + std::to_string(block.m_UniqueId) + ",\n   \"m_RankData\" : [";
    // Lists the four codes and closes the bracket after the last, giving "[ 1, 2, 3, 4 ]".
    auto names = [](const int32_t* name) {
        std::string list = "[ ";
        for (int k = 0; k < 4; ++k) list += std::to_string(name[k]) + (k < 3 ? ", " : " ]");
        return list;
    };
    for (int i = 0; i < kRankEntryCount; ++i) {
        const RankEntry& e = block.m_RankData[i];
        // The comma goes in front of every entry but the first, so the list has no trailing comma.
        text += std::string(i ? "," : "") + "\n      { \"achievements\" : " + std::to_string(e.achievements) +
                ", \"grade\" : " + std::to_string(e.grade) + ", \"name\" : " + names(e.name) +
                ", \"score\" : " + std::to_string(e.score) + " }";
    }
    text += "\n   ],\n   \"m_RankDataBoth\" : [";
    for (int i = 0; i < kRankEntryCount; ++i) {
        const RankEntryBoth& e = block.m_RankDataBoth[i];
        text += std::string(i ? "," : "") + "\n      { \"achievements\" : " + std::to_string(e.achievements) +
                ", \"grade_1P\" : " + std::to_string(e.grade_1P) + ", \"grade_2P\" : " +
                std::to_string(e.grade_2P) + ", \"name_1P\" : " + names(e.name_1P) +
                ", \"name_2P\" : " + names(e.name_2P) + ", \"score\" : " + std::to_string(e.score) + " }";
    }
    return text + "\n   ]\n}\n";
}

std::vector<FuzzSeed> Seeds() {
    RankData defaults = RankData_GetDefaults();
    RankData extremes = defaults;
    extremes.m_Crc = 4294967295u;
    extremes.m_UniqueId = 2147483648u;
    // Written as a subtraction because 2147483648 does not fit in an int, and the minus sign would
    // be applied only after the literal was read.
    extremes.m_RankData[0].score = -2147483647 - 1;
    extremes.m_RankData[1].name[3] = -1;
    extremes.m_RankData[2].name[0] = 41;
    // 5 is the highest grade that ReadEntries lets through.
    extremes.m_RankDataBoth[3].grade_2P = 5;
    extremes.m_RankDataBoth[4].achievements = 2147483647;
    // Each part breaks one expectation: a string among the name codes, a name that is too short, a
    // fractional score, a null entry, a score above the 32-bit signed range, a comment, and an
    // object where an array belongs.
    const std::string partial =
        "{ \"m_Crc\" : 7, \"m_RankData\" : [ { \"grade\" : 9, \"name\" : [ 1, \"x\", 50 ], \"score\" : 1.5 },"
        " null, { \"score\" : 3000000000 } ], /* comment */ \"m_RankDataBoth\" : {} }";
    const std::string nested = "{ \"m_RankData\" : [ [ [ { \"a\" : [ 1, { \"b\" : [] } ] } ] ] ] }";
    // The last seed holds three values in a row, an array, an object and 12, so the loop in
    // RunUtilityReader goes round more than once.
    return {{"defaults.json", FuzzBytes(Text(defaults))},
            {"extremes.json", FuzzBytes(Text(extremes))},
            {"partial.json", FuzzBytes(partial)},
            {"nested.json", FuzzBytes(nested)},
            {"values.json", FuzzBytes("[ true, false, null, -0.5e3, \"\\u00e9\\n\" ] { \"k\" : { } } 12")}};
}

// A folder of this process's own for the ranking file and its saved copy.
const std::string& Folder() {
    static const std::string folder = [] {
        // mkdtemp writes the chosen name over the X characters, so both patterns are writable
        // local arrays. The result points into one of them and is copied to a string before they
        // vanish.
        char pattern[] = "/dev/shm/vo-fuzz-ranking-XXXXXX";
        char fallback[] = "/tmp/vo-fuzz-ranking-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) made = mkdtemp(fallback);
        if (made == nullptr) abort();
        FuzzQuietEngineOutput();
        return std::string(made);
    }();
    return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) abort();
    // Opening with "wb" empties the file first, so a short input keeps no tail of a longer one
    // before it. An empty input skips fwrite and leaves an empty file.
    if (size > 0 && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
}

uint32_t ReadEntries(const RankData& block) {
    uint32_t sum = block.m_Crc ^ block.m_UniqueId;
    for (const RankEntry& e : block.m_RankData) {
        // Whatever the file said, a loaded block must hold grades from 0 to 5; this is the check
        // that the loader keeps them there.
        if (e.grade < 0 || e.grade > 5) abort();
        // Going through unsigned char keeps a character above 127 from being sign-extended. Sums
        // are unsigned, so they wrap without undefined behaviour.
        for (int32_t code : e.name) sum += static_cast<unsigned char>(RankName_CodeToChar(code));
        sum += static_cast<uint32_t>(e.score) + static_cast<uint32_t>(e.achievements);
    }
    for (const RankEntryBoth& e : block.m_RankDataBoth) {
        if (e.grade_1P < 0 || e.grade_1P > 5 || e.grade_2P < 0 || e.grade_2P > 5) abort();
        for (int k = 0; k < 4; ++k) {
            sum += static_cast<unsigned char>(RankName_CodeToChar(e.name_1P[k]));
            sum += static_cast<unsigned char>(RankName_CodeToChar(e.name_2P[k]));
        }
        sum += static_cast<uint32_t>(e.score) + static_cast<uint32_t>(e.achievements);
    }
    return sum;
}

void RunRanking(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/RankData.json";
    const std::string copy = Folder() + "/Saved.json";
    WriteFile(path, data, size);
    RankData block{};
    const bool loaded = LoadRankData(&block, RankData_GetDefaults(), path.c_str());
    // Read before the result is tested, because a failed load must also leave a block with valid
    // grades.
    volatile uint32_t sink = ReadEntries(block);
    (void)sink;
    if (!loaded) return;
    if (!SaveRankData(block, copy.c_str())) abort();
    RankData again{};
    if (!LoadRankData(&again, RankData_GetDefaults(), copy.c_str())) abort();
    // Compares the raw bytes, any padding included, which is why both blocks start out zeroed.
    if (memcmp(&block, &again, sizeof(RankData)) != 0) abort();  // a saved ranking reads back the same
}

// Successive values of the utility reader; each one written out must read back as the same value.
void RunUtilityReader(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    prj::json::Reader reader(in);
    // Allows at most size + 1 reads, so a reader that reported success without consuming input
    // could not loop forever.
    for (size_t values = 0; values <= size; ++values) {
        prj::json::Value value;
        if (reader.read(value) != prj::json::Reader::kOk) break;
        const std::string text = prj::json::to_string(value);
        std::istringstream back(text);
        prj::json::Reader rereader(back);
        prj::json::Value again;
        if (rereader.read(again) != prj::json::Reader::kOk) abort();
        // Compares written text, not the input: "-0.5e3" may be written in another form, but that
        // form must then stay the same.
        if (prj::json::to_string(again) != text) abort();
    }
}

// The two halves are independent: bytes that the ranking loader refuses still go to the utility
// reader.
void Run(const uint8_t* data, size_t size) {
    RunRanking(data, size);
    RunUtilityReader(data, size);
}

}  // namespace fuzz_ranking_json

VO_FUZZ_TARGET(ranking_json)
