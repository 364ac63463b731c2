/*
 * Lays out a private folder on disk for one run and removes it again when the RunFolder object
 * goes away. The constructor only works out paths; Prepare does the file work in a fixed order,
 * since the sample_data program writes into the folder made first, and the settings edited next
 * must already be there when it has finished. The object has to outlive whatever runs from the
 * folder.
 */
#include "frame_cost_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace framecost {

namespace fs = std::filesystem;

namespace {

// The build folder: the benchmark programs sit in its bench/ folder.
fs::path BuildFolder() {
    return ExecutableFolder().parent_path();
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

fs::path ExecutableFolder() {
    return fs::canonical("/proc/self/exe").parent_path();
}

RunFolder::RunFolder()
    : m_Root(BuildFolder() / "bench_runs" / ("frame_cost_" + std::to_string(getpid()))),
      m_ProgramName(fs::canonical("/proc/self/exe").filename()) {}

RunFolder::~RunFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_Root, ignored);
}

fs::path RunFolder::ProgramFile() const {
    return Program() / m_ProgramName;
}

fs::path RunFolder::GunDemo() const {
    return Program() / "demo/stage1_gun_demo.bin";
}

bool RunFolder::Prepare(std::string* error) {
    std::error_code failed;
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(m_Root, failed);
    fs::create_directories(Program(), failed);
    if (!failed) fs::copy(BuildFolder() / "fs", Program() / "fs", fs::copy_options::recursive, failed);
    if (failed) {
        *error = "cannot copy " + (BuildFolder() / "fs").string() + ": " + failed.message();
        return false;
    }
    const fs::path log = m_Root / "sample_data.txt";
    const std::string command = "'" + (BuildFolder() / "sample_data").string() + "' '" + Program().string() +
                                "' >'" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // Covers a shell that could not be started, an end by signal and a nonzero exit code.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "sample_data failed: " + ReadText(log);
        return false;
    }
    // The replay was recorded with the stage select off, where the select picks stage 1 by itself.
    const fs::path settings = m_Root / "ShellData/GameSettings.ini";
    std::string text = ReadText(settings);
    const std::string on = "SELECT STAGE=ON";
    const size_t at = text.find(on);
    // A missing settings file reads as empty text, so it ends here too.
    if (at == std::string::npos) {
        *error = "no stage select setting in " + settings.string();
        return false;
    }
    text.replace(at, on.size(), "SELECT STAGE=OFF");
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
    std::ofstream(Program() / "autoteststage.txt") << "0\n";
    // A hard link, because /proc/self/exe would resolve a symbolic one back to the build folder.
    // Where linking fails, as across file systems, a copy does the same job.
    fs::create_hard_link(fs::canonical("/proc/self/exe"), ProgramFile(), failed);
    if (failed) fs::copy_file(fs::canonical("/proc/self/exe"), ProgramFile(), failed);
    if (failed) {
        *error = "cannot place the program in " + Program().string() + ": " + failed.message();
        return false;
    }
    return true;
}

}  // namespace framecost
