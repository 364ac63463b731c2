#include "entry/log_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ReadTerminal(std::FILE* terminal) {
    std::fflush(terminal);
    std::rewind(terminal);
    std::string text;
    char chunk[512];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, terminal)) > 0) text.append(chunk, got);
    return text;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class LogOutputTest : public testing::Test {
protected:
    void SetUp() override {
        m_Root = fs::temp_directory_path() / ("vo_log_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "program");
        m_Terminal = std::tmpfile();
        ASSERT_NE(m_Terminal, nullptr);
        m_Config.programFolder = (m_Root / "program").string() + "/";
        m_Config.stateFolder = (m_Root / "state" / "vo_game").string();
        m_Config.terminal = m_Terminal;
        VoDebugInitDefaults();
    }
    void TearDown() override {
        LogOutput_Close();
        if (m_Terminal != nullptr) std::fclose(m_Terminal);
        fs::remove_all(m_Root);
    }

    // What the game prints in a typical start: info lines, a warning, an error and a message
    // that repeats every frame.
    static void PrintSample() {
        VoPrintInfo("AfsMgr_Init()");
        VoPrintWarning("STDSHADER SIZE %d", 16384);
        VoPrintf("modecontrol: ReqFreeAllDataBank\n");
        VoPrintfError("[ScriptMgr]Error(%d):%s\n", 2, "attempt to call a nil value");
        // Plain lines that merely look like the printer's warnings or the device's reports.
        VoPrintf("00000000/plain text with a warning's prefix\n");
        VoPrintf("[d3d9] plain text with the device's prefix\n");
        d3d9::Log("CreateTexture: size 0 x 0 refused");
        VoPrintWarning("cannot read %s", ".\\fs\\bank\\se_hit.bnk");
        for (int frame = 0; frame < 120; ++frame) VoPrintError("boot: no compositor");
        VoPrintInfo("TaskInit()");
    }

    fs::path m_Root;
    std::FILE* m_Terminal = nullptr;
    LogOutputConfig m_Config;
};

TEST_F(LogOutputTest, TheLogTakesEverythingAndTheTerminalOnlyWarningsAndErrors) {
    ASSERT_TRUE(LogOutput_Open(m_Config));
    EXPECT_EQ(LogOutput_GetPath(), m_Config.programFolder + "game.log");
    PrintSample();
    LogOutput_Close();

    const std::string log = ReadAll(m_Root / "program" / "game.log");
    const std::string terminal = ReadTerminal(m_Terminal);
    for (const char* line : {"AfsMgr_Init()\n", "STDSHADER SIZE 16384\n", "modecontrol: ReqFreeAllDataBank\n",
                             "boot: no compositor\n", "TaskInit()\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(terminal.find("boot: no compositor\n"), std::string::npos);
    EXPECT_NE(terminal.find("[ScriptMgr]Error(2):attempt to call a nil value\n"), std::string::npos);
    EXPECT_NE(terminal.find("[d3d9] CreateTexture: size 0 x 0 refused\n"), std::string::npos);
    EXPECT_EQ(terminal.find("STDSHADER SIZE"), std::string::npos);
    EXPECT_EQ(terminal.find("AfsMgr_Init()"), std::string::npos);
    EXPECT_EQ(terminal.find("ReqFreeAllDataBank"), std::string::npos);
    // The level decides, not the text.
    for (const char* plain : {"plain text with a warning's prefix", "plain text with the device's prefix"}) {
        EXPECT_EQ(terminal.find(plain), std::string::npos) << plain;
        EXPECT_NE(log.find(plain), std::string::npos) << plain;
    }
    // Paths in the host's form on both.
    for (const std::string* text : {&log, &terminal})
        EXPECT_NE(text->find("00000000/cannot read ./fs/bank/se_hit.bnk\n"), std::string::npos) << *text;

    // The per-frame message is written once, then noted with its count (at 100 and at the close).
    EXPECT_EQ(Count(log, "boot: no compositor\n"), 1u);
    EXPECT_NE(log.find("boot: no compositor [seen 100 times]\n"), std::string::npos);
    EXPECT_NE(log.find("boot: no compositor [seen 120 times]\n"), std::string::npos);
    EXPECT_EQ(Count(terminal, "boot: no compositor\n"), 1u);
}

// Lines that never come again (they carry a counter or a time) are forgotten once the table of
// remembered lines fills, so that a cabinet's log keeps a bounded memory over weeks; a repeating
// line keeps its count through any number of them.
TEST_F(LogOutputTest, LinesSeenOnceAreForgottenAndRepeatingOnesKeepTheirCounts) {
    ASSERT_TRUE(LogOutput_Open(m_Config));
    VoPrintInfo("seen early only");
    // A line longer than the table can hold, handed over in pieces, is written each time.
    const std::string piece(200, 'x');
    for (int copy = 0; copy < 2; ++copy) {
        for (int i = 0; i < 100; ++i) VoPrintf("%s", piece.c_str());
        VoPrintf("\n");
    }
    for (int game = 0; game < 5000; ++game) {
        VoPrintInfo("modecontrol: start CGameMgr (%d)", game);
        VoPrintInfo("stage: loading");
    }
    VoPrintInfo("seen early only");
    LogOutput_Close();

    const std::string log = ReadAll(m_Root / "program" / "game.log");
    EXPECT_EQ(Count(log, "modecontrol: start CGameMgr (4999)\n"), 1u);
    EXPECT_EQ(Count(log, "stage: loading\n"), 1u);
    EXPECT_NE(log.find("stage: loading [seen 1000 times]\n"), std::string::npos);
    EXPECT_NE(log.find("stage: loading [seen 5000 times]\n"), std::string::npos);
    // Forgotten among the others, it is written again in full when it comes back.
    EXPECT_EQ(Count(log, "seen early only\n"), 2u);
    EXPECT_EQ(log.find("seen early only [seen"), std::string::npos);
    EXPECT_EQ(Count(log, "\n" + std::string(20000, 'x') + "\n"), 2u);
}

// The warning-level lines every start prints to report progress go to the log only; a warning
// that merely contains such words still reaches the terminal.
TEST_F(LogOutputTest, ProgressLinesAtWarningLevelStayInTheLog) {
    ASSERT_TRUE(LogOutput_Open(m_Config));
    VoPrintWarning("STDSHADER SIZE %d", 2048);
    VoPrintWarning("SHADER_PATH %s", "shader+");
    VoPrintWarning("assigned: %s as %s.", "FSYS+", "VOFS_DEVICE_HOST");
    VoPrintWarning("unassigned: %s as %s.", "DATA+", "./fs/data");
    VoPrintWarning("texture load: %s", "assigned: not a progress line");
    VoPrintf("SHADER_PATH shader+ without the prefix\n");
    LogOutput_Close();
    const std::string log = ReadAll(m_Root / "program" / "game.log");
    const std::string terminal = ReadTerminal(m_Terminal);
    for (const char* line : {"00000000/STDSHADER SIZE 2048\n", "00000000/SHADER_PATH shader+\n",
                             "00000000/assigned: FSYS+ as VOFS_DEVICE_HOST.\n",
                             "00000000/unassigned: DATA+ as ./fs/data.\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
        EXPECT_EQ(terminal.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(terminal, "00000000/texture load: assigned: not a progress line\n");
}

TEST_F(LogOutputTest, VoLogAllShowsEverythingOnTheTerminal) {
    m_Config.terminalAll = true;
    ASSERT_TRUE(LogOutput_Open(m_Config));
    PrintSample();
    LogOutput_Close();
    const std::string terminal = ReadTerminal(m_Terminal);
    EXPECT_NE(terminal.find("AfsMgr_Init()\n"), std::string::npos);
    EXPECT_NE(terminal.find("modecontrol: ReqFreeAllDataBank\n"), std::string::npos);
    EXPECT_EQ(Count(terminal, "boot: no compositor\n"), 1u);
}

TEST_F(LogOutputTest, EachStartReplacesTheLog) {
    ASSERT_TRUE(LogOutput_Open(m_Config));
    VoPrintInfo("first run");
    LogOutput_Close();
    ASSERT_TRUE(LogOutput_Open(m_Config));
    VoPrintInfo("second run");
    LogOutput_Close();
    const std::string log = ReadAll(m_Root / "program" / "game.log");
    EXPECT_EQ(log.find("first run"), std::string::npos);
    EXPECT_NE(log.find("second run\n"), std::string::npos);
}

TEST_F(LogOutputTest, AnUnwritableProgramFolderSendsTheLogToTheStateFolder) {
    m_Config.programFolder = (m_Root / "missing" / "program").string() + "/";
    ASSERT_TRUE(LogOutput_Open(m_Config));
    EXPECT_EQ(LogOutput_GetPath(), m_Config.stateFolder + "/game.log");
    VoPrintInfo("in the state folder");
    LogOutput_Close();
    EXPECT_NE(ReadAll(fs::path(m_Config.stateFolder) / "game.log").find("in the state folder\n"),
              std::string::npos);

    // Neither folder: the output stays on the terminal and says why.
    m_Config.stateFolder.clear();
    EXPECT_FALSE(LogOutput_Open(m_Config));
    EXPECT_NE(ReadTerminal(m_Terminal).find("cannot write game.log"), std::string::npos);
}

// The line observer sees each line whole, however the printer hands it over, and every repeat
// the log itself counts instead of writing.
std::vector<std::string> g_Observed;

TEST_F(LogOutputTest, TheLineObserverSeesEveryWholeLineRepeatsIncluded) {
    g_Observed.clear();
    ASSERT_TRUE(LogOutput_Open(m_Config));
    LogOutput_SetLineObserver([](std::string_view line) { g_Observed.emplace_back(line); });
    VoPrintf("stage2: ");
    VoPrintf("vehicles\nnext ");
    VoPrintf("line\n");
    for (int frame = 0; frame < 3; ++frame) VoPrintf("per frame\n");
    LogOutput_SetLineObserver(nullptr);
    VoPrintf("unobserved\n");
    LogOutput_Close();
    EXPECT_EQ(g_Observed, (std::vector<std::string>{"stage2: vehicles\n", "next line\n", "per frame\n",
                                                    "per frame\n", "per frame\n"}));
}

}  // namespace
