#include "support/effect/scratch_files.h"

#include <fstream>

#include <gtest/gtest.h>

#include "effect/core/qmx_env.h"
#include "effect/core/qmx_file.h"

namespace testsupport {

namespace {

// Tests of one fixture run in parallel, so each gets its own folder inside the named one.
std::filesystem::path FolderOfThisTest(const char* folder) {
    std::filesystem::path dir = std::filesystem::absolute(folder);
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        dir /= std::string(test->test_suite_name()) + "." + test->name();
    return dir;
}

}  // namespace

ScratchFiles::ScratchFiles(const char* folder) : m_Env(new QmxEnv()), m_Dir(FolderOfThisTest(folder)) {
    g_QmxEnv = m_Env;
    m_Env->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
    std::filesystem::remove_all(m_Dir);
    std::filesystem::create_directories(m_Dir);
}

ScratchFiles::~ScratchFiles() {
    g_QmxEnv = nullptr;
    m_Env->DeleteThis(1);
    // The named folder stays: removing it when it looks empty races with a test of the same fixture
    // in another process that is creating its own folder inside it.
    std::filesystem::remove_all(m_Dir);
}

std::string ScratchFiles::Write(const char* name, const std::string& contents) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

}  // namespace testsupport
