// The shader manager over a recording device: start-up configuration, the initial build's steps
// and progress, per-frame builds and release. The working folder is a temporary one so the cache
// folder "../GameData/compiled" lands inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "framework/file/vo_file_server.h"
#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"
#include "render/light/shadow_map_size.h"
#include "render/shader/shader_initial_keys.h"
#include "render/shader/shader_mgr.h"
#include "scenegfx/shader/ka_std_shader.h"
#include "scenegfx/system/ka_system.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/shader/xw_shader_profile.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/shader/xw_shader_uniforms.h"
#include "support/data_fs_dir.h"
#include "xw/shader/xw_shader_program.h"
#include "support/platform/d3d9/gl_device_fixture.h"

namespace {

// Reads in binary mode, so the string's length equals the file's size in bytes, which the tests
// compare with the logged sizes. A file that cannot be opened gives an empty string and no error.
std::string ReadShaderDataFile(const std::string& name) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/shader/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A temporary working folder (so the cache folder "../GameData/compiled" lands inside it) and a
// "shader+" mount for the sources; Leave also stops the shader manager and the device's library.
struct ShaderMgrFolders {
    void Enter() {
        // Clears standard shader state left by an earlier test, so that paths, counters and
        // variants do not carry over.
        KaResetStdShaderState();
        if (VoFileServerGet() == nullptr) VoFileServerCreate();
        // Has to be taken before the working folder changes, as Leave goes back to it.
        saved = std::filesystem::current_path();
        // The working folder lies one level below the temporary one, so ".." leads back to the
        // temporary folder and the cache path stays inside it.
        std::filesystem::create_directories(dir.Path() + "/run");
        std::filesystem::current_path(dir.Path() + "/run");
        // An empty file, so the mounted folder has content even in tests that supply no shader
        // sources.
        sources.Write("keep", "");
        VoFileServerAssign("shader+", 1, (sources.Path() + "/").c_str(), 0);
    }
    void Leave() {
        // The manager goes first, while the file server and the device library are still there for
        // it.
        ShaderMgr_Release();
        // A test's own key list is a local vector and is gone by now. Dropping it here lets the
        // next test start from the built-in keys.
        ShaderMgr_SetInitialKeys(nullptr, 0);
        KaResetStdShaderState();
        // The temporary folders live as long as this struct, so the process steps out of them
        // before they are destroyed.
        std::filesystem::current_path(saved);
        VoFileServerDestroy();
        xwResetSaveSet();
        xwDeviceRelease();
    }
    testsupport::TempDir dir, sources;
    std::filesystem::path saved;
};

// Runs the shader manager on a recording device with a 64 by 64 back buffer. The device comes
// first, then the device library on top of it, then the folders; TearDown undoes them in reverse.
class ShaderMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        const D3DCAPS9 caps = d3d9::DefaultCaps();
        ASSERT_EQ(d3d9::CreateRecordingDevice(pp, &caps, &m_Device), D3D_OK);
        xwResetSaveSet();
        XwDeviceInit(m_Device, &pp, 4, 4);
        m_Folders.Enter();
    }
    void TearDown() override {
        // Leave shuts down the device library, which was started on this device, so the device
        // itself is released only afterwards.
        m_Folders.Leave();
        m_Device->Release();
    }
    // Kept out of SetUp so that a test can also run with the sources missing. The texts are stored
    // because their lengths are the expected sizes in the log.
    void WriteStdSources() {
        m_Vs = ReadShaderDataFile("xwstdshader.vs");
        m_Ps = ReadShaderDataFile("xwstdshader.ps");
        ASSERT_FALSE(m_Vs.empty());
        m_Folders.sources.Write("xwstdshader.vs", m_Vs);
        m_Folders.sources.Write("xwstdshader.ps", m_Ps);
    }
    // The same folder as the manager's relative cache path, written from the temporary root so
    // that it does not depend on the working folder.
    std::string CacheFolder() const { return m_Folders.dir.Path() + "/GameData/compiled"; }

    IDirect3DDevice9* m_Device = nullptr;
    ShaderMgrFolders m_Folders;
    std::string m_Vs, m_Ps;
};

TEST_F(ShaderMgrTest, InitConfiguresPathsDefinesUserConstantsCapacityAndLogsTheSourceSizes) {
    WriteStdSources();
    // The capture must start before the manager does, because the sizes are printed during
    // initialisation.
    testsupport::PrintCapture capture;
    ShaderMgrInit();
    const std::string text = capture.Text();
    const size_t vs = text.find("STDSHADER SIZE " + std::to_string(m_Vs.size()));
    // Searching from just after the first match makes the order count. If the first search failed,
    // npos + 1 wraps to 0 and this one starts at the beginning, while the check below reports the
    // missing vertex size.
    const size_t ps = text.find("STDSHADER SIZE " + std::to_string(m_Ps.size()), vs + 1);
    EXPECT_NE(vs, std::string::npos) << text;
    EXPECT_NE(ps, std::string::npos) << "vertex size, then pixel size";

    const char* const paths[] = {"fs/shader", "../GameData/compiled", "std", ".vs", ".ps"};
    for (int32_t i = 0; i < 5; ++i) EXPECT_STREQ(KaGetShaderCachePath(i), paths[i]) << i;

    XwShaderProfile config;
    xwGetStdShaderProfile(&config);
    // Pairs a profile field's value with the expected one; the name is there only for the failure
    // message.
    struct Define {
        const char* name;
        int32_t value, expected;
    };
    const Define defines[] = {{"NORMALIZE_VTX_NORMAL", config.NORMALIZE_VTX_NORMAL, 1},
                              {"RESCALE_NORMAL", config.RESCALE_NORMAL, 0},
                              {"MAX_PARALLEL_LIGHT", config.MAX_PARALLEL_LIGHT, 3},
                              {"MAX_POINT_LIGHT", config.MAX_POINT_LIGHT, 3},
                              {"MAX_SPOT_LIGHT", config.MAX_SPOT_LIGHT, 0},
                              {"LIGHT_AMBIENT", config.LIGHT_AMBIENT, 0},
                              {"POINTLIGHT_DISTATTEN", config.POINTLIGHT_DISTATTEN, 0},
                              {"SPOTLIGHT_DISTATTEN", config.SPOTLIGHT_DISTATTEN, 0},
                              {"FOG_MODEL", config.FOG_MODEL, 1},
                              {"DISTANCE_FOG", config.DISTANCE_FOG, 1},
                              {"FRAG_FOG", config.FRAG_FOG, 1},
                              {"MAX_USER_UNIFORM", config.MAX_USER_UNIFORM, 46},
                              {"NO_SCALE_ENVELOPE", config.NO_SCALE_ENVELOPE, 0},
                              {"VTX_SPECULAR", config.VTX_SPECULAR, 0},
                              {"CALC_VTX_BINORMAL", config.CALC_VTX_BINORMAL, 0},
                              {"SHADOWMAP_SIZE", config.SHADOWMAP_SIZE, ShadowMgr_GetMapSize(0)}};
    for (const Define& d : defines) EXPECT_EQ(d.value, d.expected) << d.name;
    // The row above follows whatever size the shadow manager reports; this one pins the number
    // itself.
    EXPECT_EQ(config.SHADOWMAP_SIZE, 2048);

    struct UserConstant {
        int32_t index;
        float x, y, z, w;
    };
    // A selection by index, not the whole set; the highest index here, 38, lies below the
    // MAX_USER_UNIFORM of 46.
    const UserConstant constants[] = {{0, 1, 1, 1, 1},  {1, 1, 1, 1, 4},     {35, 0, 0, 1, 0},
                                      {36, 0, 0, 1, 0}, {37, -0.8f, 5, 0, 0}, {38, 0, 0, 0, 0}};
    const XwVector4* uniforms = xwGetUserUniforms();
    for (const UserConstant& c : constants) {
        EXPECT_FLOAT_EQ(uniforms[c.index].x, c.x) << c.index;
        EXPECT_FLOAT_EQ(uniforms[c.index].y, c.y) << c.index;
        EXPECT_FLOAT_EQ(uniforms[c.index].z, c.z) << c.index;
        EXPECT_FLOAT_EQ(uniforms[c.index].w, c.w) << c.index;
    }

    // The defaults were built at the reset; the table holds 1024 variants, no more.
    EXPECT_EQ(xwGetShaderCount(), xwGetCompiledShaderCount());
    EXPECT_GT(xwGetCompiledShaderCount(), 0);
    // Counts requests, refused ones included, starting from the variants that exist already. With
    // 10 present, the loop makes 1018 requests: 1014 fill the table up to 1024 and the last 4 are
    // refused.
    int32_t accepted = xwGetShaderCount();
    int32_t refused = 0;
    for (uint32_t i = 0; accepted < kShaderMgrVariantCapacity + 4; ++i) {
        // The counter in the first word makes each key different, so that each request needs a
        // place of its own.
        const uint32_t words[4] = {i, 0x5A5A0000u, 0, 0};
        const XwShaderKey key = XwShaderKey::FromWords(words);
        // A negative result means the table had no room for the key.
        if (xwRequestShaderKey(&key) < 0) ++refused;
        ++accepted;
    }
    EXPECT_EQ(xwGetShaderCount(), kShaderMgrVariantCapacity);
    EXPECT_EQ(refused, 4);
}

TEST_F(ShaderMgrTest, MissingStdSourcesAreEmptyAndLogSizeZero) {
    testsupport::PrintCapture capture;
    ShaderMgr_Init(0);
    const std::string text = capture.Text();
    // Both sources are missing, so the same line has to appear twice. The second search starts one
    // past the first match, or it would find that match again.
    const size_t first = text.find("STDSHADER SIZE 0");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("STDSHADER SIZE 0", first + 1), std::string::npos);
}

TEST_F(ShaderMgrTest, InitSetsTheFeatureModeAndTheDefaultDrawModes) {
    // Both settings start from values other than the expected ones, so the checks can pass only if
    // initialisation sets them.
    xwSetFeatureMode(0);
    KaSetDefaultDrawModes(0, 0);
    testsupport::PrintCapture capture;
    ShaderMgr_Init(0);
    EXPECT_EQ(xwGetFeatureMode(), 2);
    // Only these four bits are compared; the other draw flags may have any value.
    EXPECT_EQ(uint32_t(KaGetDrawFlags()) & 0xF0000u, 0xF0000u) << "three parallel and three point lights";
    xwSetFeatureMode(0);
}

// A fake list of 594 keys: 20 steps of 29 and one of 14.
TEST_F(ShaderMgrTest, TheInitialBuildStepsThroughTheListInBatchesOf29) {
    std::vector<XwShaderKey> keys;
    for (uint32_t i = 0; i < 594; ++i) {
        // The shifted counter keeps all 594 keys distinct, as the other words are the same in
        // each.
        const uint32_t words[4] = {i << 8, 0xDB6DB000u, 6, 0};
        keys.push_back(XwShaderKey::FromWords(words));
    }
    ShaderMgr_SetInitialKeys(keys.data(), int32_t(keys.size()));
    EXPECT_EQ(ShaderMgr_GetInitialKeyCount(), 594);
    testsupport::PrintCapture capture;  // no sources, builds in memory
    ShaderMgr_Init(0);
    // Starts with values the call must overwrite, so a call that leaves either field untouched
    // fails the test.
    ShaderMgrBuildProgress progress{1, -1.0f};
    ShaderMgr_GetInitialBuildProgress(&progress);
    EXPECT_EQ(progress.done, 0);
    EXPECT_EQ(progress.fraction, 0.0f);
    float fraction = -1.0f;
    EXPECT_FALSE(ShaderMgr_GetPrepareProgress(&fraction));
    EXPECT_EQ(fraction, 0.0f);

    for (int32_t step = 1; step <= 21; ++step) {
        // Only the step that requests the last key returns true: 20 steps of 29 make 580 keys, and
        // step 21 adds the remaining 14.
        EXPECT_EQ(ShaderMgr_StepInitialBuild(), step == 21) << step;
        ShaderMgr_GetInitialBuildProgress(&progress);
        // The keys requested so far: 29 after step 1, a fraction of about 0.049, and 580 after
        // step 20, about 0.976. The last step is capped at the list's length.
        const int32_t requested = step < 21 ? 29 * step : 594;
        EXPECT_FLOAT_EQ(progress.fraction, float(requested / 594.0)) << step;
        EXPECT_EQ(progress.done, step == 21 ? 1 : 0) << step;
    }
    // An exact comparison is right here, because 594 / 594 is exactly 1.
    EXPECT_EQ(progress.fraction, 1.0f);
    EXPECT_TRUE(ShaderMgr_IsInitialBuildDone());
    EXPECT_TRUE(ShaderMgr_StepInitialBuild()) << "further steps request nothing";
    ShaderMgr_GetInitialBuildProgress(&progress);
    EXPECT_EQ(progress.fraction, 1.0f);
    EXPECT_TRUE(ShaderMgr_GetPrepareProgress(&fraction));
    EXPECT_EQ(fraction, 1.0f);

    ShaderMgr_ResetInitialBuild();
    EXPECT_FALSE(ShaderMgr_IsInitialBuildDone()) << "a reset starts from the first key again";
}

TEST_F(ShaderMgrTest, AFirstStartWritesTheCacheAndASecondStartOnlyReadsIt) {
    WriteStdSources();
    // No list has been set in this test, so this counts the built-in keys.
    const int32_t keyCount = ShaderMgr_GetInitialKeyCount();
    ASSERT_GT(keyCount, 0);
    ShaderMgrInit();
    // The body is empty because each call does one batch of work and returns true once the list is
    // finished.
    while (!ShaderMgr_StepInitialBuild()) {
    }
    EXPECT_EQ(xwGetShaderCount(), xwGetCompiledShaderCount()) << "every requested variant built";
    const int32_t compiled = xwGetCompiledShaderCount();
    const int32_t written = KaGetShaderCacheWrites();
    // The compiled count also includes the default variants made at start-up, so the expected
    // number comes from it and not from keyCount.
    EXPECT_EQ(written, 2 * compiled) << "a vertex and a pixel file per variant";
    EXPECT_TRUE(std::filesystem::is_directory(CacheFolder()));

    // Releasing empties the variant table but leaves the files on disk, and the second start
    // depends on those.
    ShaderMgr_Release();
    EXPECT_EQ(xwGetCompiledShaderCount(), 0);
    EXPECT_EQ(xwGetShaderCount(), 0);

    ShaderMgrInit();
    while (!ShaderMgr_StepInitialBuild()) {
    }
    EXPECT_EQ(xwGetCompiledShaderCount(), compiled);
    // The write counter has to run on across the release for this check to mean anything: an
    // unchanged value then shows that the second start wrote no file.
    EXPECT_EQ(KaGetShaderCacheWrites(), written) << "nothing compiled again";

    // A variant requested later is built by the next frame's update.
    const XwShaderKey zero{};
    XwShaderKey extra;
    xwShaderKeyFromSwitches(&extra, 1, 1, 1, 1, 1);
    // Taken before the request, because the key may already be among the built ones. The count may
    // then stay the same, so the check below refuses only a fall.
    const int32_t before = xwGetCompiledShaderCount();
    xwRequestShaderKey(&extra);
    ShaderMgr_Update();
    EXPECT_EQ(xwGetShaderCount(), xwGetCompiledShaderCount());
    EXPECT_GE(xwGetCompiledShaderCount(), before);
    EXPECT_NE(xwFindCompiledShader(&zero), nullptr);
    EXPECT_NE(xwFindCompiledShader(&extra), nullptr);
}

TEST(ShaderMgrKeys, TheRequestTableHas98PairsByRuleThenTheEndPair) {
    const KaShaderFeaturePair* table = ShaderMgr_GetStdShaderRequestTable();
    // Here kind is compared with m_Feature and option with m_Mask.
    struct Row {
        int32_t index;
        uint32_t kind, option;
    };
    // Rows 0 to 95 form three blocks of 32 whose kinds start at 0, 0x20000000 and 0x40000000.
    // Within a block, half the position goes into bits 16 to 19 and an odd position has option 2.
    // Row 63 is position 31 of the second block: 31 / 2 = 15 gives 0x200F0000, with option 2. Two
    // special rows bring the total to 98.
    const Row rows[] = {{0, 0, 0},
                        {1, 0, 2},
                        {2, 0x10000, 0},
                        {31, 0xF0000, 2},
                        {32, 0x20000000, 0},
                        {63, 0x200F0000, 2},
                        {64, 0x40000000, 0},
                        {95, 0x400F0000, 2},
                        {96, 0x800004C0, 0x03FDFC00},
                        {97, 0x800004C0, 0x03FDFC02},
                        {98, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (const Row& r : rows) {
        EXPECT_EQ(table[r.index].m_Feature, r.kind) << r.index;
        EXPECT_EQ(table[r.index].m_Mask, r.option) << r.index;
    }
    // The end value must not turn up earlier, or a reader that stops at it would miss the
    // remaining pairs.
    for (int32_t i = 0; i < 98; ++i) EXPECT_NE(table[i].m_Feature, 0xFFFFFFFFu) << i;
}

TEST(ShaderMgrKeys, TheBuiltInListHoldsDistinctKeys) {
    const std::vector<XwShaderKey>& keys = ShaderMgr_BuiltInInitialKeys();
    ASSERT_FALSE(keys.empty());
    // The inner index starts after the outer one, so each pair is compared once and no key is
    // compared with itself.
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
}

// The game's standard shader variants compiled on the GL device through the shader manager: the
// keys our draws request and rows of the original key list, under the game's configuration.
class ShaderMgrGlTest : public d3d9test::GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        // The base fixture may skip the test or have no device. Returning here leaves m_Ready
        // false, so TearDown does not undo folders and a library that were never set up.
        if (IsSkipped() || !m_Device) return;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kSize;
        pp.BackBufferHeight = kSize;
        xwResetSaveSet();
        XwDeviceInit(m_Device, &pp, 4, 4);
        m_Folders.Enter();
        m_Folders.sources.Write("xwstdshader.vs", ReadShaderDataFile("xwstdshader.vs"));
        m_Folders.sources.Write("xwstdshader.ps", ReadShaderDataFile("xwstdshader.ps"));
        // Set last, once everything that Leave has to undo is in place.
        m_Ready = true;
    }
    void TearDown() override {
        // The manager and the device library are shut down before the base fixture takes its
        // device away.
        if (m_Ready) m_Folders.Leave();
        GlDeviceTest::TearDown();
    }

    bool m_Ready = false;
    ShaderMgrFolders m_Folders;
};

TEST_F(ShaderMgrGlTest, TheRequestedKeysAndTheOriginalListsRowsCompile) {
    if (!m_Ready) return;
    // A copy, so the rows added below do not change the built-in list.
    std::vector<XwShaderKey> keys = ShaderMgr_BuiltInInitialKeys();
    // Rows 0, 1 and 593 of the original list (least significant word first): unlit and untextured;
    // with specular; skinned with blend indices, lit, three parallel and three point lights per
    // pixel, a lighting type, a normal map in the alternative layout, base, specular,
    // dual-paraboloid and environment mask maps.
    static const uint32_t kRows[][4] = {{0x00000000u, 0xDB6DB000u, 0x00000006u, 0x00000000u},
                                        {0x00000100u, 0xDB6DB000u, 0x00000006u, 0x00000000u},
                                        {0x01A6BCC4u, 0xDB6DB000u, 0x00000006u, 0x00000000u}};
    for (const auto& row : kRows) keys.push_back(XwShaderKey::FromWords(row));
    // The pointer is taken after the last push_back, since a growing vector may move its keys.
    ShaderMgr_SetInitialKeys(keys.data(), static_cast<int32_t>(keys.size()));
    ShaderMgrInit();
    // The limit of 1000 steps turns a build that never finishes into a failed assertion below
    // instead of an endless loop.
    for (int32_t step = 0; step < 1000 && !ShaderMgr_StepInitialBuild(); ++step) {
    }
    ASSERT_TRUE(ShaderMgr_IsInitialBuildDone());
    EXPECT_EQ(xwGetShaderCount(), xwGetCompiledShaderCount()) << "nothing left pending after a failure";
    for (size_t i = 0; i < keys.size(); ++i) {
        // Prints the words from the highest to the lowest, so the hex reads as one number; the
        // rows above list them the other way round.
        SCOPED_TRACE(testing::Message() << "key " << i << ": " << std::hex << keys[i].Word(3) << " " << keys[i].Word(2)
                                        << " " << keys[i].Word(1) << " " << keys[i].Word(0));
        const XwShaderProgram* program = xwFindCompiledShader(&keys[i]);
        // Stops the test at a missing variant, because the checks below read through the pointer.
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->m_Compiled, 1);
        EXPECT_NE(program->m_VertexShader, nullptr);
        EXPECT_NE(program->m_PixelShader, nullptr);
    }
}

}  // namespace
