#include <gtest/gtest.h>

#include <string>

#include "platform/win32/ini.h"
#include "support/platform/win32/temp_dir.h"

namespace {

const char kIni[] =
    "; cabinet settings\r\n"
    "[Credit]\r\n"
    "FreePlay = 1\r\n"
    "\r\n"
    "[Player1Gun]\n"
    "Xmin=120\n"
    "  xmax  =  -35  \n"
    "Name = \"quoted value\"\n"
    "Single='x'\n"
    "Hex=0x1F\n"
    "Bad=abc\n"
    "Empty=\n"
    "Tail=12px\n"
    "Xmin=999\n"
    "[player1gun]\n"
    "Ymin=5\n";

class Ini : public testing::Test {
protected:
    void SetUp() override { m_File = m_Dir.Write("ShellData/ShellData.ini", kIni); }
    testsupport::TempDir m_Dir;
    std::string m_File;
};

}  // namespace

TEST_F(Ini, IntegersWithWin32Semantics) {
    struct Case {
        const char* section;
        const char* key;
        int defaultValue;
        UINT expected;
    } cases[] = {
        {"Credit", "FreePlay", 7, 1},
        {"CREDIT", "freeplay", 7, 1},         // case-insensitive section and key
        {"Player1Gun", "Xmin", 0, 120},       // first of two equal keys
        {"Player1Gun", "XMAX", 0, 0u - 35u},  // signed, blanks trimmed
        {"Player1Gun", "Hex", 0, 31},
        {"Player1Gun", "Bad", 9, 0},  // present but no digits
        {"Player1Gun", "Empty", 9, 9},
        {"Player1Gun", "Tail", 0, 12},
        {"Player1Gun", "Ymin", 3, 3},  // a second section of the same name is not read
        {"Player2Gun", "Xmin", 44, 44},
        {"Credit", "Missing", -1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, c.defaultValue, m_File.c_str()), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST_F(Ini, MissingFileOrNullFileNameGivesTheDefault) {
    EXPECT_EQ(GetPrivateProfileIntA("Credit", "FreePlay", 5, nullptr), 5u);
    EXPECT_EQ(GetPrivateProfileIntA("Credit", "FreePlay", 5, (m_Dir.Path() + "/none.ini").c_str()), 5u);
    char buffer[32];
    EXPECT_EQ(GetPrivateProfileStringA("Credit", "FreePlay", "dflt  ", buffer, sizeof(buffer), nullptr), 4u);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(GetPrivateProfileStringA("Credit", "FreePlay", nullptr, buffer, sizeof(buffer), nullptr), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(Ini, WindowsSeparatorsAndWrongCaseStillFindTheFile) {
    std::string windowsPath = m_Dir.Path() + "\\shelldata\\SHELLDATA.INI";
    EXPECT_EQ(GetPrivateProfileIntA("Credit", "FreePlay", 0, windowsPath.c_str()), 1u);
}

TEST_F(Ini, StringsAreTrimmedUnquotedAndTruncated) {
    char buffer[64];
    EXPECT_EQ(GetPrivateProfileStringA("Player1Gun", "Name", "", buffer, sizeof(buffer), m_File.c_str()), 12u);
    EXPECT_STREQ(buffer, "quoted value");
    GetPrivateProfileStringA("Player1Gun", "Single", "", buffer, sizeof(buffer), m_File.c_str());
    EXPECT_STREQ(buffer, "x");

    char small[5];
    EXPECT_EQ(GetPrivateProfileStringA("Player1Gun", "Name", "", small, sizeof(small), m_File.c_str()), 4u);
    EXPECT_STREQ(small, "quot");
}

TEST_F(Ini, NullKeyAndNullSectionListNames) {
    char buffer[128];
    DWORD length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof(buffer), m_File.c_str());
    EXPECT_EQ(std::string(buffer, length), std::string("Credit\0Player1Gun\0player1gun\0", 29));
    EXPECT_EQ(buffer[length], '\0');

    length = GetPrivateProfileStringA("Credit", nullptr, "", buffer, sizeof(buffer), m_File.c_str());
    EXPECT_EQ(std::string(buffer, length), std::string("FreePlay\0", 9));

    char small[8];
    length = GetPrivateProfileStringA(nullptr, nullptr, "", small, sizeof(small), m_File.c_str());
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(small, 8), std::string("Credit\0\0", 8));
}
