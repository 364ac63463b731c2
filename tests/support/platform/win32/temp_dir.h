// A temporary folder removed with its content at the end of the test.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    // Writes a file below the folder (creating sub-folders) and returns its full path.
    std::string Write(const std::string& relative, const std::string& content) const;

private:
    std::string m_Path;
};

}  // namespace testsupport
