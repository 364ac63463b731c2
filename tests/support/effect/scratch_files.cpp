#include "support/effect/scratch_files.h"

#include <fstream>

#include "effect/core/qmx_env.h"
#include "effect/core/qmx_file.h"

namespace testsupport {

ScratchFiles::ScratchFiles(const char* folder) : m_Env(new QmxEnv()), m_Dir(std::filesystem::absolute(folder)) {
    g_QmxEnv = m_Env;
    m_Env->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
    std::filesystem::remove_all(m_Dir);
    std::filesystem::create_directories(m_Dir);
}

ScratchFiles::~ScratchFiles() {
    g_QmxEnv = nullptr;
    m_Env->DeleteThis(1);
    std::filesystem::remove_all(m_Dir);
}

std::string ScratchFiles::Write(const char* name, const std::string& contents) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

}  // namespace testsupport
