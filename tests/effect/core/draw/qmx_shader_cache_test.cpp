/*
 * Checks the cache that keeps compiled standard shader variants as files, using a Direct3D 9
 * device that only records. The fixture puts the default variants in a table as pending; a load
 * then reads or compiles a vertex and a pixel file for each and registers the result. Tests judge
 * a load by its return value, the pending and compiled counts, the bytes on disk and error.log.
 * The table, the include list and the current folder belong to the whole process, so setup follows
 * a fixed order and teardown puts them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effect/core/draw/qmx_shader_cache.h"
#include "effect/core/qm_string.h"
#include "framework/memory/arena.h"
#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"
#include "scenegfx/shader/ka_shader_cache_file.h"
#include "support/effect/effect_heap.h"
#include "support/platform/win32/temp_dir.h"
#include "support/ui2d/seeded_mutator.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/device/xw_window_info.h"
#include "xw/shader/xw_shader_key.h"
#include "xw/shader/xw_shader_table.h"
#include "support/data_fs_dir.h"

namespace {

namespace fs = std::filesystem;

// A made-up handle value with no window behind it; the tests only compare it.
HWND const kShaderCacheWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5170));

// Binary mode keeps the line endings as stored, so the bytes hashed and compiled are the file's
// own. A file that cannot be opened gives an empty string, which SetUp reports as a failure.
std::string ShaderCacheDataFile(const std::string& relative) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A missing file reads as empty, so a comparison with expected text fails instead of throwing.
std::string ShaderCacheRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// caller's next load or read. Existing content is replaced.
void ShaderCacheWrite(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder that cannot be opened counts as 0, because the error code ends the loop before its
// first step. Subfolders would count as one entry and are not entered.
int ShaderCacheFileCount(const fs::path& folder) {
    std::error_code e;
    int n = 0;
    for (auto it = fs::directory_iterator(folder, e); !e && it != fs::directory_iterator(); ++it) ++n;
    return n;
}

// A recording device made for a window, the graphics library on it with a table of 64 variants
// (the 31 defaults pending), the shipped sources and the loader started; the current folder is a
// fresh temporary one (error.log and bare include names land there).
class ShaderCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        // This handle is what the window info and the loader must report later.
        pp.hDeviceWindow = kShaderCacheWindow;
        const D3DCAPS9 caps = d3d9::DefaultCaps();
        ASSERT_EQ(d3d9::CreateRecordingDevice(pp, &caps, &m_Device), D3D_OK);
        xwResetSaveSet();
        XwDeviceInit(m_Device, &pp, 4, 4);
        XwShaderProfile profile;
        xwInitStdShaderProfile(&profile);
        xwSetStdShaderProfile(&profile);
        // The sources are read before the current folder changes, so a relative data folder would
        // still resolve.
        m_Vs = ShaderCacheDataFile("shader/xwstdshader.vs");
        m_Ps = ShaderCacheDataFile("shader/xwstdshader.ps");
        ASSERT_FALSE(m_Vs.empty());
        ASSERT_FALSE(m_Ps.empty());
        m_Saved = fs::current_path();
        fs::current_path(m_Dir.Path());
        // Only the path is built; the first load creates the folder. That lets a test put a plain
        // file in its place beforehand.
        m_Cache = m_Dir.Path() + "/compiled";
        // Needs the shader profile set above, because the table is sized and filled from it.
        NewTable();
        QmxShaderCacheInit();
    }
    void TearDown() override {
        QmxClearIncludePaths();
        // Must come before m_Dir is destroyed: Windows does not delete a folder that is a
        // process's current one.
        fs::current_path(m_Saved);
        xwReleaseShaders();
        xwSetShaderInclude(nullptr);
        // Takes the library off m_Table, whose storage ends with the fixture.
        xwInitStdShader(xwStdShaderProfile(), nullptr, 0);
        xwResetSaveSet();
        xwDeviceRelease();
        // Drops the fixture's own reference from creation, after the library has let go of the
        // device.
        m_Device->Release();
    }
    // A program start: a fresh table with the default variants pending.
    void NewTable() {
        // The shaders are released while the old table is still intact; the assign below wipes it.
        xwReleaseShaders();
        // The size is in bytes and the elements are 8 bytes wide, so the extra one covers the
        // remainder: 100 bytes would give 100 / 8 + 1 = 13 elements, or 104 bytes.
        m_Table.assign(size_t(xwGetStdShaderBufferSize(64)) / 8 + 1, 0);
        xwInitStdShader(xwStdShaderProfile(), m_Table.data(), 64);
    }
    // Asking does not take a variant off the list, so a test can call this before a load and still
    // have all of them loaded.
    int32_t Pending() {
        XwShaderFeatures f;
        return xwPreparePendingShader(&f);
    }
    // Returns 0 when every pending variant was registered and -1 when the load stopped early. A
    // nonzero force compiles even where a usable file exists.
    int32_t Load(const std::string& vs, const std::string& ps, int32_t force = 0) {
        return QmxLoadStdShaders(vs.data(), uint32_t(vs.size()), ps.data(), uint32_t(ps.size()), m_Cache.c_str(),
                                 force);
    }
    // Needs a variant still pending, so call it after NewTable and before Load. It uses EXPECT
    // because ASSERT works only in functions returning void.
    XwShaderFeatures FirstPending() {
        XwShaderFeatures f;
        EXPECT_GT(xwPreparePendingShader(&f), 0);
        return f;
    }
    std::string CacheName(const XwShaderFeatures& f, bool pixel) {
        QmString name;
        (pixel ? QmxStdShaderFilePs : QmxStdShaderFileVs)(&name, m_Cache.c_str(), &f);
        return name.CStr();
    }

    testsupport::EffectHeap m_Heap{4u << 20};
    IDirect3DDevice9* m_Device = nullptr;
    testsupport::TempDir m_Dir;
    fs::path m_Saved;
    std::string m_Cache, m_Vs, m_Ps;
    // The library works inside this storage from NewTable until teardown, so resizing it elsewhere
    // would leave the library with a dangling pointer.
    std::vector<uint64_t> m_Table;
};

TEST_F(ShaderCache, InitTakesTheDeviceAndTheWindowItWasMadeFor) {
    EXPECT_EQ(QmxShaderCacheGetDevice(), m_Device);
    EXPECT_EQ(QmxShaderCacheGetWindow(), kShaderCacheWindow);
    EXPECT_EQ(xwGetWindowInfo()->m_Window, kShaderCacheWindow);
    EXPECT_NE(xwGetShaderInclude(), nullptr) << "compiles find includes through the loader";
    // Fills the list first, so that the second init has something to empty.
    ASSERT_EQ(QmxSetIncludePaths("a;b"), 1);
    QmxShaderCacheInit();
    EXPECT_EQ(QmxGetIncludePathCount(), 0) << "init empties the include list";
}

TEST_F(ShaderCache, FileNamesPutTheKeysMostSignificantWordFirst) {
    // The words run from least to most significant. The name prints them from the last to the
    // first, 8 hex digits each: 00000000, 00000003, 00000002, 00000001.
    const uint32_t words[4] = {1, 2, 3, 0};
    const XwShaderKey key = XwShaderKey::FromWords(words);
    XwShaderFeatures f;
    xwUnpackShaderKey(&f, &key);
    XwShaderKey again{};
    // Packing again proves that unpacking lost nothing; a bit outside the features would vanish
    // and change the expected names.
    xwPackShaderKey(&again, &f);
    ASSERT_TRUE(again == key) << "the key's bits are all feature bits";
    QmString name;
    QmxStdShaderFileVs(&name, "cache", &f);
    EXPECT_STREQ(name.CStr(), "cache/xwstdshader_00000000000000030000000200000001.vs");
    QmxStdShaderFilePs(&name, "cache", &f);
    EXPECT_STREQ(name.CStr(), "cache/xwstdshader_00000000000000030000000200000001.ps");
}

TEST_F(ShaderCache, MissingFilesAreCompiledOnceAndLoadedAfterwards) {
    ASSERT_EQ(Pending(), 31);
    EXPECT_EQ(Load(m_Vs, m_Ps), 0);
    EXPECT_EQ(Pending(), 0);
    EXPECT_EQ(xwGetCompiledShaderCount(), 31);
    EXPECT_EQ(ShaderCacheFileCount(m_Cache), 62) << "a .vs and a .ps file per variant";
    const XwShaderKey zero{};
    ASSERT_NE(xwFindCompiledShader(&zero), nullptr);
    EXPECT_NE(xwFindCompiledShader(&zero)->m_VertexShader, nullptr);
    EXPECT_NE(xwFindCompiledShader(&zero)->m_PixelConstants, nullptr);

    // The next start loads what is there: a planted file that still belongs to its variant
    // (right key and source, another variant's code) is taken as it stands.
    NewTable();
    // Taken before the load, while the fresh table still has this variant pending.
    const XwShaderFeatures first = FirstPending();
    const std::string firstVs = CacheName(first, false);
    const std::string original = ShaderCacheRead(firstVs);
    XwShaderKey key;
    xwPackShaderKey(&key, &first);
    XwShaderKey zeroKey{};
    ASSERT_FALSE(key == zeroKey);
    std::vector<uint8_t> otherCode, buffer;
    // A variant with vertex colours: its vertex code differs from the first variant's.
    XwShaderKey otherKey;
    xwShaderKeyFromSwitches(&otherKey, 0, 0, 1, 0, 0);
    ASSERT_FALSE(key == otherKey);
    XwShaderFeatures otherFeatures;
    xwUnpackShaderKey(&otherFeatures, &otherKey);
    const uint64_t hash = kashader::SourceHash(m_Vs.data(), m_Vs.size());
    ASSERT_TRUE(kashader::LoadCacheFile(CacheName(otherFeatures, false), otherKey, false, hash, buffer, &otherCode));
    // The header carries the first variant's key and the current source hash, so the loader has no
    // ground to reject the file, although the code inside comes from another variant.
    const std::vector<uint8_t> planted = kashader::BuildCacheFile(key, false, hash, otherCode.data(), otherCode.size());
    const std::string plantedText(planted.begin(), planted.end());
    // If the two texts were equal, the checks below could not tell a loaded file from a recompiled
    // one.
    ASSERT_NE(plantedText, original);
    ShaderCacheWrite(firstVs, plantedText);
    EXPECT_EQ(Load(m_Vs, m_Ps), 0);
    EXPECT_EQ(xwGetCompiledShaderCount(), 31);
    EXPECT_EQ(ShaderCacheRead(firstVs), plantedText) << "loaded, not compiled again";

    // Forced, every file is compiled and written again.
    NewTable();
    // Force overrides the planted file, and getting the original bytes back also shows that
    // compiling the same source repeats its result.
    EXPECT_EQ(Load(m_Vs, m_Ps, 1), 0);
    EXPECT_EQ(xwGetCompiledShaderCount(), 31);
    EXPECT_EQ(ShaderCacheRead(firstVs), original);
}

TEST_F(ShaderCache, FilesOfAnotherSourceOrDamagedOnesAreCompiledAgain) {
    ASSERT_EQ(Load(m_Vs, m_Ps), 0);
    const XwShaderKey zero{};
    XwShaderFeatures f;
    xwUnpackShaderKey(&f, &zero);
    const std::string vsPath = CacheName(f, false);
    const std::string valid = ShaderCacheRead(vsPath);
    ASSERT_GT(valid.size(), kashader::kCacheHeaderBytes);

    // The addition is only a shader comment, so the source hash in the header is what makes the
    // stored files stale.
    const std::string changed = m_Vs + "\n// changed\n";
    NewTable();
    EXPECT_EQ(Load(changed, m_Ps), 0);
    EXPECT_NE(ShaderCacheRead(vsPath), valid) << "rewritten for the new source";

    // Damaged and truncated copies: the load still succeeds, with a rewritten file or with code
    // whose own size bounds what the device reads.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // A fixed seed makes a failing round repeatable, and the trace names it. Each round
        // damages the valid copy afresh, so damage does not pile up. Seeds 3, 6, 9 and 12 pass
        // true as the last argument.
        testsupport::SeededMutator mutator(seed);
        ShaderCacheWrite(vsPath, mutator.Damage(valid, 4, 64, seed % 3 == 0));
        NewTable();
        EXPECT_EQ(Load(m_Vs, m_Ps), 0);
        EXPECT_EQ(xwGetCompiledShaderCount(), 31);
        EXPECT_EQ(Pending(), 0);
    }
}

// Each case breaks one stage only, so the pixel case passes its vertex compile first and the log's
// heading tells which stage failed.
TEST_F(ShaderCache, AFailedCompileEndsTheLoadAndWritesTheErrorLog) {
    struct Case {
        const char* name;
        bool brokenVertex;
        const char* log;
    };
    const Case cases[] = {
        {"vertex", true, "Compile error in vertex shader.\nmemory(1): error: '#include' : Could not process include directive for header "
                                       "name: nowhere.glsl\n"},
        {"pixel", false, "Compile error in pixel shader.\nmemory(1): error: '#include' : Could not process include directive for header "
                                       "name: nowhere.glsl\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left, so an old log cannot satisfy the check; removing a
        // missing file is no error.
        fs::remove_all(m_Cache);
        fs::remove("error.log");
        NewTable();
        // The defaults load; then a new variant meets the broken source.
        ASSERT_EQ(Load(m_Vs, m_Ps), 0);
        const XwShaderKey zero{};
        XwShaderFeatures decals;
        xwUnpackShaderKey(&decals, &zero);
        // Two decals make a variant outside the defaults, which is why exactly one becomes
        // pending.
        decals[XW_SF_DECAL_COUNT] = 2;
        ASSERT_GE(xwRequestShaderFeatures(&decals), 0);
        ASSERT_EQ(Pending(), 1);
        const std::string broken = "#include \"nowhere.glsl\"\n";
        // The 31 registered variants are no longer pending, so the broken text meets only the
        // decal variant. That one stays pending after the failure.
        EXPECT_EQ(Load(c.brokenVertex ? broken : m_Vs, c.brokenVertex ? m_Ps : broken), -1);
        EXPECT_EQ(xwGetCompiledShaderCount(), 31) << "the variants loaded before stay registered";
        EXPECT_EQ(Pending(), 1);
        EXPECT_EQ(ShaderCacheRead("error.log"), c.log);
    }
}

TEST_F(ShaderCache, ACacheFileThatCannotBeWrittenEndsTheLoad) {
    // The plain file takes the folder's name, so no cache file can be created under it. The first
    // write fails and nothing gets registered. The load answers -1 as for a failed compile; only
    // the absent log tells the two apart.
    ShaderCacheWrite(m_Cache, "a file where the folder should be");
    EXPECT_EQ(Load(m_Vs, m_Ps), -1);
    EXPECT_EQ(xwGetCompiledShaderCount(), 0);
    EXPECT_EQ(Pending(), 31);
    EXPECT_FALSE(fs::exists("error.log")) << "nothing failed to compile";
}

TEST_F(ShaderCache, CompileToFileResultsAndErrorLogTexts) {
    const XwShaderKey zero{};
    XwShaderFeatures f;
    xwUnpackShaderKey(&f, &zero);
    // The parent folders do not exist and this call does not create them, so the write fails with
    // -2, apart from the 0 of success.
    const std::string missingFolder = m_Dir.Path() + "/no/such/x.vs";
    EXPECT_EQ(QmxCompileShaderToFile(m_Vs.data(), uint32_t(m_Vs.size()), 0, &f, missingFolder.c_str()), -2);
    EXPECT_FALSE(fs::exists("error.log")) << "a write failure is no compile error";
    EXPECT_EQ(QmxCompileShaderToFile(m_Vs.data(), uint32_t(m_Vs.size()), 0, &f, "ok.vs"), 0);
    EXPECT_GT(fs::file_size("ok.vs"), kashader::kCacheHeaderBytes);

    struct LogCase {
        int32_t kind;
        const char* text;
        const char* expected;
    };
    // Kinds 0 and 1 put a heading before the text, another kind writes the text alone, and a null
    // text leaves just the heading.
    const LogCase logs[] = {
        {0, "line 3: oops\n", "Compile error in vertex shader.\nline 3: oops\n"},
        {1, "bad", "Compile error in pixel shader.\nbad"},
        {2, "other kind", "other kind"},
        {0, nullptr, "Compile error in vertex shader.\n"},
    };
    for (const LogCase& c : logs) {
        // The planted text has 28 characters and "other kind" only 10, so a log that was
        // overwritten without being cut would show the old tail.
        ShaderCacheWrite("error.log", "an older and longer log text");
        QmxWriteShaderErrorLog(c.kind, c.text);
        EXPECT_EQ(ShaderCacheRead("error.log"), c.expected) << c.kind;
    }
}

TEST_F(ShaderCache, IncludePathsSplitAtSemicolonsWithoutBlanks) {
    // 2001 characters, to show that a long path is kept whole and the one after it still found.
    const std::string longPath = "/" + std::string(2000, 'p');
    struct Case {
        std::string text;
        int32_t result;
        std::vector<std::string> paths;
    };
    // Blanks go only from the ends of a piece, so "a b" keeps its inner one. Pieces left empty are
    // dropped, and the result is 1 when at least one path remains, otherwise 0.
    const Case cases[] = {
        {"  /shader/common ;; /shader/extra\t", 1, {"/shader/common", "/shader/extra"}},
        {"one", 1, {"one"}},
        {"\ta b \t;c", 1, {"a b", "c"}},
        {" ; \t;", 0, {}},
        {"", 0, {}},
        {longPath + ";x", 1, {longPath, "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // A call replaces the list instead of adding to it, even when the new text holds no path;
        // leftovers from this one would show in the count.
        ASSERT_EQ(QmxSetIncludePaths("stale;list"), 1);
        EXPECT_EQ(QmxSetIncludePaths(c.text.c_str()), c.result);
        ASSERT_EQ(QmxGetIncludePathCount(), int32_t(c.paths.size()));
        for (size_t i = 0; i < c.paths.size(); ++i) EXPECT_EQ(QmxGetIncludePath(int32_t(i)), c.paths[i]);
        EXPECT_EQ(QmxGetIncludePath(int32_t(c.paths.size())), nullptr);
    }
    ASSERT_EQ(QmxSetIncludePaths("kept"), 1);
    // Null differs from an empty text: the empty one clears the list, null leaves it alone.
    EXPECT_EQ(QmxSetIncludePaths(nullptr), 0);
    EXPECT_STREQ(QmxGetIncludePath(0), "kept") << "a null text changes nothing";

    const char* trims[][2] = {{"  a b\t", "a b"}, {"\t\t", ""}, {"x", "x"}, {"", ""}};
    for (const auto& t : trims) {
        // Starts with content, so blank input must overwrite it with an empty string.
        QmString out("old");
        QmxTrimBlanks(&out, t[0]);
        EXPECT_STREQ(out.CStr(), t[1]) << '"' << t[0] << '"';
    }
}

// An empty file counts as not found and the search goes on. empty.glsl therefore comes from the
// second folder, and bare.glsl passes the empty copy in the first and ends at the current folder.
TEST_F(ShaderCache, IncludesAreFoundInTheFoldersInOrderThenByTheBareName) {
    fs::create_directories("first");
    fs::create_directories("second");
    ShaderCacheWrite("first/empty.glsl", "");
    ShaderCacheWrite("second/empty.glsl", "from second");
    ShaderCacheWrite("second/both.glsl", "second's");
    ShaderCacheWrite("first/both.glsl", "first's");
    ShaderCacheWrite("bare.glsl", "from the current folder");
    ShaderCacheWrite("first/bare.glsl", "");
    ASSERT_EQ(QmxSetIncludePaths("first; second"), 1);

    struct Case {
        const char* name;
        const char* content;  // null: not found
    };
    const Case cases[] = {
        {"both.glsl", "first's"},
        {"empty.glsl", "from second"},
        {"bare.glsl", "from the current folder"},
        {"nowhere.glsl", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const void* data = nullptr;
        uint32_t size = 0;
        // To open, the record holds the name and the addresses that receive the data and its size.
        QmxShaderIncludeRecord open{c.name, &data, &size};
        const HRESULT hr = QmxShaderInclude(QMX_INCLUDE_MESSAGE_OPEN, QMX_INCLUDE_KIND_OPEN, &open);
        if (c.content == nullptr) {
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(data, nullptr);
            // A failed open hands out no data, so there is nothing to close.
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(std::string(static_cast<const char*>(data), size), c.content);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
        // To close, the first field carries the data pointer from the open instead of a name. Each
        // successful open is paired with one close.
        QmxShaderIncludeRecord close{data, nullptr, nullptr};
        EXPECT_EQ(QmxShaderInclude(QMX_INCLUDE_MESSAGE_CLOSE, QMX_INCLUDE_KIND_CLOSE, &close), S_OK);
    }

    const void* data = nullptr;
    uint32_t size = 0;
    QmxShaderIncludeRecord record{"both.glsl", &data, &size};
    // Pairs of message and kind that the handler refuses; it must leave the record's outputs
    // untouched, so data stays null.
    const int32_t otherCalls[][2] = {{0, 1}, {1, 5}, {2, 5}, {0, 0}};
    for (const auto& call : otherCalls) EXPECT_EQ(QmxShaderInclude(call[0], call[1], &record), E_FAIL);
    EXPECT_EQ(data, nullptr);

    // A compile reaches the same lookup through the library's include handler.
    ShaderCacheWrite("second/lighting.glsl", m_Vs);
    // The source is nothing but the include, so the compile can succeed only if the handler finds
    // the shader text in the second folder.
    const std::string withInclude = "#include \"lighting.glsl\"\n";
    const XwShaderKey zero{};
    XwShaderFeatures f;
    xwUnpackShaderKey(&f, &zero);
    EXPECT_EQ(QmxCompileShaderToFile(withInclude.data(), uint32_t(withInclude.size()), 0, &f, "inc.vs"), 0);
    EXPECT_FALSE(fs::exists("error.log"));
}

}  // namespace
