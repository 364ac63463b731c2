#include "cabinet/sysdata/rank_data.h"

#include <fcntl.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "framework/base/vo_debug.h"
#include "platform/win32/host_path.h"

namespace {

// Three-letter placeholders, letters 0-25.
constexpr int32_t kDefaultSingleNames[kRankEntryCount][3] = {
    {0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {12, 13, 14}, {15, 16, 17}, {18, 19, 20}, {21, 22, 23},
    {24, 25, 0}, {1, 2, 3},
};
constexpr int32_t kDefaultBothNames[kRankEntryCount][2][3] = {
    {{0, 1, 2}, {25, 24, 23}}, {{3, 4, 5}, {22, 21, 20}}, {{6, 7, 8}, {19, 18, 17}}, {{9, 10, 11}, {16, 15, 14}},
    {{12, 13, 14}, {13, 12, 11}}, {{15, 16, 17}, {10, 9, 8}}, {{18, 19, 20}, {7, 6, 5}}, {{21, 22, 23}, {4, 3, 2}},
    {{24, 25, 0}, {1, 0, 25}}, {{1, 2, 3}, {24, 23, 22}},
};
constexpr int32_t kSingleGrades[kRankEntryCount] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
constexpr int32_t kBothGrades1P[kRankEntryCount] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
constexpr int32_t kBothGrades2P[kRankEntryCount] = {0, 1, 1, 2, 2, 3, 3, 4, 3, 4};

RankData BuildDefaults() {
    RankData d{};
    for (int32_t i = 0; i < kRankEntryCount; ++i) {
        RankEntry& s = d.m_RankData[i];
        s.score = 1000000 - 50000 * i;
        s.grade = kSingleGrades[i];
        s.achievements = 75 - 5 * i;
        for (int32_t k = 0; k < 3; ++k) s.name[k] = kDefaultSingleNames[i][k];
        RankEntryBoth& b = d.m_RankDataBoth[i];
        b.score = 500000 - 25000 * i;
        b.grade_1P = kBothGrades1P[i];
        b.grade_2P = kBothGrades2P[i];
        b.achievements = 75 - 5 * i;
        for (int32_t k = 0; k < 3; ++k) {
            b.name_1P[k] = kDefaultBothNames[i][0][k];
            b.name_2P[k] = kDefaultBothNames[i][1][k];
        }
    }
    return d;
}

constexpr int32_t kWorstGrade = 5;
constexpr int32_t kLowestNameCode = -1;
constexpr int32_t kHighestNameCode = 41;
// Root object, table array, entry object, name array: anything deeper is no ranking file.
constexpr int kReaderDepthLimit = 8;
// Temporary files of a save are the ranking file's name with this and six characters appended.
constexpr const char* kSavingSuffix = ".saving-";
// The previous good ranking, kept beside the file at each save.
constexpr const char* kBackupSuffix = ".bak";

void MoveNamesPastGap(int32_t* name) {
    for (int32_t k = 0; k < 3; ++k) {
        if (name[k] > 7) ++name[k];
    }
}

// Reads members, counting those of the wrong type or out of range (they read as 0, like
// missing ones).
class MemberReader {
public:
    // A member that must lie in [low, high].
    int32_t Ranged(const Json::Value& object, const char* key, int32_t low, int32_t high) {
        const int32_t value = Int(object, key);
        if (value >= low && value <= high) return value;
        ++m_BadMembers;
        return 0;
    }
    int32_t Int(const Json::Value& object, const char* key) {
        if (!object.isObject() || !object.isMember(key)) return 0;
        const Json::Value& v = object[key];
        if (v.isInt()) return v.asInt();
        if (v.isUInt()) return static_cast<int32_t>(v.asUInt());  // written back as the same bits
        ++m_BadMembers;
        return 0;
    }
    uint32_t UInt(const Json::Value& object, const char* key) {
        if (!object.isObject() || !object.isMember(key)) return 0;
        const Json::Value& v = object[key];
        if (v.isUInt()) return v.asUInt();
        if (v.isInt()) return static_cast<uint32_t>(v.asInt());
        ++m_BadMembers;
        return 0;
    }
    void Name(const Json::Value& object, const char* key, int32_t* name) {
        const Json::Value* array = Array(object, key);
        for (Json::ArrayIndex k = 0; k < 4; ++k) {
            name[k] = 0;
            if (array == nullptr || k >= array->size()) continue;
            const Json::Value& v = (*array)[k];
            if (v.isInt() && v.asInt() >= kLowestNameCode && v.asInt() <= kHighestNameCode) {
                name[k] = v.asInt();
            } else {
                ++m_BadMembers;
            }
        }
    }
    const Json::Value* Array(const Json::Value& object, const char* key) {
        if (!object.isObject() || !object.isMember(key)) return nullptr;
        const Json::Value& v = object[key];
        if (v.isArray()) return &v;
        ++m_BadMembers;
        return nullptr;
    }
    const Json::Value& Element(const Json::Value* array, Json::ArrayIndex i) {
        static const Json::Value kNull;
        if (array == nullptr || i >= array->size()) return kNull;
        const Json::Value& v = (*array)[i];
        if (!v.isObject()) {
            ++m_BadMembers;
            return kNull;
        }
        return v;
    }
    int32_t BadMembers() const { return m_BadMembers; }

private:
    int32_t m_BadMembers = 0;
};

void Fill(RankData* block, const Json::Value& root, MemberReader& reader) {
    block->m_Crc = reader.UInt(root, "m_Crc");
    block->m_UniqueId = reader.UInt(root, "m_UniqueId");
    const Json::Value* single = reader.Array(root, "m_RankData");
    for (Json::ArrayIndex i = 0; i < kRankEntryCount; ++i) {
        const Json::Value& e = reader.Element(single, i);
        RankEntry& s = block->m_RankData[i];
        s.grade = reader.Ranged(e, "grade", 0, kWorstGrade);
        s.achievements = reader.Int(e, "achievements");
        reader.Name(e, "name", s.name);
        s.score = reader.Int(e, "score");
    }
    const Json::Value* both = reader.Array(root, "m_RankDataBoth");
    for (Json::ArrayIndex i = 0; i < kRankEntryCount; ++i) {
        const Json::Value& e = reader.Element(both, i);
        RankEntryBoth& b = block->m_RankDataBoth[i];
        b.grade_1P = reader.Ranged(e, "grade_1P", 0, kWorstGrade);
        b.grade_2P = reader.Ranged(e, "grade_2P", 0, kWorstGrade);
        b.achievements = reader.Int(e, "achievements");
        reader.Name(e, "name_1P", b.name_1P);
        reader.Name(e, "name_2P", b.name_2P);
        b.score = reader.Int(e, "score");
    }
}

// Leftovers of a save that was cut off before its rename (of the file or of its backup).
void RemoveStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string prefix = target.filename().string() + kSavingSuffix;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// A new temporary beside the target, created with the default mode (0666 less the umask).
int CreateTemporary(const std::string& path, std::string* name) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<uint64_t>(getpid()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = path + kSavingSuffix;
        for (int i = 0; i < 6; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            *name += kLetters[(seed >> 33) % (sizeof(kLetters) - 1)];
        }
        const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the text to a temporary file, flushed to the disk, then renames it over the target and
// flushes the folder, so that a power cut leaves either the old ranking or the new one. The
// target keeps its mode.
bool ReplaceFile(const char* path, const std::string& text) {
    struct stat old {};
    const bool existed = stat(path, &old) == 0;
    std::string temporary;
    const int fd = CreateTemporary(path, &temporary);
    if (fd < 0) return false;
    bool written = (!existed || fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, text) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), path) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// The ranking file and its backup as they are on the disk, whatever the letter case.
struct RankPaths {
    std::string main;
    std::string backup;
};

// The folder is resolved first, so that a file not yet there is created in the folder that is.
RankPaths ResolveRankPaths(const char* path) {
    const std::filesystem::path given(win32::ToHostSeparators(path));
    const std::string name = given.filename().string();
    const std::string folder = given.has_parent_path() ? win32::ResolveHostPath(given.parent_path().string()) + "/" : "";
    return {win32::ResolveHostPath(folder + name), win32::ResolveHostPath(folder + name + kBackupSuffix)};
}

// kPartial: a JSON object without both tables of ten entries (a damaged key, a cut file that still
// parses). Its members are read as the format says, but it is not a good ranking: it never
// becomes the backup and yields to a whole backup.
enum class RankFile { kMissing, kRefused, kPartial, kWhole };

bool IsWholeTable(const Json::Value& root, const char* key) {
    if (!root.isMember(key)) return false;
    const Json::Value& table = root[key];
    if (!table.isArray() || table.size() != Json::ArrayIndex(kRankEntryCount)) return false;
    for (const Json::Value& entry : table)
        if (!entry.isObject()) return false;
    return true;
}

// The first table a file lacks, or null.
const char* MissingTable(const Json::Value& root) {
    if (!IsWholeTable(root, "m_RankData")) return "m_RankData";
    if (!IsWholeTable(root, "m_RankDataBoth")) return "m_RankDataBoth";
    return nullptr;
}

// Reads and parses a ranking file; its text goes to *text when asked for.
RankFile ReadRankFile(const std::string& path, Json::Value* root, std::string* text = nullptr) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return RankFile::kMissing;
    // The reader throws on input nested past its limit; none of it may end the program.
    try {
        std::stringstream contents;
        contents << file.rdbuf();
        Json::CharReaderBuilder builder;
        builder["stackLimit"] = kReaderDepthLimit;
        std::string errors;
        std::string content = contents.str();
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(content.data(), content.data() + content.size(), root, &errors) || !root->isObject())
            return RankFile::kRefused;
        if (text != nullptr) *text = std::move(content);
        return MissingTable(*root) == nullptr ? RankFile::kWhole : RankFile::kPartial;
    } catch (const std::exception&) {
        return RankFile::kRefused;
    }
}

Json::Value NameArray(const int32_t* name) {
    Json::Value array(Json::arrayValue);
    for (int32_t k = 0; k < 4; ++k) array.append(name[k]);
    return array;
}

}  // namespace

const RankData& RankData_GetDefaults() {
    static const RankData kDefaults = BuildDefaults();
    return kDefaults;
}

char RankName_CodeToChar(int32_t code) {
    if (code >= 0 && code <= 7) return static_cast<char>('A' + code);
    if (code >= 9 && code <= 26) return static_cast<char>('I' + code - 9);
    if (code >= 27 && code <= 35) return static_cast<char>('1' + code - 27);
    switch (code) {
        case 36: return '0';
        case 37: return '!';
        case 38: return '?';
        case 39: return '/';
        case 40: return '.';
        case 41:
        case -1: return ' ';
        default: return '\0';
    }
}

int32_t RankName_CharToCode(char c) {
    if (c >= 'A' && c <= 'H') return c - 'A';
    if (c >= 'I' && c <= 'Z') return c - 'I' + 9;
    if (c >= '1' && c <= '9') return c - '1' + 27;
    switch (c) {
        case '0': return 36;
        case '!': return 37;
        case '?': return 38;
        case '/': return 39;
        case '.': return 40;
        default: return 41;
    }
}

bool LoadRankData(RankData* block, const RankData& defaults, const char* path) {
    const RankPaths paths = ResolveRankPaths(path);
    RemoveStaleTemporaries(paths.main);
    RemoveStaleTemporaries(paths.backup);
    Json::Value root;
    const RankFile main = ReadRankFile(paths.main, &root);
    const char* readFrom = paths.main.c_str();
    const char* lacking = nullptr;  // the table a file read without a whole backup lacks
    if (main != RankFile::kWhole) {
        Json::Value fromBackup;
        const bool backupWhole = ReadRankFile(paths.backup, &fromBackup) == RankFile::kWhole;
        const char* why = main == RankFile::kMissing   ? "is missing"
                          : main == RankFile::kRefused ? "is not a ranking file"
                                                       : "has no whole table";
        if (backupWhole) {
            root = std::move(fromBackup);
            readFrom = paths.backup.c_str();
            VoPrintWarning("[RankData] %s %s; its backup %s is read.", paths.main.c_str(), why, paths.backup.c_str());
        } else if (main == RankFile::kRefused) {
            VoPrintWarning("[RankData] %s is not a ranking file; the default ranking is used.", paths.main.c_str());
        } else if (main == RankFile::kPartial) {
            lacking = MissingTable(root);
        }
        if (!backupWhole && main != RankFile::kPartial) {
            *block = defaults;
            for (RankEntry& s : block->m_RankData) MoveNamesPastGap(s.name);
            for (RankEntryBoth& b : block->m_RankDataBoth) {
                MoveNamesPastGap(b.name_1P);
                MoveNamesPastGap(b.name_2P);
            }
            return false;
        }
    }
    MemberReader reader;
    Fill(block, root, reader);
    if (lacking != nullptr || reader.BadMembers() > 0) {
        std::string parts;
        if (lacking != nullptr)
            parts = std::string(" has no whole table ") + lacking + " and no whole backup; its missing members read as 0";
        if (reader.BadMembers() > 0)
            parts += (parts.empty() ? ": " : "; ") + std::to_string(reader.BadMembers()) +
                     " members of the wrong type or out of range read as 0";
        VoPrintWarning("[RankData] %s%s.", readFrom, parts.c_str());
    }
    return true;
}

bool SaveRankData(const RankData& block, const char* path) {
    Json::Value root(Json::objectValue);
    root["m_Crc"] = Json::Value(block.m_Crc);
    root["m_UniqueId"] = Json::Value(block.m_UniqueId);
    Json::Value single(Json::arrayValue);
    for (const RankEntry& s : block.m_RankData) {
        Json::Value e(Json::objectValue);
        e["achievements"] = s.achievements;
        e["grade"] = s.grade;
        e["name"] = NameArray(s.name);
        e["score"] = s.score;
        single.append(e);
    }
    root["m_RankData"] = single;
    Json::Value both(Json::arrayValue);
    for (const RankEntryBoth& b : block.m_RankDataBoth) {
        Json::Value e(Json::objectValue);
        e["achievements"] = b.achievements;
        e["grade_1P"] = b.grade_1P;
        e["grade_2P"] = b.grade_2P;
        e["name_1P"] = NameArray(b.name_1P);
        e["name_2P"] = NameArray(b.name_2P);
        e["score"] = b.score;
        both.append(e);
    }
    root["m_RankDataBoth"] = both;
    std::string text = Json::StyledWriter().write(root);

    // The file being replaced becomes the backup only when it is a whole ranking: a damaged one
    // leaves the last good backup in place.
    const RankPaths paths = ResolveRankPaths(path);
    std::string previous;
    Json::Value ignored;
    if (ReadRankFile(paths.main, &ignored, &previous) == RankFile::kWhole)
        ReplaceFile(paths.backup.c_str(), previous);
    return ReplaceFile(paths.main.c_str(), text);
}
