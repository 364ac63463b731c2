#include "cabinet/sysdata/rank_data.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/base/vo_debug.h"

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

void MoveNamesPastGap(int32_t* name) {
    for (int32_t k = 0; k < 3; ++k) {
        if (name[k] > 7) ++name[k];
    }
}

// Reads members, counting those of the wrong type (they read as 0, like missing ones).
class MemberReader {
public:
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
            if (v.isInt()) {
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
        s.grade = reader.Int(e, "grade");
        s.achievements = reader.Int(e, "achievements");
        reader.Name(e, "name", s.name);
        s.score = reader.Int(e, "score");
    }
    const Json::Value* both = reader.Array(root, "m_RankDataBoth");
    for (Json::ArrayIndex i = 0; i < kRankEntryCount; ++i) {
        const Json::Value& e = reader.Element(both, i);
        RankEntryBoth& b = block->m_RankDataBoth[i];
        b.grade_1P = reader.Int(e, "grade_1P");
        b.grade_2P = reader.Int(e, "grade_2P");
        b.achievements = reader.Int(e, "achievements");
        reader.Name(e, "name_1P", b.name_1P);
        reader.Name(e, "name_2P", b.name_2P);
        b.score = reader.Int(e, "score");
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
    std::ifstream file(path, std::ios::binary);
    Json::Value root;
    bool parsed = false;
    if (file) {
        std::stringstream text;
        text << file.rdbuf();
        Json::CharReaderBuilder builder;
        std::string errors;
        std::string content = text.str();
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        parsed = reader->parse(content.data(), content.data() + content.size(), &root, &errors) && root.isObject();
        if (!parsed) VoPrintWarning("[RankData] %s is not a ranking file; the default ranking is used.", path);
    }
    if (!parsed) {
        *block = defaults;
        for (RankEntry& s : block->m_RankData) MoveNamesPastGap(s.name);
        for (RankEntryBoth& b : block->m_RankDataBoth) {
            MoveNamesPastGap(b.name_1P);
            MoveNamesPastGap(b.name_2P);
        }
        return false;
    }
    MemberReader reader;
    Fill(block, root, reader);
    if (reader.BadMembers() > 0) {
        VoPrintWarning("[RankData] %s: %d members of the wrong type read as 0.", path, reader.BadMembers());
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

    std::string temporary = std::string(path) + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    FILE* out = fdopen(fd, "wb");
    if (out == nullptr) {
        remove(temporary.c_str());
        return false;
    }
    bool written = fwrite(text.data(), 1, text.size(), out) == text.size();
    written = fclose(out) == 0 && written;
    if (!written || rename(temporary.c_str(), path) != 0) {
        remove(temporary.c_str());
        return false;
    }
    return true;
}
