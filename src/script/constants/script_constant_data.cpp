/*
 * Turns resource banks into two lists of named numbers: assets and sound-effect cues.
 * ScriptConstantLists_Build walks the bank indexes first and the sound packages second; a bank it
 * needs passes through Summarize, which takes the bytes from the supplied reader and has
 * ScriptBankSummary_Read check and count them. The counts per kind then turn an asset's rank into
 * its number, while a cue's number is offset by its package's value. A missing or refused bank
 * loses its own constants and the build goes on. ScriptConstantLists_Get holds one built result
 * until ScriptConstantLists_Drop.
 */
#include "script/constants/script_constant_data.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>

#include "framework/base/vo_base.h"
#include "framework/base/vo_debug.h"
#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_bytes.h"
#include "framework/file/vo_file.h"
#include "game/bank_names.h"
#include "platform/cri/cue_sheet_format.h"

namespace {

// Each package value owns a block of this many numbers, so a cue numbered 65536 or more would land
// in the next package's block.
constexpr int32_t kCueNumberLimit = 65536;

using vochunk::Load32;

// The asset kind a bank entry's tag holds, or -1.
int32_t KindOfTag(uint32_t tag) {
    struct Row {
        uint32_t tag;
        ScriptAssetKind kind;
    };
    // Two tags map to Mdl, so their entries share one count. A tag without a row is not counted
    // and therefore shifts no asset's number.
    static constexpr Row kRows[] = {
        {VoMakeTag("KCAM"), ScriptAssetKind::Cam}, {VoMakeTag("KNFN"), ScriptAssetKind::Font},
        {VoMakeTag("KLIT"), ScriptAssetKind::Lit}, {VoMakeTag("KMAT"), ScriptAssetKind::Mat},
        {VoMakeTag("KMDL"), ScriptAssetKind::Mdl}, {VoMakeTag("VMDL"), ScriptAssetKind::Mdl},
        {VoMakeTag("KMOT"), ScriptAssetKind::Mot}, {VoMakeTag("FILS"), ScriptAssetKind::Pfb},
    };
    for (const Row& row : kRows)
        if (row.tag == tag) return static_cast<int32_t>(row.kind);
    return -1;
}

// Takes ASCII-style identifiers: "hit_01" passes, while "", "01_hit" and "hit-01" fail. The casts
// matter because the cctype functions are undefined for negative char values.
bool IsGlobalName(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool ReadCueSheet(const uint8_t* c, uint64_t size, uint64_t chunk, ScriptBankSummary* out, std::string* error) {
    // The word at chunk + 8 is an offset from the chunk's own start. The parser's limit below is
    // the end of the image, not the end of the chunk.
    const uint64_t blockOffset = chunk + Load32(c, chunk + 8);
    const uint8_t* sheet = nullptr;
    uint32_t sheetSize = 0;
    cri::CueSheetInfo info;
    std::string why;
    // The order matters: ParseCueBlock sets sheet and sheetSize, which ParseCueSheet then reads.
    // Whichever fails leaves its reason in why.
    if (!cri::ParseCueBlock(c + blockOffset, size - blockOffset, &sheet, &sheetSize, &why) ||
        !cri::ParseCueSheet(sheet, sheetSize, &info, &why)) {
        *error = "its cue sheet is refused: " + why;
        return false;
    }
    for (const cri::CueInfo& cue : info.cues) out->cues.push_back({cue.id, cue.name});
    return true;
}

// The name as the log shows it: bytes outside printable ASCII as '?'.
std::string Printable(const std::string& name) {
    std::string out = name;
    // Bytes from 0x80 up are caught whether char is signed (they are negative, so below 0x20) or
    // unsigned (above 0x7E).
    for (char& c : out)
        if (c < 0x20 || c > 0x7E) c = '?';
    return out;
}

std::string UpperCase(const char* text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// State shared by one build. Missing banks gather here so that they end up in a single warning
// instead of one each.
struct Reading {
    ScriptBankFileReader reader;
    void* context;
    std::vector<std::string> missing;
};

// The bank's summary; false (the bank noted as missing, or its refusal printed) when there is none.
bool Summarize(Reading& reading, const char* bank, bool soundEffects, ScriptBankSummary* out) {
    std::vector<uint8_t> bytes;
    if (!reading.reader(bank, &bytes, reading.context)) {
        reading.missing.emplace_back(bank);
        return false;
    }
    std::string error;
    // A refusal is printed at once with its reason, unlike a missing bank, which waits for the end
    // of the build.
    if (!ScriptBankSummary_Read(bytes.data(), bytes.size(), soundEffects, out, &error)) {
        VoPrintWarning("[SceneMgr] named constants: bank %s: %s; its constants are not installed\n", bank,
                       error.c_str());
        return false;
    }
    return true;
}

// The known count of the bank's entries of this kind, or -1.
int32_t KnownCount(const char* bank, ScriptAssetKind kind) {
    // A known count of 0 is a real expectation and differs from -1, which switches the count
    // comparison off in AddBankAssets.
    for (const ScriptAssetCount& known : kScriptAssetCounts)
        if (known.kind == kind && std::strcmp(known.bank, bank) == 0) return known.count;
    return -1;
}

// Appends one bank's named assets, grouped by kind and ordered by rank within a kind.
void AddBankAssets(Reading& reading, int32_t bank, ScriptConstantLists* lists) {
    const char* bankName = Bank_GetName(bank);
    std::vector<const ScriptAssetName*> named;
    for (const ScriptAssetName& asset : kScriptAssetNames)
        if (std::strcmp(asset.bank, bankName) == 0) named.push_back(&asset);
    bool counted = false;
    // A bank with a known count but no names is still read, so that a differing count gets its
    // warning. A bank in neither table is skipped before the reader is called and so is never
    // reported as missing.
    for (const ScriptAssetCount& known : kScriptAssetCounts) counted = counted || std::strcmp(known.bank, bankName) == 0;
    if (named.empty() && !counted) return;
    ScriptBankSummary summary;
    if (!Summarize(reading, bankName, false, &summary)) return;
    // Names of equal rank keep their table order, which keeps the installation order fixed.
    std::stable_sort(named.begin(), named.end(),
                     [](const ScriptAssetName* a, const ScriptAssetName* b) { return a->rank < b->rank; });
    for (size_t k = 0; k < kScriptAssetKindCount; ++k) {
        const auto kind = static_cast<ScriptAssetKind>(k);
        const int32_t count = summary.kindCounts[k];
        const int32_t known = KnownCount(bankName, kind);
        const ScriptAssetName* beyond = nullptr;
        for (const ScriptAssetName* asset : named) {
            if (asset->kind != kind) continue;
            // Ranks start at 0: with 3 entries, ranks 0 to 2 are installed and rank 3 is not. As
            // the names are sorted, the first one kept in beyond has the lowest rank out of range.
            if (asset->rank >= count) {
                if (beyond == nullptr) beyond = asset;
                continue;
            }
            lists->assets.push_back(
                {kind, bankName, asset->name, ScriptBankAssetNumber(summary.kindCounts, kind, asset->rank)});
        }
        // One line per bank and kind.
        if (known >= 0 && known != count) {
            VoPrintWarning("[SceneMgr] named constants: bank %s holds %d %s entries where the program knows %d; "
                           "only the names within its entries are installed\n",
                           bankName, count, ScriptAssetKindName(kind), known);
        } else if (beyond != nullptr) {
            // Reached only when the known count is absent or agrees with the bank, since a
            // differing count has already used this kind's one line.
            VoPrintWarning("[SceneMgr] named constants: bank %s holds %d %s entries, fewer than the program names "
                           "(%s is number %d of them); the names beyond them are not installed\n",
                           bankName, count, ScriptAssetKindName(kind), beyond->name, beyond->rank);
        }
    }
}

// A package named "abc" is read from bank "se_abc" and its constants start with "SND_SE_ABC_".
void AddPackageCues(Reading& reading, const char* package, int32_t index, ScriptConstantLists* lists) {
    const std::string bank = std::string("se_") + package;
    ScriptBankSummary summary;
    if (!Summarize(reading, bank.c_str(), true, &summary)) return;
    std::stable_sort(summary.cues.begin(), summary.cues.end(),
                     [](const ScriptBankSummary::Cue& a, const ScriptBankSummary::Cue& b) { return a.number < b.number; });
    const std::string prefix = "SND_SE_" + UpperCase(package) + "_";
    for (const ScriptBankSummary::Cue& cue : summary.cues) {
        std::string name = cue.name;
        // The sheet's stored name is swapped for the long one before the name check, so check and
        // constant both use the long name, while the warning still shows the stored one.
        for (const ScriptLongCueName& longName : kScriptLongCueNames)
            if (std::strcmp(longName.package, package) == 0 && name == longName.stored) name = longName.name;
        // Comparing unsigned keeps a number above INT32_MAX from turning negative and passing.
        if (cue.number >= static_cast<uint32_t>(kCueNumberLimit) || !IsGlobalName(name)) {
            VoPrintWarning("[SceneMgr] named constants: bank %s: cue %u \"%s\" %s; it gets no constant\n", bank.c_str(),
                           cue.number, Printable(cue.name).c_str(),
                           cue.number >= static_cast<uint32_t>(kCueNumberLimit) ? "is numbered beyond 65535"
                                                                               : "is no name a script can spell");
            continue;
        }
        // With package value 3, cue 7 becomes 3 * 65536 + 7 = 196615.
        lists->soundEffects.push_back({prefix + name, index * kCueNumberLimit + static_cast<int32_t>(cue.number)});
    }
}

// The reader behind ScriptConstantLists_Get. Failure to open, an empty file and a failed read all
// return false, so Summarize counts each as a missing bank.
bool ReadBankFile(const char* bank, std::vector<uint8_t>* bytes, void*) {
    const std::string name = std::string(bank) + ".bnk";
    VoFile file(kScriptBankAssign, name.c_str());
    if (file.OpenReadSynch() == 0 || file.IsError() != 0) return false;
    // The data mounts read whole 2,048-byte sectors: the file's sectors (GetSize) are read, its
    // bytes (GetByteSize) kept.
    const int64_t sectors = file.GetSize();
    const int32_t size = file.GetByteSize();
    // The variable sectors is a byte count rounded up to whole sectors: a 5,000-byte file is read
    // as 6,144 bytes and then cut back to 5,000. The upper bound keeps the cast for ReadSynch in
    // range.
    if (size <= 0 || sectors < size || sectors >= INT32_MAX) return false;
    bytes->resize(static_cast<size_t>(sectors));
    if (file.ReadSynch(bytes->data(), 0, static_cast<int32_t>(sectors)) == 0 || file.IsError() != 0) return false;
    bytes->resize(static_cast<size_t>(size));
    return true;
}

struct Kept {
    // Kept apart from the lists so that an empty result also counts as built.
    bool built = false;
    ScriptConstantLists lists;
};

Kept& TheKept() {
    static Kept kept;
    return kept;
}

}  // namespace

// With counts {2, 3, 4, ...}, rank 1 of the third kind gives 2 + 3 + 1 = 6, unless that kind is
// Mdl, where it stays 1. The rank is not checked here; AddBankAssets does that first.
int32_t ScriptBankAssetNumber(const int32_t kindCounts[kScriptAssetKindCount], ScriptAssetKind kind, int32_t rank) {
    if (kind == ScriptAssetKind::Mdl) return rank;
    int32_t number = rank;
    for (size_t k = 0; k < static_cast<size_t>(kind); ++k) number += kindCounts[k];
    return number;
}

bool ScriptBankSummary_Read(const uint8_t* image, uint64_t size, bool soundEffects, ScriptBankSummary* out,
                            std::string* error) {
    *out = ScriptBankSummary{};
    // The container checks want a 4-aligned image.
    std::unique_ptr<uint32_t[]> aligned(new uint32_t[(size + 3) / 4]);
    auto* c = reinterpret_cast<uint8_t*>(aligned.get());
    // An empty image may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0) std::memcpy(c, image, size);
    // The size test comes first because the header words up to offset 15 are read here and just
    // below.
    if (size < 16 || Load32(c, 0) != VO_CHUNK_TAG_VOCA) {
        *error = "not a chunk container";
        return false;
    }
    // The reads below treat stored words as offsets from the image's start, so an image already
    // relocated is refused.
    if ((Load32(c, 12) & VO_CHUNK_ARRAY_RELOCATED) != 0 || VoChunkArrayValidate(c, size) == 0) {
        *error = "a damaged chunk container";
        return false;
    }
    // Checked: the list records and the entry words lie inside the image, each entry's chunk with
    // its whole header and data inside the chunk area.
    const uint64_t headerSize = Load32(c, 8);
    const uint64_t lists = Load32(c, headerSize);
    // Two words precede the 8-byte list records, and the entry words of all lists follow in one
    // run. With a header of 16 and 2 lists, the records lie at 24 and 32 and the entries at 40.
    const uint64_t entries = headerSize + 8 + lists * 8;
    uint64_t total = 0;
    for (uint64_t k = 0; k < lists; ++k) total += Load32(c, headerSize + 8 + k * 8 + 4);
    for (uint64_t i = 0; i < total; ++i) {
        const uint32_t chunk = Load32(c, entries + i * 4);
        // A zero word is an empty slot and adds to no count.
        if (chunk == 0) continue;
        const int32_t kind = KindOfTag(Load32(c, chunk));
        if (kind >= 0) ++out->kindCounts[kind];
    }
    // The sound manager reads entry 0 of list 0, whatever its tag.
    const uint32_t first = lists > 0 && Load32(c, headerSize + 12) > 0 ? Load32(c, entries) : 0;
    if (soundEffects) {
        // Zero stands for no list, an empty first list or an empty first slot. The summary is
        // cleared again because the kind counts are already filled in.
        if (first == 0) {
            *out = ScriptBankSummary{};
            *error = "it holds no cue sheet entry";
            return false;
        }
        if (!ReadCueSheet(c, size, first, out, error)) {
            *out = ScriptBankSummary{};
            return false;
        }
    }
    error->clear();
    return true;
}

ScriptConstantLists ScriptConstantLists_Build(ScriptBankFileReader reader, void* context) {
    Reading reading{reader, context, {}};
    ScriptConstantLists lists;
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) AddBankAssets(reading, bank, &lists);
    // Packages by upper-case name, as the globals are ordered.
    std::vector<std::pair<std::string, const ScriptNamedValue*>> packages;
    for (size_t i = 0; i < kScriptSoundPackages.count; ++i)
        packages.emplace_back(UpperCase(kScriptSoundPackages.values[i].name), &kScriptSoundPackages.values[i]);
    // Only the upper-case text is compared; the pointers play no part in the order.
    std::sort(packages.begin(), packages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The upper-case key serves only for sorting. The package's own spelling is passed on, because
    // the bank name is made from it.
    for (const auto& [upper, package] : packages) AddPackageCues(reading, package->name, package->value, &lists);
    if (!reading.missing.empty()) {
        std::string names;
        for (const std::string& name : reading.missing) names += (names.empty() ? "" : ", ") + name;
        VoPrintWarning("[SceneMgr] named constants: %zu banks they are read from are not in the data (%s); "
                       "their constants are not installed\n",
                       reading.missing.size(), names.c_str());
    }
    return lists;
}

// The reference points into the kept object, so after ScriptConstantLists_Drop it sees empty lists
// until the next call, and pointers to earlier elements are dead.
const ScriptConstantLists& ScriptConstantLists_Get() {
    Kept& kept = TheKept();
    if (!kept.built) {
        kept.lists = ScriptConstantLists_Build(&ReadBankFile, nullptr);
        kept.built = true;
    }
    return kept.lists;
}

void ScriptConstantLists_Drop() {
    TheKept() = Kept{};
}
