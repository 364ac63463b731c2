// A scratch folder and a runtime environment whose file server opens disk paths, for tests of
// code that reads and writes files through QmxFile.
#pragma once

#include <filesystem>
#include <string>

class QmxEnv;

namespace testsupport {

class ScratchFiles {
public:
    // A folder of the running test inside `folder` (relative to the working directory), emptied
    // first and removed afterwards.
    explicit ScratchFiles(const char* folder);
    ~ScratchFiles();
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;

    // Writes the file and returns its full path.
    std::string Write(const char* name, const std::string& contents) const;
    std::string Path(const char* name) const { return (m_Dir / name).string(); }
    const std::filesystem::path& Dir() const { return m_Dir; }

private:
    QmxEnv* m_Env;
    std::filesystem::path m_Dir;
};

}  // namespace testsupport
