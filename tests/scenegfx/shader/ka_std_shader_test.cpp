/*
 * Tests the standard shader module with a recording Direct3D 9 device and a real folder of
 * compiled shader files. The fixture loads the shipped sources and sets up a variant table; a test
 * then picks the cache and compile modes, runs a build pass and compares the write, load and
 * pending counts with what is on disk. Start stands for a new program run: it rebuilds the table
 * but leaves the folder alone, so a second pass shows which files are accepted again. Other tests
 * cover the cache file format, the feature table applied to models and the publication of the
 * sources by name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "effect/core/qmx_data_transfer.h"
#include "framework/memory/vo_memory.h"
#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"
#include "scenegfx/shader/ka_shader_cache_file.h"
#include "scenegfx/shader/ka_std_shader.h"
#include "support/platform/win32/temp_dir.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/object/xw_object.h"
#include "xw/shader/xw_shader_table.h"
#include "support/data_fs_dir.h"
#include "support/effect/effect_heap.h"
#include "support/framework/print_capture.h"

namespace {

// A file that cannot be opened gives an empty string, not an error, so the fixture checks the
// vertex source for emptiness before going on.
std::string ReadDataFile(const std::string& relative) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses the error_code form of the iterator, so a folder that does not exist counts as 0 instead of
// throwing. Subfolders count as one entry and are not entered.
int CountFiles(const std::string& folder) {
    std::error_code e;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, e); !e && it != std::filesystem::directory_iterator();
         ++it)
        ++n;
    return n;
}

// A recording device with the graphics library on it, and the standard shader module set up with
// the shipped sources and a table of 64 variants; the cache folder is a fresh temporary one.
class StdShaderCache : public ::testing::Test {
protected:
    void SetUp() override {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        const D3DCAPS9 caps = d3d9::DefaultCaps();
        ASSERT_EQ(d3d9::CreateRecordingDevice(pp, &caps, &m_Device), D3D_OK);
        xwResetSaveSet();
        XwDeviceInit(m_Device, &pp, 4, 4);
        KaResetStdShaderState();
        XwShaderProfile profile;
        xwInitStdShaderProfile(&profile);
        xwSetStdShaderProfile(&profile);
        m_Vs = ReadDataFile("shader/xwstdshader.vs");
        m_Ps = ReadDataFile("shader/xwstdshader.ps");
        ASSERT_FALSE(m_Vs.empty());
        // The folder is named here but not created, which lets a test tell whether the module made
        // it.
        m_Cache = m_Dir.Path() + "/compiled";
        KaSetShaderCachePaths("fs/shader", m_Cache.c_str(), "std", ".vs", ".ps");
        Start();
    }
    // The shaders are released while the device still exists, and the table is set to a null
    // buffer of size 0 because m_Buffer is destroyed with the fixture. The device reference goes
    // last.
    void TearDown() override {
        KaReleaseStdShaders();
        KaResetStdShaderState();
        xwInitStdShader(xwStdShaderProfile(), nullptr, 0);
        xwResetSaveSet();
        xwDeviceRelease();
        m_Device->Release();
    }
    // A program start: sources, a fresh table with the defaults pending.
    void Start() {
        // The old table lives in m_Buffer, so its shaders are released before the buffer is
        // overwritten with zeros.
        KaReleaseStdShaders();
        KaSetStdShaderSources(m_Vs.data(), uint32_t(m_Vs.size()), m_Ps.data(), uint32_t(m_Ps.size()));
        // The byte size is turned into 8-byte words, with one extra word covering the remainder:
        // 100 bytes would give 12 + 1 words, or 104 bytes. Using uint64_t also keeps the table
        // 8-byte aligned.
        m_Buffer.assign(size_t(xwGetStdShaderBufferSize(64)) / 8 + 1, 0);
        KaInitStdShaderBuffer(m_Buffer.data(), xwGetStdShaderBufferSize(64));
    }
    // Gives the number of variants still waiting to be built; the features written to f are not
    // needed here.
    int32_t Pending() {
        XwShaderFeatures f;
        return xwPreparePendingShader(&f);
    }

    IDirect3DDevice9* m_Device = nullptr;
    testsupport::TempDir m_Dir;
    // Appending to m_Vs can move its storage and changes its size, so a test that edits it calls
    // Start to hand over the new pointer and length.
    std::string m_Cache, m_Vs, m_Ps;
    std::vector<uint64_t> m_Buffer;
};

TEST_F(StdShaderCache, FileNamesPutTheMostSignificantWordFirst) {
    // The last word comes first in the name, and each word takes eight hexadecimal digits: 4
    // becomes 00000004 and leads, 1 ends the name. The stage shows only in the extension.
    const uint32_t words[4] = {1, 2, 3, 4};
    const XwShaderKey key = XwShaderKey::FromWords(words);
    EXPECT_EQ(kashader::CacheFileName("dir", key, false), "dir/xwstdshader_00000004000000030000000200000001.vs");
    EXPECT_EQ(kashader::CacheFileName("dir", key, true), "dir/xwstdshader_00000004000000030000000200000001.ps");
    EXPECT_STREQ(KaGetShaderCachePath(1), m_Cache.c_str());
}

TEST_F(StdShaderCache, CompiledFilesAreLoadedByTheNextStart) {
    KaSetShaderCacheMode(1);
    KaSetShaderCompileMode(1);
    EXPECT_EQ(KaStdShaderBuild(), 0);
    EXPECT_EQ(Pending(), 0);
    EXPECT_EQ(xwGetCompiledShaderCount(), 31);
    EXPECT_EQ(CountFiles(m_Cache), 62) << "a .vs and a .ps per variant";
    // Writes are counted per file: 31 variants times two stages.
    EXPECT_EQ(KaGetShaderCacheWrites(), 62);
    Start();
    EXPECT_EQ(KaStdShaderBuild(), 0);
    EXPECT_EQ(KaGetShaderCacheWrites(), 62) << "nothing compiled again";
    // Loads are counted per variant, not per file. The first pass loads the 31 variants it has
    // just written and the second loads them again, which makes 62.
    EXPECT_EQ(KaGetShaderCacheLoads(), 62);
    EXPECT_EQ(xwGetCompiledShaderCount(), 31);
    const XwShaderKey zero{};
    ASSERT_NE(xwFindShader(&zero), nullptr);
    EXPECT_NE(xwFindShader(&zero)->m_VertexShader, nullptr);
    EXPECT_NE(xwFindShader(&zero)->m_PixelConstants, nullptr);
}

// The first pending variant already has no file, so this one pass compiles all 31 in memory. When
// some variants load first, a second pass is needed, as NonFilesUnderACacheNameCountAsAbsent
// shows.
TEST_F(StdShaderCache, WithoutCompilingAnEmptyFolderCompilesInMemory) {
    KaSetShaderCacheMode(1);
    KaSetShaderCompileMode(0);
    EXPECT_EQ(KaStdShaderBuild(), 0);
    EXPECT_EQ(xwGetCompiledShaderCount(), 31);
    EXPECT_EQ(KaGetShaderCacheLoads(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_Cache)) << "no folder made, no file written";
}

TEST_F(StdShaderCache, FilesOfAnotherSourceCountAsMissing) {
    KaSetShaderCacheMode(1);
    KaSetShaderCompileMode(1);
    ASSERT_EQ(KaStdShaderBuild(), 0);
    // A changed source: with compiling on the files are written again.
    m_Vs += "\n// changed\n";
    Start();
    EXPECT_EQ(KaStdShaderBuild(), 0);
    // Each file is checked against the hash of its own stage's source. The pixel source did not
    // change, so its 31 files stay valid and the total is 93, not 124.
    EXPECT_EQ(KaGetShaderCacheWrites(), 62 + 31) << "the vertex files again";
    // With compiling off the pending variants compile in memory instead.
    m_Vs += "// changed again\n";
    Start();
    KaSetShaderCompileMode(0);
    // The pixel files still match at this point, but a variant whose vertex file is refused does
    // not count as loaded, so the number must stay where it is.
    const int32_t loads = KaGetShaderCacheLoads();
    EXPECT_EQ(KaStdShaderBuild(), 0);
    EXPECT_EQ(KaGetShaderCacheLoads(), loads);
    EXPECT_EQ(xwGetCompiledShaderCount(), 31);
}

// Something other than a cache file under a cache file's name: a folder, a FIFO (an open for
// reading would wait for a writer) and a file far larger than any variant's code.
enum class Hostile { kFolder, kFifo, kHuge };
const char* NameOf(Hostile h) {
    return h == Hostile::kFolder ? "a folder" : h == Hostile::kFifo ? "a FIFO" : "a 64 MB file";
}
// The ASSERT macros return from this helper only; the calling test carries on after a failure
// here.
void PlaceHostile(Hostile h, const std::string& path) {
    // Takes away a regular file, a FIFO or an empty folder left by the previous round, and does
    // nothing when the path is free.
    std::filesystem::remove(path);
    if (h == Hostile::kFolder) {
        ASSERT_TRUE(std::filesystem::create_directory(path));
    } else if (h == Hostile::kFifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
        // The temporary stream closes at the end of this statement, so the four bytes are in the
        // file before the resize extends it with zeros to 67108864 bytes.
        std::ofstream(path, std::ios::binary) << "XWSC";
        std::filesystem::resize_file(path, uint64_t{64} << 20);  // sparse: no 64 MB written
    }
}

TEST_F(StdShaderCache, NonFilesUnderACacheNameCountAsAbsent) {
    KaSetShaderCacheMode(1);
    KaSetShaderCompileMode(1);
    // Fills the folder with valid files for all variants, so the one replaced below is the sole
    // obstacle in each round.
    ASSERT_EQ(KaStdShaderBuild(), 0);
    const XwShaderKey zero{};
    const std::string path = kashader::CacheFileName(m_Cache, zero, false);
    for (const Hostile h : {Hostile::kFolder, Hostile::kFifo, Hostile::kHuge}) {
        PlaceHostile(h, path);
        // Compiling off: the pass loads the other variants and stops at this one; the next pass
        // starts with it and compiles what is left in memory.
        Start();
        KaSetShaderCompileMode(0);
        int32_t loads = KaGetShaderCacheLoads();
        EXPECT_EQ(KaStdShaderBuild(), 0) << NameOf(h);
        // 31 variants less the blocked one. Its pixel file is still good, but the variant needs
        // both stages to count.
        EXPECT_EQ(KaGetShaderCacheLoads(), loads + 30) << NameOf(h);
        EXPECT_EQ(Pending(), 1) << NameOf(h);
        EXPECT_EQ(KaStdShaderBuild(), 0) << NameOf(h);
        EXPECT_EQ(Pending(), 0) << NameOf(h);
        EXPECT_EQ(xwGetCompiledShaderCount(), 31) << NameOf(h);
        EXPECT_EQ(KaGetShaderCacheLoads(), loads + 30) << NameOf(h);
        ASSERT_NE(xwFindShader(&zero), nullptr);
        EXPECT_NE(xwFindShader(&zero)->m_VertexShader, nullptr) << NameOf(h);

        // Compiling on: the variant is compiled again and written over what was there; a folder
        // cannot be written over, which fails the pass.
        Start();
        KaSetShaderCompileMode(1);
        // Both counters run on across Start, so they are read again here and the checks below use
        // differences.
        const int32_t writes = KaGetShaderCacheWrites();
        loads = KaGetShaderCacheLoads();
        if (h == Hostile::kFolder) {
            EXPECT_EQ(KaStdShaderBuild(), -1);
            EXPECT_TRUE(std::filesystem::is_directory(path)) << "a folder is never removed";
            // The empty folder stays in place; the next round's PlaceHostile removes it, and its
            // Start rebuilds the table that the failed pass left unfinished.
            continue;
        }
        EXPECT_EQ(KaStdShaderBuild(), 0) << NameOf(h);
        // Just the vertex file is written, since the pixel file of the same variant still matches.
        EXPECT_EQ(KaGetShaderCacheWrites(), writes + 1) << NameOf(h);
        // The variant compiled in this pass is loaded from its new file too, so all 31 count,
        // against 30 with compiling off.
        EXPECT_EQ(KaGetShaderCacheLoads(), loads + 31) << NameOf(h);
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << NameOf(h);
        // A size under 1 MiB shows that the 64 MB file was replaced, not merely overwritten at its
        // start.
        EXPECT_LT(std::filesystem::file_size(path), uint64_t{1} << 20) << NameOf(h);
        ASSERT_NE(xwFindShader(&zero), nullptr);
        EXPECT_NE(xwFindShader(&zero)->m_VertexShader, nullptr) << NameOf(h);
    }
}

TEST(ShaderCacheFile, NonFilesAreRefusedWithAMessage) {
    testsupport::TempDir dir;
    const XwShaderKey key{};
    // The size of 16 is a marker: if it is unchanged after the call, the loader refused the path
    // before resizing the buffer for the contents.
    std::vector<uint8_t> buffer(16), code;
    for (const Hostile h : {Hostile::kFolder, Hostile::kFifo, Hostile::kHuge}) {
        const std::string path = dir.Path() + "/x.vs";
        PlaceHostile(h, path);
        // Created anew in each round, so the message found below belongs to the current kind of
        // obstacle.
        testsupport::PrintCapture capture;
        EXPECT_FALSE(kashader::LoadCacheFile(path, key, false, 0, buffer, &code)) << NameOf(h);
        EXPECT_NE(capture.Text().find("cannot be opened"), std::string::npos) << NameOf(h) << ": " << capture.Text();
        EXPECT_EQ(buffer.size(), 16u) << NameOf(h) << ": nothing was read";
        std::filesystem::remove_all(path);
    }
    EXPECT_FALSE(kashader::LoadCacheFile(dir.Path() + "/missing.vs", key, false, 0, buffer, &code));
}

TEST_F(StdShaderCache, BuildOneLoadsASingleVariant) {
    KaSetShaderCacheMode(1);
    KaSetShaderCompileMode(1);
    EXPECT_EQ(KaStdShaderBuildOne(), 0);
    EXPECT_EQ(xwGetCompiledShaderCount(), 1);
    EXPECT_EQ(Pending(), 30);
}

// A regular file stands where the folder should be, so no cache file can be created beneath it.
// The pass returns -1 and leaves all 31 variants pending, while the direct compile call reports a
// target that cannot be written with its own code, -2.
TEST_F(StdShaderCache, UncreatableCacheFileFailsThePass) {
    KaSetShaderCacheMode(1);
    KaSetShaderCompileMode(1);
    std::ofstream(m_Dir.Path() + "/plain") << "a file, not a folder";
    KaSetShaderCachePaths(nullptr, (m_Dir.Path() + "/plain").c_str(), nullptr, nullptr, nullptr);
    EXPECT_EQ(KaStdShaderBuild(), -1);
    EXPECT_EQ(Pending(), 31);
    XwShaderKey key{};
    EXPECT_EQ(KaCompileShaderToFile(m_Vs.data(), uint32_t(m_Vs.size()), 0, &key, (m_Dir.Path() + "/no/such/x.vs").c_str()),
              -2);
}

// Builds a minimal model by hand in one zeroed block: one material, one vertex array and one mesh
// group with one submesh, each at a fixed offset and linked through set. Fields not assigned here
// read as zero.
TEST_F(StdShaderCache, FeatureTableIsAppliedAtEveryModelLoad) {
    uint8_t* block = static_cast<uint8_t*>(VoMemAlloc(1024));
    std::memset(block, 0, 1024);
    auto* object = reinterpret_cast<XwObject*>(block);
    auto* material = reinterpret_cast<XwListEntry*>(block + 96);
    auto* data = reinterpret_cast<XwMaterial*>(block + 112);
    auto* arrays = reinterpret_cast<XwListEntry*>(block + 160);
    auto* array = reinterpret_cast<XwVertexArray*>(block + 176);
    auto* group = reinterpret_cast<XwMeshGroup*>(block + 240);
    auto* sub = reinterpret_cast<XwSubMesh*>(block + 272);
    object->m_MaterialCount = 1;
    object->m_Materials.set(material);
    material->m_Kind = XW_MATERIAL_STANDARD;
    material->m_Item.set(reinterpret_cast<XwListItem*>(data));
    object->m_VertexArrayCount = 1;
    object->m_VertexArrays.set(arrays);
    arrays->m_Kind = XW_VERTEX_ARRAY_PLAIN;
    arrays->m_Item.set(reinterpret_cast<XwListItem*>(array));
    array->m_Format = 0x3;
    object->m_MeshGroupCount = 1;
    object->m_MeshGroups.set(group);
    group->m_Flags = 0x101;
    group->m_SubMeshCount = 1;
    group->m_SubMeshes.set(sub);

    // The row of all ones ends the table. The three rows before it give three variants for this
    // model, which is the +3 checked below.
    static const KaShaderFeaturePair kTable[] = {{0, 0}, {0x80, 0}, {0x80, 4}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    EXPECT_EQ(KaSetShaderFeatureTable(nullptr), 0);
    EXPECT_EQ(KaSetShaderFeatureTable(kTable), 1);
    // With building deferred, a request just adds entries to the table, so the count can be
    // checked without a build pass.
    KaSetShaderDeferBuild(1);
    const int32_t before = xwGetShaderCount();
    EXPECT_EQ(KaRequestObjectShaders(object), 1);
    EXPECT_EQ(xwGetShaderCount(), before + 3) << "lit, unlit, unlit with a draw profile";
    // Asking again for the same model succeeds but finds its variants already in the table, so
    // nothing is added.
    EXPECT_EQ(KaRequestObjectShaders(object), 1);
    EXPECT_EQ(xwGetShaderCount(), before + 3);
    // Not deferred, a load that adds variants builds them at once.
    KaSetShaderDeferBuild(0);
    // Different group flags and vertex format lead to different keys, so the same three rows add
    // three more variants.
    group->m_Flags = 0x102;
    array->m_Format = 0xB;
    EXPECT_EQ(KaRequestObjectShaders(object), 1);
    // The build also takes in what was waiting before: the defaults and the three variants
    // deferred above.
    EXPECT_EQ(Pending(), 0);
    EXPECT_EQ(xwGetShaderCount(), before + 6);
    VoMemFree(block);
}

TEST_F(StdShaderCache, RegistrationPublishesTheSourcesByName) {
    testsupport::EffectHeap heap;
    QmxCreateDataTransfer();
    EXPECT_EQ(QmxFindTransferByName("STD_SHADER_DATA_BUFF", nullptr, nullptr), nullptr);
    EXPECT_EQ(KaRegisterStdShaderData(), 1);
    const auto* record = static_cast<const uint32_t*>(QmxFindTransferByName("STD_SHADER_DATA_BUFF", nullptr, nullptr));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[0], m_Vs.size());
    EXPECT_EQ(record[1], m_Ps.size());
    const char* texts[2];
    // The record holds two 32-bit lengths followed by two text pointers, so the pointers start at
    // byte 8. The texts are compared by length, without relying on a terminator.
    std::memcpy(texts, record + 2, sizeof texts);
    EXPECT_EQ(std::string(texts[0], m_Vs.size()), m_Vs);
    EXPECT_EQ(std::string(texts[1], m_Ps.size()), m_Ps);
    EXPECT_EQ(KaRegisterStdShaderData(), 1) << "registering again keeps the one record";
    EXPECT_EQ(QmxFindTransferByName("STD_SHADER_DATA_BUFF", nullptr, nullptr), record);
    KaReleaseStdShaderData();
    EXPECT_EQ(QmxFindTransferByName("STD_SHADER_DATA_BUFF", nullptr, nullptr), nullptr);

    // New sources withdraw the record that pointed at the old ones.
    ASSERT_EQ(KaRegisterStdShaderData(), 1);
    Start();
    EXPECT_EQ(QmxFindTransferByName("STD_SHADER_DATA_BUFF", nullptr, nullptr), nullptr);
    // Another owner's record under the name is left alone.
    int other = 0;
    ASSERT_EQ(QmxRegisterNamedData(&other, "STD_SHADER_DATA_BUFF", 0, 0), 1);
    EXPECT_EQ(KaRegisterStdShaderData(), 1);
    KaReleaseStdShaderData();
    EXPECT_EQ(QmxFindTransferByName("STD_SHADER_DATA_BUFF", nullptr, nullptr), &other);
    // Destroyed while other and the heap are still in scope, because the registry holds a pointer
    // to other.
    QmxDestroyDataTransfer();

    KaFreeStdShaderSources();
    EXPECT_EQ(KaRegisterStdShaderData(), 0) << "without sources";
}

// Damaged and truncated copies of a real cache file are refused, or accepted only with code whose
// own size bounds every read.
TEST_F(StdShaderCache, DamagedCacheFilesAreRefused) {
    XwShaderFeatures f;
    xwClearShaderFeatures(&f);
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(xwCompileStdShader(m_Vs.data(), uint32_t(m_Vs.size()), 0, &f, &code, &table), 0);
    table->Release();
    XwShaderKey key;
    xwPackShaderKey(&key, &f);
    const uint64_t hash = kashader::SourceHash(m_Vs.data(), m_Vs.size());
    // The file image is held in its own vector, which is why the compiled code can be released on
    // the next line and valid reused throughout.
    const std::vector<uint8_t> valid = kashader::BuildCacheFile(key, false, hash, code->GetBufferPointer(), code->GetBufferSize());
    code->Release();
    std::vector<uint8_t> out;
    std::string why;
    // The intact file has to pass first, or the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(kashader::ParseCacheFile(valid.data(), valid.size(), key, false, hash, &out, &why)) << why;
    EXPECT_FALSE(kashader::ParseCacheFile(valid.data(), valid.size(), key, true, hash, &out, &why)) << "other stage";
    EXPECT_FALSE(kashader::ParseCacheFile(valid.data(), valid.size(), key, false, hash + 1, &out, &why));
    // The step grows with the length: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on. Short
    // cuts, which end inside the header, are tested densely and long ones sparsely.
    for (size_t cut = 0; cut < valid.size(); cut += 1 + cut / 8) {
        std::vector<uint8_t> shorter(valid.begin(), valid.begin() + long(cut));
        EXPECT_FALSE(kashader::ParseCacheFile(shorter.data(), shorter.size(), key, false, hash, &out, &why)) << cut;
    }
    // The fixed seed gives the same damage in every run, so a failing round can be repeated.
    std::mt19937 random(27);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = valid;
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i) {
            // Mostly the header and the code's own header, where the checks are.
            const size_t at = random() % 2 ? random() % 64 : random() % damaged.size();
            damaged[at] = static_cast<uint8_t>(random());
        }
        // Acceptance is allowed, because a byte may be replaced by its own value or lie where no
        // check applies.
        if (!kashader::ParseCacheFile(damaged.data(), damaged.size(), key, false, hash, &out, &why)) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        IDirect3DVertexShader9* shader = nullptr;
        ID3DXConstantTable* constants = nullptr;
        // Accepted code goes to the two consumers that walk it. Either may refuse it; the test
        // only releases what they return.
        if (SUCCEEDED(m_Device->CreateVertexShader(reinterpret_cast<const DWORD*>(out.data()), &shader))) shader->Release();
        if (SUCCEEDED(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(out.data()), &constants)))
            constants->Release();
    }
}

}  // namespace
