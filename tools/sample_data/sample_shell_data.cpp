// Default cabinet and operator settings in ShellData/ beside the program folder.
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

// Both guns get the same range, 100 to 200 on each axis.
constexpr const char* kShellData =
    "[Credit]\n"
    "Freeplay=1\n"
    "[Player1Gun]\n"
    "Xmin=100\nXmax=200\nYmin=100\nYmax=200\n"
    "[Player2Gun]\n"
    "Xmin=100\nXmax=200\nYmin=100\nYmax=200\n";

constexpr const char* kGameSettings =
    "[GameSettings]\n"
    "LANGUAGE=ENGLISH\n"
    "GAME DIFFICULTY=NORMAL\n"
    "ADVERTISE SOUND=NORMAL\n"
    "REVIVAL=ON\n"
    "CONTINUE COUNTDOWN=10\n"
    "ENEMY BOOST=OFF\n"
    "KIDS MODE=OFF\n"
    "SELECT STAGE=ON\n"
    "ENGLISH SUBTITLES=ON\n";

}  // namespace

// Each file is tested on its own: if only one is missing, that one is written with the defaults
// and the other keeps the user's values. A failure on the first throws before the second is tried.
void WriteShellData(const std::filesystem::path& programFolder) {
    const std::filesystem::path folder = RootFolder(programFolder) / "ShellData";
    WriteFileIfAbsent(folder / "ShellData.ini", kShellData);
    WriteFileIfAbsent(folder / "GameSettings.ini", kGameSettings);
}

}  // namespace sampledata
