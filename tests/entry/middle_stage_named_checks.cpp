#include "middle_stage_named_checks.h"

#include "program_run.h"

namespace entrytest {

namespace {

// Each named type by type id and name, and how it leaves: shot down by auto play or removed by the script.
struct NamedType {
    int type;
    const char* name;
    bool defeated;
};

constexpr NamedType kNamedTypes[] = {
    {23, "TUSKFANG", true},      {24, "EVILZEPHYRKIN", true},       {25, "EVILZEPHYRKIN_DECOY", true},
    {26, "EVILCRAGWHEEL", true}, {27, "EVILCRAGWHEEL_CHAIN", true}, {28, "EVILVALORIN", false},
    {30, "ELEVATORDOOR", false}, {31, "OFFICEDOOR", false},         {32, "CONTAINER", false},
    {37, "PTERANODON", false},   {39, "ZEPHYRKIN", false},          {40, "CRAGWHEEL", false},
    {41, "VALORIN", false},
};

// Lines the waves print where the forms' own reactions ran as the script asked.
constexpr const char* kNamedMilestones[] = {
    "named container blows up",
    "named actors fire and change their models",
    "named pteranodon flounders",
    "named evil valorin fires both guns",
    "named evil zephyrkin hurt",
    "named decoys vanish and break",
    "named evil cragwheels hurt",
    "named tuskfang hurt",
    "named chain breaks",
    // A mark shot off the evil Zephyrkin's body reports through the callback the stage defines.
    "named EvilZephyrkin mark on part 65536 shot off",
    // The real shots of the evil Valorin (one of its two arm guns), the evil Zephyrkin and a decoy
    // reach the players.
    "(attacker type 28,",
    "(attacker type 24,",
    "(attacker type 25,",
};

// The chain's break leaves its 28 links as loose pieces (breakables 9001-9028 in the digests),
// which go when the break's time is up.
constexpr const char* kChainPiecesLeft = " 9028:100.0";
constexpr const char* kChainPiecesGone = " 9028:-";

// Lines that say a form found less in its bank than it asks for: a model, or a node of one.
constexpr const char* kNamedDataFaults[] = {"holds no model", "is missing", "is outside the model"};

std::string FamilyLines(const std::vector<std::string>& lines, int64_t from, int64_t to) {
    std::string quoted;
    for (int64_t i = from; i >= 0 && i < to; ++i)
        if (lines[static_cast<size_t>(i)].find("stage2: named") != std::string::npos)
            quoted += lines[static_cast<size_t>(i)] + "\n";
    return quoted;
}

}  // namespace

testing::AssertionResult ShowsNamedFamilyPlayed(const std::vector<std::string>& lines) {
    const int64_t start = FindLine(lines, "stage2: named", 0);
    const int64_t end = FindLine(lines, "stage2: end", start);
    if (start < 0 || end < 0)
        return testing::AssertionFailure() << "no named family between stage 2's start and end";
    auto within = [&](const std::string& text) {
        const int64_t at = FindLine(lines, text, start);
        return at >= 0 && at < end;
    };
    // The creation line names the type by number and by name: "named 23 created: id 531 TUSKFANG".
    auto created = [&](const std::string& type, const std::string& name) {
        for (int64_t at = FindLine(lines, type + "created: id ", start); at >= 0 && at < end;
             at = FindLine(lines, type + "created: id ", at + 1)) {
            const std::string& line = lines[static_cast<size_t>(at)];
            if (line.size() > name.size() &&
                line.compare(line.size() - name.size() - 1, name.size() + 1, " " + name) == 0)
                return true;
        }
        return false;
    };
    std::string missing;
    for (const NamedType& named : kNamedTypes) {
        const std::string type = "named " + std::to_string(named.type) + " ";
        if (!created(type, named.name)) missing += type + "(" + named.name + ") not created\n";
        const char* leaves = named.defeated ? "defeated: id" : "removed: id";
        if (!within(type + leaves)) missing += type + "(" + named.name + ") not " + leaves + "\n";
    }
    for (const char* milestone : kNamedMilestones)
        if (!within(milestone)) missing += std::string("no \"") + milestone + "\"\n";
    for (const char* fault : kNamedDataFaults)
        if (within(fault)) missing += lines[static_cast<size_t>(FindLine(lines, fault, start))] + "\n";
    const int64_t pieces = FindLine(lines, kChainPiecesLeft, start);
    const int64_t gone = FindLine(lines, kChainPiecesGone, pieces);
    if (pieces < 0 || pieces >= end || gone < 0 || gone >= end)
        missing += "the chain's 28 pieces did not come and go\n";
    if (within("was not defeated")) missing += "a robot auto play should shoot down stood to the end\n";
    // The Tuskfang's phases come in order as its life falls under the shots, before its defeat.
    int64_t at = start;
    for (const char* step : {"named tuskfang phase 2 at life", "named tuskfang phase 3 at life", "named 23 defeated: id 531"}) {
        const int64_t next = FindLine(lines, step, at);
        if (next < 0 || next >= end) {
            missing += std::string("no \"") + step + "\" after the Tuskfang's earlier steps\n";
            break;
        }
        at = next;
    }
    if (missing.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << missing << "the family's lines:\n"
                                       << FamilyLines(lines, start, end);
}

}  // namespace entrytest
