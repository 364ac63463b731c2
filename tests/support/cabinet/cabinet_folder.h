// A cabinet folder layout in a temporary directory, entered for the test's lifetime:
//   <tmp>/ShellData/  <tmp>/GameData/  <tmp>/Game/ (the current directory)
#pragma once

#include <string>

#include "support/platform/win32/temp_dir.h"

namespace testsupport {

class CabinetFolder {
public:
    CabinetFolder();
    ~CabinetFolder();
    CabinetFolder(const CabinetFolder&) = delete;
    CabinetFolder& operator=(const CabinetFolder&) = delete;

    void WriteShellDataIni(const std::string& text) const;
    // The ranking file seen from the game folder: "../GameData/RankData.json".
    std::string RankFile() const;
    void RemoveGameDataFolder() const;
    const std::string& Root() const { return m_Dir.Path(); }

private:
    TempDir m_Dir;
    std::string m_SavedDirectory;
};

}  // namespace testsupport
