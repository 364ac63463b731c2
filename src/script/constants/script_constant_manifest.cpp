/*
 * Parses a line-based text into a ScriptConstantManifest and keeps the result.
 * ParseScriptConstantManifest cuts the text into lines, skips blank ones and those starting with
 * '#', and hands the fields of the rest to ManifestParser. That parser remembers which group
 * (bank, package, subtitle set or body-part run) was opened last, and item lines are added to it.
 * The first error refuses the whole text, empties the output and reports the line number.
 * ScriptConstantManifest_Get reads the file once and remembers the outcome, failure included,
 * until ScriptConstantManifest_Drop.
 */
#include "script/constants/script_constant_manifest.h"

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "framework/base/vo_debug.h"
#include "framework/file/vo_file.h"
#include "game/bank_names.h"
#include "script/constants/script_constant_tables.h"

namespace {

// Counts a line's characters without its line ending.
constexpr uint64_t kManifestLineMax = 255;
constexpr size_t kManifestNameMax = 63;
// One more than the longest statement uses, so a single surplus field still reaches Arity and gets
// the message naming the statement; a fifth field is refused by SplitFields.
constexpr size_t kManifestFieldMax = 4;
constexpr int64_t kManifestCueLimit = 65536;

struct AssetKindName {
    const char* keyword;
    ScriptAssetKind kind;
};

// Keywords are matched exactly, so "mdl" is an unknown statement.
constexpr AssetKindName kAssetKinds[] = {
    {"CAM", ScriptAssetKind::Cam}, {"FONT", ScriptAssetKind::Font}, {"LIT", ScriptAssetKind::Lit},
    {"MAT", ScriptAssetKind::Mat}, {"MDL", ScriptAssetKind::Mdl},   {"MOT", ScriptAssetKind::Mot},
    {"PFB", ScriptAssetKind::Pfb},
};

// Spelled-out ranges keep the answer independent of the locale and need no cast for negative char
// values.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A leading digit is allowed, because Arity passes number fields such as a first cue or a gap
// count through this check too.
bool IsName(const std::string& field) {
    if (field.empty() || field.size() > kManifestNameMax) return false;
    for (char c : field)
        if (!IsNameChar(c)) return false;
    return true;
}

// A whole decimal number of at most 9 digits.
bool ParseCount(const std::string& field, int64_t* out) {
    // Nine digits give at most 999,999,999, so the value also fits an int32_t. Leading zeros are
    // accepted: "007" is 7.
    if (field.empty() || field.size() > 9) return false;
    int64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}

// Takes one statement at a time and writes straight into the caller's manifest, so after a failure
// that manifest is half filled and the caller has to clear it.
class ManifestParser {
public:
    explicit ManifestParser(ScriptConstantManifest* out) : m_Out(out) {}

    // False with the reason in m_Why.
    bool Statement(const std::vector<std::string>& f) {
        // Blank and '#' lines may still follow the end line, since the caller never passes them
        // on.
        if (m_Ended) return Fail("a statement follows the end line");
        const std::string& key = f[0];
        // The assignment yields true, so the end is recorded and reported only when the line has
        // no further field.
        if (key == "end") return Arity(f, 1) && (m_Ended = true);
        if (key == "bank") return Arity(f, 2) && OpenBank(f[1]);
        // The first cue number is optional. Any field count other than 3 is checked against 2, so
        // a bare "package" or one with too many fields fails.
        if (key == "package") return Arity(f, f.size() == 3 ? 3 : 2) && OpenPackage(f);
        if (key == "cue") return Arity(f, 2) && AddCue(f[1]);
        if (key == "set") return Arity(f, 2) && OpenSet(f[1]);
        if (key == "line") return Arity(f, 2) && AddLine(f[1]);
        if (key == "parts") return Arity(f, 3) && OpenRun(f[1], f[2]);
        if (key == "part") return Arity(f, 2) && AddPart(f[1]);
        if (key == "gap") return Arity(f, 2) && AddGap(f[1]);
        for (const AssetKindName& kind : kAssetKinds)
            if (key == kind.keyword) return Arity(f, 2) && AddAsset(kind.kind, f[1]);
        return Fail("unknown statement \"" + key + "\"");
    }

    bool Ended() const { return m_Ended; }
    const std::string& Why() const { return m_Why; }

private:
    // Returns false so that a check can record its reason and leave in one statement.
    bool Fail(std::string why) {
        m_Why = std::move(why);
        return false;
    }

    // The count includes the keyword, hence the minus one in the message. Every argument is also
    // checked as a name, so the handlers below receive only non-empty names of allowed characters.
    bool Arity(const std::vector<std::string>& f, size_t count) {
        if (f.size() != count) return Fail("\"" + f[0] + "\" takes " + std::to_string(count - 1) + " field(s)");
        for (size_t i = 1; i < f.size(); ++i)
            if (!IsName(f[i])) return Fail("\"" + f[i] + "\" is not a name of 1 to 63 letters, digits or '_'");
        return true;
    }

    // Names hold no blanks, so the joined key is unambiguous, and a bank and a package may share a
    // name. Openers call this after their other checks and before adding the group.
    bool Once(const std::string& what, const std::string& name) {
        if (!m_Opened.insert(what + " " + name).second) return Fail(what + " \"" + name + "\" is opened twice");
        return true;
    }

    bool OpenBank(const std::string& name) {
        const int32_t bank = Bank_FindByName(name.c_str());
        if (bank < 0) return Fail("\"" + name + "\" is not a bank");
        if (!Once("bank", name)) return false;
        m_Out->banks.push_back({bank, {}});
        // Has to go along with the push_back above: the Add methods trust m_Current to tell them
        // that back() is the open group.
        m_Current = Current::Bank;
        return true;
    }

    bool AddAsset(ScriptAssetKind kind, const std::string& name) {
        if (m_Current != Current::Bank) return Fail("an asset outside a bank");
        ScriptManifestBank& bank = m_Out->banks.back();
        // Only a repeat of both kind and name is refused, so one name may stand under MDL and MOT
        // in the same bank.
        for (const ScriptManifestAsset& asset : bank.assets)
            if (asset.kind == kind && asset.name == name) return Fail("asset \"" + name + "\" is listed twice");
        bank.assets.push_back({kind, name});
        return true;
    }

    bool OpenPackage(const std::vector<std::string>& f) {
        const int32_t package = ScriptSoundPackageIndex(f[1].c_str());
        if (package < 0) return Fail("\"" + f[1] + "\" is not a sound-effect package");
        int64_t first = 0;
        // Without a third field the numbering starts at 0; with one, 0 to 65535 is accepted.
        if (f.size() == 3 && (!ParseCount(f[2], &first) || first >= kManifestCueLimit))
            return Fail("first cue \"" + f[2] + "\" is not a number below 65536");
        if (!Once("package", f[1])) return false;
        m_Out->packages.push_back({package, static_cast<int32_t>(first), {}});
        m_Current = Current::Package;
        return true;
    }

    bool AddCue(const std::string& name) {
        if (m_Current != Current::Package) return Fail("a cue outside a package");
        ScriptManifestPackage& package = m_Out->packages.back();
        // The cue's number is the first cue plus the cues already listed. Starting at 65534, two
        // cues fit (65534 and 65535) and a third, at 65536, is refused.
        if (static_cast<int64_t>(package.firstCue) + static_cast<int64_t>(package.cues.size()) >= kManifestCueLimit)
            return Fail("cue \"" + name + "\" is numbered past 65535");
        package.cues.push_back(name);
        return true;
    }

    bool OpenSet(const std::string& name) {
        if (!ScriptIsSubtitleSet(name.c_str())) return Fail("\"" + name + "\" is not a subtitle set");
        if (!Once("set", name)) return false;
        m_Out->sets.push_back({name, {}});
        m_Current = Current::Set;
        return true;
    }

    bool AddLine(const std::string& name) {
        if (m_Current != Current::Set) return Fail("a line outside a subtitle set");
        m_Out->sets.back().lines.push_back(name);
        return true;
    }

    bool OpenRun(const std::string& word, const std::string& firstField) {
        int64_t first = 0;
        // The lookup runs only on a parsed number, so a malformed start and an unknown run both
        // end as -1 and share one message.
        const int32_t run = ParseCount(firstField, &first) && first <= INT32_MAX
                                ? ScriptBodyPartRunIndex(word.c_str(), static_cast<int32_t>(first))
                                : -1;
        if (run < 0) return Fail("no body-part run \"" + word + "\" starts at " + firstField);
        if (!Once("run", word + " " + firstField)) return false;
        m_Out->runs.push_back({run, {}});
        m_Current = Current::Run;
        return true;
    }

    bool AddPart(const std::string& name) {
        if (m_Current != Current::Run) return Fail("a part outside a body-part run");
        ScriptManifestRun& run = m_Out->runs.back();
        const ScriptBodyPartRun& fixed = kScriptBodyPartRuns[run.run];
        // Parts are placed by position and may not exceed the fixed run's count. A run left with
        // fewer parts is accepted.
        if (run.parts.size() >= static_cast<size_t>(fixed.count))
            return Fail(std::string("run ") + fixed.word + " holds " + std::to_string(fixed.count) + " parts");
        run.parts.push_back(name);
        return true;
    }

    // Fills positions with empty strings so that later parts keep their places: after 2 parts, a
    // gap of 3 puts the next part at index 5. A part line cannot carry an empty name, so an empty
    // string always marks a gap.
    bool AddGap(const std::string& countField) {
        if (m_Current != Current::Run) return Fail("a gap outside a body-part run");
        ScriptManifestRun& run = m_Out->runs.back();
        const ScriptBodyPartRun& fixed = kScriptBodyPartRuns[run.run];
        int64_t count = 0;
        if (!ParseCount(countField, &count) || count == 0) return Fail("gap \"" + countField + "\" is not a count");
        // With 8 of 10 places taken, a gap of 2 fits and a gap of 3 is refused before anything is
        // inserted.
        if (static_cast<int64_t>(run.parts.size()) + count > fixed.count)
            return Fail(std::string("run ") + fixed.word + " holds " + std::to_string(fixed.count) + " parts");
        run.parts.insert(run.parts.end(), static_cast<size_t>(count), std::string());
        return true;
    }

    // None holds until the first opener, so an item line before it is refused.
    enum class Current { None, Bank, Package, Set, Run };

    ScriptConstantManifest* m_Out;
    Current m_Current = Current::None;
    std::set<std::string> m_Opened;
    std::string m_Why;
    bool m_Ended = false;
};

// Splits a line at blanks; false when it holds more than kManifestFieldMax fields.
bool SplitFields(const char* begin, const char* end, std::vector<std::string>* fields) {
    // The caller reuses one vector for all lines, so the previous line's fields must go first.
    fields->clear();
    const char* p = begin;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        // Trailing blanks end here without producing an empty field.
        if (p == end) break;
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\t') ++p;
        if (fields->size() == kManifestFieldMax) return false;
        fields->emplace_back(start, p);
    }
    return true;
}

struct KeptManifest {
    // Tells "not tried yet" from "tried and failed", as both have a null manifest.
    bool read = false;
    std::unique_ptr<ScriptConstantManifest> manifest;
};

KeptManifest& Kept() {
    static KeptManifest kept;
    return kept;
}

// The whole file, or false.
bool ReadManifestFile(std::string* out) {
    VoFile file(kScriptConstantManifestAssign, kScriptConstantManifestFile);
    if (file.OpenReadSynch() == 0 || file.IsError() != 0) return false;
    // The data mounts read whole 2,048-byte sectors: the file's sectors (GetSize) are read, its
    // bytes (GetByteSize) kept.
    const int64_t sectors = file.GetSize();
    const int32_t size = file.GetByteSize();
    // An empty file counts as unreadable. The size is that of the whole sectors in bytes, so it
    // can never be below the file's own size.
    if (size <= 0 || sectors < size || sectors >= INT32_MAX) return false;
    out->resize(static_cast<size_t>(sectors));
    if (file.ReadSynch(out->data(), 0, static_cast<int32_t>(sectors)) == 0 || file.IsError() != 0) return false;
    // Cuts off the rest of the last sector, which would otherwise be parsed as text.
    out->resize(static_cast<size_t>(size));
    return true;
}

}  // namespace

bool ParseScriptConstantManifest(const char* text, uint64_t size, ScriptConstantManifest* out,
                                 std::string* error) {
    *out = ScriptConstantManifest{};
    ManifestParser parser(out);
    std::vector<std::string> fields;
    uint64_t at = 0;
    uint64_t lineNumber = 0;
    // Clears what the parser has already written, so a refused text leaves no partial manifest.
    // The line number is captured by reference and is the current one at the time of the call.
    auto refuse = [&](const std::string& why) {
        *out = ScriptConstantManifest{};
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (at < size) {
        ++lineNumber;
        // The search is bounded by the remaining size, so the text needs no terminating zero, and
        // a last line without a newline runs to the end.
        const void* newline = std::memchr(text + at, '\n', size - at);
        const uint64_t lineEnd = newline != nullptr ? static_cast<uint64_t>(static_cast<const char*>(newline) - text) : size;
        uint64_t contentEnd = lineEnd;
        // Accepts CRLF endings. The first test keeps an empty line from looking at the character
        // before it.
        if (contentEnd > at && text[contentEnd - 1] == '\r') --contentEnd;
        if (contentEnd - at > kManifestLineMax) return refuse("longer than 255 characters");
        const char* begin = text + at;
        const char* end = text + contentEnd;
        // After an unterminated last line this becomes size + 1, which also ends the loop.
        at = lineEnd + 1;
        const char* first = begin;
        while (first < end && (*first == ' ' || *first == '\t')) ++first;
        // A '#' opens a comment only as the first non-blank character; after a statement it is
        // refused by the character check below.
        if (first == end || *first == '#') continue;
        for (const char* p = first; p < end; ++p)
            if (*p != ' ' && *p != '\t' && !IsNameChar(*p))
                return refuse("holds a character outside names and blanks");
        if (!SplitFields(first, end, &fields)) return refuse("holds too many fields");
        // A line that gets here has a non-blank character, so fields holds at least the keyword
        // that Statement reads as f[0].
        if (!parser.Statement(fields)) return refuse(parser.Why());
    }
    if (!parser.Ended()) {
        lineNumber = lineNumber + 1;
        return refuse("the text ends before its end line");
    }
    error->clear();
    return true;
}

const ScriptConstantManifest* ScriptConstantManifest_Get() {
    KeptManifest& kept = Kept();
    if (kept.read) return kept.manifest.get();
    // Set before reading, so a failure is printed once and later calls just return null.
    kept.read = true;
    std::string text;
    if (!ReadManifestFile(&text)) {
        VoPrintError("[SceneMgr] named constants: %s%s cannot be read; only the fixed groups are installed\n",
                     kScriptConstantManifestAssign, kScriptConstantManifestFile);
        return nullptr;
    }
    // Parsed into a local object and kept only on success.
    auto manifest = std::make_unique<ScriptConstantManifest>();
    std::string error;
    if (!ParseScriptConstantManifest(text.data(), text.size(), manifest.get(), &error)) {
        VoPrintError("[SceneMgr] named constants: %s%s %s; only the fixed groups are installed\n",
                     kScriptConstantManifestAssign, kScriptConstantManifestFile, error.c_str());
        return nullptr;
    }
    kept.manifest = std::move(manifest);
    return kept.manifest.get();
}

// Destroys the manifest, so pointers handed out by ScriptConstantManifest_Get must not be used
// afterwards.
void ScriptConstantManifest_Drop() {
    Kept() = KeptManifest{};
}
