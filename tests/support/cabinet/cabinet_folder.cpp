/*
 * Builds the folder tree and moves the process into its Game folder, so that relative paths such
 * as "../GameData" resolve inside the tree until the destructor restores the old directory.
 */
#include "support/cabinet/cabinet_folder.h"

#include <filesystem>

namespace testsupport {

CabinetFolder::CabinetFolder() : m_SavedDirectory(std::filesystem::current_path().string()) {
    std::filesystem::create_directories(m_Dir.Path() + "/ShellData");
    std::filesystem::create_directories(m_Dir.Path() + "/GameData");
    std::filesystem::create_directories(m_Dir.Path() + "/Game");
    std::filesystem::current_path(m_Dir.Path() + "/Game");
}

CabinetFolder::~CabinetFolder() {
    // The members are destroyed after this body, so the process has left the tree before m_Dir
    // goes.
    std::filesystem::current_path(m_SavedDirectory);
}

void CabinetFolder::WriteShellDataIni(const std::string& text) const {
    m_Dir.Write("ShellData/ShellData.ini", text);
}

std::string CabinetFolder::RankFile() const {
    return m_Dir.Path() + "/GameData/RankData.json";
}

void CabinetFolder::RemoveGameDataFolder() const {
    std::filesystem::remove_all(m_Dir.Path() + "/GameData");
}

}  // namespace testsupport
