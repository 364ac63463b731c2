// The folder a frame-cost run plays in: a root below the build folder holding ShellData/ and a
// program folder with a fresh sample set, set up as the stage replay expects (the stage select
// off, stage 1 picked), and the benchmark program itself linked into it, because the game reads
// its data relative to the program's own folder.
#pragma once

#include <filesystem>
#include <string>

namespace framecost {

class RunFolder {
public:
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Writes the sample set and places the program; false with a message in *error.
    bool Prepare(std::string* error);
    std::filesystem::path Program() const { return m_Root / "prog"; }
    // The program linked into the folder.
    std::filesystem::path ProgramFile() const;
    // The recorded play of stage 1 the replay reads.
    std::filesystem::path GunDemo() const;

private:
    std::filesystem::path m_Root;
    // Taken when the run starts: a rebuild during a long run replaces the running program's file.
    std::filesystem::path m_ProgramName;
};

// The folder of the running program's executable.
std::filesystem::path ExecutableFolder();

}  // namespace framecost
