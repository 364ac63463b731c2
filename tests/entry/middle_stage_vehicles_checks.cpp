/*
 * Decides from a stage 2 log whether the vehicle family did its part, by looking for fixed pieces
 * of text taken from two tables. One table gives a vehicle's id, form and way of leaving, from
 * which a creation line and an end line are composed; the other holds milestone lines word for
 * word. Whatever is not found is collected rather than ending the check, so one failure shows the
 * complete list, followed by the stage's own lines for context.
 */
#include "middle_stage_vehicles_checks.h"

#include "program_run.h"

namespace entrytest {

namespace {

// How a vehicle leaves: shot down (and still there, as a wreck or what it left), gone by itself
// when shot (the motorcycle blows up and removes itself at once), or taken off by the script.
enum class VehicleEnd { kDefeated, kGone, kRemoved };

struct VehicleCase {
    int id;
    const char* form;
    VehicleEnd end;
};

// The vehicles that change form (411, 412, 414 and 415) have no row here; their steps are looked
// for as milestones. The two TRANSPORTER rows share a form, so only the id tells their lines
// apart.
const VehicleCase kVehicleCases[] = {
    {401, "C01", VehicleEnd::kDefeated},
    {402, "C11", VehicleEnd::kDefeated},
    {403, "C03", VehicleEnd::kDefeated},
    {413, "C02", VehicleEnd::kGone},
    {421, "C04", VehicleEnd::kRemoved},
    {422, "F04", VehicleEnd::kDefeated},
    {431, "CAR_VASK", VehicleEnd::kRemoved},
    {432, "CAR_ZEPHYRKIN", VehicleEnd::kRemoved},
    {433, "CAR_VALORIN", VehicleEnd::kRemoved},
    {434, "CAR_CRAGWHEEL", VehicleEnd::kRemoved},
    {435, "CAR_EVILZEPHYRKIN", VehicleEnd::kRemoved},
    {436, "CAR_EVILCRAGWHEEL", VehicleEnd::kRemoved},
    {1314, "TRANSPORTER", VehicleEnd::kRemoved},
    {1326, "TRANSPORTER", VehicleEnd::kRemoved},
    {441, "B2C", VehicleEnd::kDefeated},
    {442, "B2R", VehicleEnd::kDefeated},
    {451, "VOIDSHRIEK", VehicleEnd::kRemoved},
    {452, "AEROLIS", VehicleEnd::kRemoved},
    {453, "TEMPESTCRASHER", VehicleEnd::kRemoved},
};

// Milestones that the script says when the game has done them.
const char* const kVehicleMilestones[] = {
    "stage2: C01 401 laid and cleared its tracks",
    "stage2: C03 rams the players",
    "stage2: C01 411 transforms into E01",
    "stage2: C11 412 transforms into E01",
    "stage2: C02 414 transforms into E01",
    "stage2: E01 415 transforms into C01",
    "stage2: vehicle 415 C01 defeated, leaving E01",
    "stage2: vehicle 411 E01 defeated",
    "stage2: vehicle 412 E01 defeated",
    "stage2: CAR_ZEPHYRKIN 432 shows its event body",
    "stage2: CAR_ZEPHYRKIN 432 shows its normal body",
    "stage2: TRANSPORTER 1314 explodes",
    "stage2: TRANSPORTER 1326 explodes",
    "stage2: B2C 441 fires",
    "stage2: B2C 441 last shot by a missile: false",
    "stage2: B2C 441 bursts, leaving B2R",
    "stage2: VOIDSHRIEK 451 has shown its script functions",
    // Its life is the script's: each mark shot off takes a third and moves it on a phase.
    "stage2: VOIDSHRIEK 451 mark 1 shot off, life 20 of 30",
    "stage2: VOIDSHRIEK 451 phase 2",
    "stage2: VOIDSHRIEK 451 mark 2 shot off, life 10 of 30",
    "stage2: VOIDSHRIEK 451 phase 3",
    "stage2: VOIDSHRIEK 451 mark 3 shot off, life 0 of 30",
    "stage2: VOIDSHRIEK 451 breaks apart",
    "stage2: AEROLIS 452 has shown its script functions",
    "stage2: AEROLIS 452 breaks apart",
    "stage2: TEMPESTCRASHER 453 has shown its script functions",
    "stage2: TEMPESTCRASHER 453 breaks apart",
};

// Picks the log lines quoted under a failure. The match is case-sensitive, so a line saying only
// "enemy" in small letters is left out unless it also has "stage2: ".
std::string StageTwoLines(const std::vector<std::string>& lines) {
    std::string said;
    for (const std::string& line : lines)
        if (line.find("stage2: ") != std::string::npos || line.find("Enemy") != std::string::npos) said += line + "\n";
    return said;
}

}  // namespace

testing::AssertionResult ShowsVehicleFamily(const std::vector<std::string>& lines) {
    std::vector<std::string> missing;
    for (const VehicleCase& vehicle : kVehicleCases) {
        // The closing space ends the id, so that text for 401 cannot match a longer number such as
        // 4010.
        const std::string name = "stage2: vehicle " + std::to_string(vehicle.id) + " ";
        const int64_t created = FindLine(lines, name + vehicle.form + " created", 0);
        if (created < 0) missing.push_back(name + vehicle.form + " created");
        // The removal line carries no form while the other two do: 401 needs "stage2: vehicle 401
        // C01 defeated", 413 needs "stage2: vehicle 413 C02 gone", 421 needs "stage2: vehicle 421
        // removed".
        const std::string end = vehicle.end == VehicleEnd::kDefeated ? name + vehicle.form + " defeated"
                                : vehicle.end == VehicleEnd::kGone   ? name + vehicle.form + " gone"
                                                                     : name + "removed";
        // The search starts from the creation line, so an end logged before it does not count.
        if (FindLine(lines, end, created) < 0) missing.push_back(end);
    }
    // Each milestone is searched from the top of the log, so the table's order is for the reader
    // and is not checked.
    for (const char* milestone : kVehicleMilestones)
        if (FindLine(lines, milestone, 0) < 0) missing.push_back(milestone);
    if (missing.empty()) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    for (const std::string& line : missing) failure << "missing \"" << line << "\"\n";
    return failure << "the stage's lines:\n" << StageTwoLines(lines);
}

}  // namespace entrytest
