// The named-constant manifest reader: its refusals, and damaged and truncated copies.
#include "script/constants/script_constant_manifest.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

// The one fixture that parses, shared by the reading and the damage tests. The tab, the doubled
// blanks and the trailing blank on the MOT line must not end up in the name. The end statement has
// to stay last, since the damage test uses its position to tell where a cut copy is incomplete.
const char kValidManifest[] =
    "# fixture\n"
    "bank Stage2_ED\n"
    "CAM cam_a\n"
    "MDL model_a\n"
    "\tMOT  m_a \n"
    "bank common_effect\n"
    "PFB Smoke\n"
    "package engine 9000\n"
    "cue IDLE\n"
    "cue RUN\n"
    "set Commoneng\n"
    "line end_a_01\n"
    "parts OFFICE 443\n"
    "part DOOR_L\n"
    "gap 3\n"
    "part DOOR_FRAME_U\n"
    "end\n";

struct Parsed {
    bool ok;
    std::string error;
    ScriptConstantManifest manifest;
};

// Parses a copy that holds exactly `size` bytes, so a read past its end shows under the sanitizers.
Parsed ParseExact(const std::string& text) {
    Parsed out;
    // No terminating zero is copied, so the reader has to stop by the size it is given. Empty text
    // gets a block of one byte, but the size passed on is still 0.
    std::unique_ptr<char[]> copy(new char[text.size() + (text.empty() ? 1 : 0)]);
    std::copy(text.begin(), text.end(), copy.get());
    out.ok = ParseScriptConstantManifest(copy.get(), text.size(), &out.manifest, &out.error);
    return out;
}

TEST(ScriptConstantManifest, ReadsEachListInItsOrder) {
    const Parsed parsed = ParseExact(kValidManifest);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const ScriptConstantManifest& m = parsed.manifest;
    ASSERT_EQ(m.banks.size(), 2u);
    EXPECT_EQ(m.banks[0].bank, 71);  // Stage2_ED
    ASSERT_EQ(m.banks[0].assets.size(), 3u);
    EXPECT_EQ(m.banks[0].assets[2].kind, ScriptAssetKind::Mot);
    EXPECT_EQ(m.banks[0].assets[2].name, "m_a");
    EXPECT_EQ(m.banks[1].assets[0].kind, ScriptAssetKind::Pfb);
    ASSERT_EQ(m.packages.size(), 1u);
    EXPECT_EQ(m.packages[0].package, 5);
    // 9000 is the number of the first cue, so IDLE is 9000 and RUN, the second, 9001.
    EXPECT_EQ(m.packages[0].firstCue, 9000);
    EXPECT_EQ(m.packages[0].cues.size(), 2u);
    ASSERT_EQ(m.sets.size(), 1u);
    EXPECT_EQ(m.sets[0].name, "Commoneng");
    ASSERT_EQ(m.runs.size(), 1u);
    // The run starts at 443: DOOR_L is 443, the gap takes 444 to 446 as empty names, and
    // DOOR_FRAME_U lands on 447.
    EXPECT_EQ(m.runs[0].parts, (std::vector<std::string>{"DOOR_L", "", "", "", "DOOR_FRAME_U"}))
        << "a gap keeps the numbering of the members after it";
    // Windows line ends and trailing comments after the end line are accepted.
    std::string crlf;
    // The std::string leaves out the array's terminating zero, which a loop over the array itself
    // would visit and append to the text.
    for (char c : std::string(kValidManifest)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(ParseExact(crlf + "# after\n\n").ok);
}

TEST(ScriptConstantManifest, RefusesAMalformedLineNamingIt) {
    struct Case {
        const char* text;
        const char* message;
    };
    const std::string longName(64, 'a');
    // Two characters and 254 more make 256, one over the limit of 255; being a comment does not
    // exempt the line.
    const std::string longLine = "# " + std::string(254, 'x');
    // The cases keep bare pointers into these two strings, so both must stay alive and unchanged
    // until the loop is done.
    const std::string longNameText = "bank common\nMDL " + longName + "\nend\n";
    const std::string longLineText = "bank common\n" + longLine + "\nend\n";
    const Case cases[] = {
        {"bank NoSuchBank\nend\n", "line 1: \"NoSuchBank\" is not a bank"},
        {"bank common\nbank common\nend\n", "line 2: bank \"common\" is opened twice"},
        {"MDL stray\nend\n", "line 1: an asset outside a bank"},
        {"bank common\nMDL a\nMOT a\nMDL a\nend\n", "line 4: asset \"a\" is listed twice"},
        {"bank common\nMDL a b\nend\n", "line 2: \"MDL\" takes 1 field(s)"},
        {"bank common\nMDL a-b\nend\n", "line 2: holds a character outside names"},
        {longNameText.c_str(), "line 2: \"aaaa"},
        {longLineText.c_str(), "line 2: longer than 255 characters"},
        {"package nopkg\nend\n", "line 1: \"nopkg\" is not a sound-effect package"},
        {"package engine 65536\nend\n", "line 1: first cue \"65536\" is not a number below 65536"},
        {"package engine 65534\ncue A\ncue B\ncue C\nend\n", "line 4: cue \"C\" is numbered past 65535"},
        {"cue A\nend\n", "line 1: a cue outside a package"},
        {"set stage5\nend\n", "line 1: \"stage5\" is not a subtitle set"},
        {"set stage1\nline a\nset stage1\nend\n", "line 3: set \"stage1\" is opened twice"},
        {"bank common\nline a\nend\n", "line 2: a line outside a subtitle set"},
        {"parts TOWER 380\nend\n", "line 1: no body-part run \"TOWER\" starts at 380"},
        {"parts MOTHERSHIP 439\npart A\npart B\npart C\nend\n", "line 4: run MOTHERSHIP holds 2 parts"},
        {"part A\nend\n", "line 1: a part outside a body-part run"},
        {"gap 1\nend\n", "line 1: a gap outside a body-part run"},
        {"parts OFFICE 443\npart A\ngap 5\nend\n", "line 3: run OFFICE holds 5 parts"},
        {"parts OFFICE 443\ngap 0\nend\n", "line 2: gap \"0\" is not a count"},
        {"parts OFFICE 443\ngap two\nend\n", "line 2: gap \"two\" is not a count"},
        {"parts OFFICE 443\ngap 9999999999\nend\n", "line 2: gap \"9999999999\" is not a count"},
        {"bogus x\nend\n", "line 1: unknown statement \"bogus\""},
        {"bank common\nMDL a b c d e\nend\n", "line 2: holds too many fields"},
        {"bank common\nMDL a\n", "line 3: the text ends before its end line"},
        {"", "line 1: the text ends before its end line"},
        {"end\nbank common\n", "line 2: a statement follows the end line"},
        {"end x\n", "line 1: \"end\" takes 0 field(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = ParseExact(c.text);
        EXPECT_FALSE(parsed.ok);
        EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
        // A refusal hands back no banks, even where the lines before the bad one had opened one.
        EXPECT_TRUE(parsed.manifest.banks.empty());
    }
}

// Positions of the bytes of statement lines (not comments, not line ends).
std::vector<size_t> StatementBytes(const std::string& text) {
    std::vector<size_t> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text[start] != '#')
            for (size_t i = start; i < end; ++i) out.push_back(i);
        start = end + 1;
    }
    return out;
}

TEST(ScriptConstantManifest, DamagedAndTruncatedCopiesAreRefused) {
    const std::string valid = kValidManifest;
    ASSERT_TRUE(ParseExact(valid).ok);
    // Searched from the back, because the subtitle line end_a_01 holds the same three letters
    // earlier.
    const size_t endLine = valid.rfind("end");
    const std::vector<size_t> statement = StatementBytes(valid);
    const char kBadBytes[] = {'!', '\0', '-', '"', '\x7f', '\xff', '.', '='};
    // The fixed seed gives the same copies on each run, so the round number in a failure is enough
    // to find its text again.
    std::mt19937 random(0x115A);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // Cut anywhere before the end line is complete.
        const std::string truncated = valid.substr(0, random() % (endLine + 3));
        // The longest cut is endLine + 2 bytes and ends in "en", so the closing statement is never
        // whole.
        const Parsed cut = ParseExact(truncated);
        EXPECT_FALSE(cut.ok);
        EXPECT_NE(cut.error.find("line "), std::string::npos);

        // A byte of a statement that no name or blank may hold.
        std::string damaged = valid;
        // Drawn from statement bytes, because a comment line could take such a byte and still
        // leave the text valid.
        damaged[statement[random() % statement.size()]] = kBadBytes[random() % sizeof(kBadBytes)];
        const Parsed bad = ParseExact(damaged);
        EXPECT_FALSE(bad.ok);
        EXPECT_NE(bad.error.find("line "), std::string::npos);

        // Any bytes anywhere: refused with a message or read, never a crash.
        std::string noise = valid;
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
            noise[random() % noise.size()] = static_cast<char>(random() & 0xFF);
        const Parsed any = ParseExact(noise.substr(0, random() % (noise.size() + 1)));
        // Noise may fall inside the comment or turn one letter of a name into another, so success
        // is as good as a refusal here.
        if (!any.ok) {
            EXPECT_FALSE(any.error.empty());
        }
    }
}

}  // namespace
