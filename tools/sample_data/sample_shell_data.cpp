// Default cabinet and operator settings in ShellData/ beside the program folder.
#include <fstream>
#include <stdexcept>

#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

constexpr const char* kShellData =
    "[Credit]\n"
    "Freeplay=0\n"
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

void WriteIfAbsent(const std::filesystem::path& path, const char* text) {
    if (std::filesystem::exists(path)) return;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void WriteShellData(const std::filesystem::path& programFolder) {
    std::filesystem::path program = std::filesystem::absolute(programFolder).lexically_normal();
    if (!program.has_filename()) program = program.parent_path();
    const std::filesystem::path folder = program.parent_path() / "ShellData";
    WriteIfAbsent(folder / "ShellData.ini", kShellData);
    WriteIfAbsent(folder / "GameSettings.ini", kGameSettings);
}

}  // namespace sampledata
