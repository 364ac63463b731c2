/*
 * Tests how post shader sources become shader records and how the filters that use those records
 * change a frame. The loading tests mount a folder under the kaxw_shader+ prefix, load from it and
 * inspect handles, messages and start values. The filter tests load the shaders first, fill a
 * frame with known colours, draw through a queued entry or directly, and compare pixels read back.
 * The records belong to one shared table that KaGetPostShader reads, while the tests of single
 * sources use local records and release those themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "framework/file/vo_file_server.h"
#include "post_gl_fixture.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/post/ka_post_filter.h"
#include "scenegfx/post/ka_post_shader.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"
#include "support/scenegfx/report_recorder.h"
#include "support/data_fs_dir.h"

namespace {

using posttest::Channel;
using posttest::PostGlTest;

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string and no
// error, so a caller that depends on the text has to check for that.
std::string ReadPostSource(const std::string& name) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/shader/post/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The record numbers for which both a vertex and a pixel shader are loaded. The others, such as
// 10, keep null shaders even after a successful load.
constexpr int32_t kLoadedRecords[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 12, 13, 20, 21, 34, 35};

bool IsLoadedRecord(int32_t n) {
    for (int32_t r : kLoadedRecords)
        if (r == n) return true;
    return false;
}

using PostShaderLoad = PostGlTest;

TEST_F(PostShaderLoad, AnEmptyFolderFailsQuietlyAndLeavesEveryHandleZero) {
    testsupport::TempDir empty;
    testsupport::PrintCapture capture;
    EXPECT_EQ(KaLoadPostShaders((empty.Path() + "/").c_str()), 0);
    for (int32_t n = 0; n < KA_POST_SHADER_COUNT; ++n) {
        const KaPostShader* record = KaGetPostShader(n);
        EXPECT_EQ(record->vertexShader, nullptr) << n;
        EXPECT_EQ(record->pixelShader, nullptr) << n;
        EXPECT_EQ(record->pixelConstants, nullptr) << n;
        for (int32_t slot = 0; slot < KA_POST_SHADER_SLOTS; ++slot) {
            EXPECT_EQ(record->pixelHandles[slot], nullptr) << n << " " << slot;
            EXPECT_EQ(record->vertexHandles[slot], nullptr) << n << " " << slot;
        }
    }
    // The path line is printed even when nothing is found there. A source that does not exist is
    // no compile error, so the error marker must not appear.
    EXPECT_NE(capture.Text().find("SHADER_PATH kaxw_shader+"), std::string::npos);
    EXPECT_EQ(capture.Text().find("--Error"), std::string::npos);
    // Numbers just outside either end of the table give null instead of a neighbouring record.
    EXPECT_EQ(KaGetPostShader(-1), nullptr);
    EXPECT_EQ(KaGetPostShader(KA_POST_SHADER_COUNT), nullptr);
}

TEST_F(PostShaderLoad, OurSourcesLoadEveryRecordWithTheConstantsTheFiltersSet) {
    testsupport::PrintCapture capture;
    LoadOurShaders();
    EXPECT_EQ(capture.Text().find("--Error"), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("SHADER_SIZE MonoChrome.ps:0x"), std::string::npos);
    for (int32_t n = 0; n < KA_POST_SHADER_COUNT; ++n) {
        const KaPostShader* record = KaGetPostShader(n);
        // Comparing two truth values checks both directions: a listed record must have its shader,
        // and an unlisted one must not.
        EXPECT_EQ(record->vertexShader != nullptr, IsLoadedRecord(n)) << n;
        EXPECT_EQ(record->pixelShader != nullptr, IsLoadedRecord(n)) << n;
        EXPECT_EQ(record->drawCallback, nullptr) << n;
    }
    struct Slot {
        int32_t record, slot;
    };
    // Each pair is a record and a slot whose pixel constant handle must be found after loading.
    // Slots that are not listed are not checked, so a constant newly set by a filter needs its
    // pair added here.
    const Slot slots[] = {{0, 0},  {1, 1},  {1, 2},  {1, 3},  {1, 4},  {2, 0},  {3, 1},  {3, 2},  {3, 3},
                          {5, 0},  {6, 0},  {7, 0},  {7, 1},  {8, 0},  {9, 0},  {12, 0}, {12, 2}, {12, 4},
                          {13, 1}, {13, 3}, {13, 4}, {20, 2}, {20, 3}, {20, 4}, {20, 5}, {21, 0}, {21, 1},
                          {34, 0}, {35, 3}, {35, 4}, {35, 5}, {35, 6}, {35, 7}};
    for (const Slot& s : slots)
        EXPECT_NE(KaGetPostShader(s.record)->pixelHandles[s.slot], nullptr) << s.record;
    EXPECT_NE(KaGetPostShader(12)->vertexHandles[0], nullptr);
    EXPECT_NE(KaGetPostShader(13)->vertexHandles[1], nullptr);
    // The Gaussian records start with the screen's steps: 2/W and 16/W of the 64-pixel screen.
    EXPECT_FLOAT_EQ(KaGetPostShader(12)->pixelValues[0], 2.0f / 64);
    // For the 64-pixel screen this is 0.25, and the single step in slot 0 is 0.03125.
    EXPECT_FLOAT_EQ(KaGetPostShader(12)->pixelValues[3], 16.0f / 64);
    EXPECT_FLOAT_EQ(KaGetPostShader(13)->vertexValues[1], 2.0f / 64);

    KaReleasePostShaders();
    for (int32_t n : kLoadedRecords) {
        // Release must also null the pointers, since the records stay reachable through
        // KaGetPostShader and would otherwise dangle.
        EXPECT_EQ(KaGetPostShader(n)->pixelShader, nullptr);
        EXPECT_EQ(KaGetPostShader(n)->vertexConstants, nullptr);
    }
}

TEST_F(PostShaderLoad, SepiaIsTheMonochromeSourceWithItsOwnEntry) {
    testsupport::TempDir dir;
    dir.Write("MonoChrome.ps", ReadPostSource("MonoChrome.ps"));
    // The single-source loaders take only a file name and find it through this prefix, so the
    // folder has to be assigned before the first load.
    VoFileServerAssign("kaxw_shader+", 1, (dir.Path() + "/").c_str(), 0);
    KaPostShader mono{}, sepia{}, missing{};
    EXPECT_EQ(KaLoadPostPixelShader(&mono, "MonoChrome.ps", "main"), 1);
    EXPECT_EQ(KaLoadPostPixelShader(&sepia, "MonoChrome.ps", "Sepia"), 1);
    testsupport::PrintCapture capture;
    // The file exists but has no such entry point, so this fails in the compiler and prints the
    // message. The vertex source further down fails earlier, because its file is not there.
    EXPECT_EQ(KaLoadPostPixelShader(&missing, "MonoChrome.ps", "Negative"), 0);
    EXPECT_NE(capture.Text().find("--Error PIXEL SHADER COMPILE ---"), std::string::npos);
    EXPECT_EQ(missing.pixelShader, nullptr);
    EXPECT_EQ(KaLoadPostVertexShader(&missing, "MonoChrome.vs", "main"), 0);  // not in the folder
    EXPECT_NE(mono.pixelShader, sepia.pixelShader);
    // These records are local and outside the shared table, so KaReleasePostShaders never sees
    // them. Each holds a reference to its shader and one to its constant table.
    for (KaPostShader* r : {&mono, &sepia}) {
        r->pixelShader->Release();
        r->pixelConstants->Release();
    }
}

// Damaged and cut copies of a valid source compile or are refused with the compile message;
// none crashes or reads past its buffer.
TEST_F(PostShaderLoad, DamagedAndTruncatedSourcesAreRefusedWithAMessage) {
    const std::string valid = ReadPostSource("GaussH.ps");
    // An empty source would also make the modulo by its size below a division by zero.
    ASSERT_FALSE(valid.empty());
    testsupport::TempDir dir;
    VoFileServerAssign("kaxw_shader+", 1, (dir.Path() + "/").c_str(), 0);
    // The fixed seed gives the same damage in every run, so a failing trial number can be
    // reproduced.
    std::mt19937 random(40);
    for (int32_t trial = 0; trial < 24; ++trial) {
        std::string damaged = valid;
        // Even trials cut the source to between 0 and size - 1 bytes. Odd trials keep the length
        // and overwrite four random positions, which may coincide or receive the byte they already
        // had.
        if (trial % 2 == 0) {
            damaged.resize(random() % valid.size());
        } else {
            for (int32_t k = 0; k < 4; ++k)
                damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
        }
        dir.Write("cut.ps", damaged);
        // A new capture for each trial, so a message from an earlier one cannot satisfy the check.
        testsupport::PrintCapture capture;
        KaPostShader record{};
        const int32_t loaded = KaLoadPostPixelShader(&record, "cut.ps", "main");
        // Either result is allowed, since a changed byte inside a comment, for example, does no
        // harm to the code. What must hold is that a refusal prints the message and leaves no
        // shader, and that a success hands over both objects.
        if (loaded == 0) {
            EXPECT_NE(capture.Text().find("--Error PIXEL SHADER COMPILE ---"), std::string::npos) << trial;
            EXPECT_EQ(record.pixelShader, nullptr);
        } else {
            record.pixelShader->Release();
            record.pixelConstants->Release();
        }
    }
}

TEST(PostDistortion, TheAffineMapTakesTheUnitSquareToTheCorners) {
    struct Case {
        float corners[8];
        float map[6];
    };
    // The corners come as the images of (0,0), (1,0), (0,1) and (1,1). The map is two rows of
    // three: x' = m0 x + m1 y + m2 and y' = m3 x + m4 y + m5. In the second case (1,1) goes to 0.5
    // + 0.25 = 0.75 and 0.5 + 0.5 = 1, its last corner.
    const Case cases[] = {
        {{0, 0, 1, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 1, 0}},
        {{0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 1, 0.75f, 1}, {0.5f, 0, 0.25f, 0, 0.5f, 0.5f}},
        // A sheared parallelogram: v grows with x.
        {{0, 0, 1, 0.5f, 0, 1, 1, 1.5f}, {1, 0, 0, 0.5f, 1, 0}},
    };
    for (const Case& c : cases) {
        float map[6];
        KaDistortionAffineMap(c.corners, map);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(map[i], c.map[i]) << i;
    }
}

using PostFilterEntries = PostGlTest;

TEST_F(PostFilterEntries, TypesTwoAndThreeReportAndDrawNothingWhilePassOneSkips) {
    // With the shaders loaded, an unchanged frame cannot be put down to a lack of them.
    LoadOurShaders();
    ASSERT_NE(MakeFrame(), nullptr);
    Fill(0, 0, kSize, kSize, 0xFF204060);
    KaEnv env(4);
    KaDistortionParameters p{};
    ASSERT_EQ(KaAddPostFilterEntry(&env, 2, &p), 1);
    ASSERT_EQ(KaAddPostFilterEntry(&env, 3, &p), 1);
    for (int32_t i = 0; i < 2; ++i) {
        testsupport::ReportRecorder reports;
        // Pass 1 must return 0 without a report. Pass 0 counts the entry as handled with 1 even
        // though it only reports.
        EXPECT_EQ(KaDrawPostFilterEntry(env.GetEntry(i), &env, 1), 0);
        EXPECT_TRUE(reports.Reports().empty());
        EXPECT_EQ(KaDrawPostFilterEntry(env.GetEntry(i), &env, 0), 1);
        EXPECT_TRUE(reports.Has(3, 119));
    }
    EXPECT_EQ(At(FramePixels(), 5, 5) | 0xFF000000, 0xFF204060u);
}

TEST_F(PostFilterEntries, InverseBrightnessWithoutParametersUsesRatioOne) {
    LoadOurShaders();
    ASSERT_NE(MakeFrame(), nullptr);
    KaEnv env(4);
    const float one = 1.0f, half = 0.5f;
    ASSERT_EQ(KaAddPostFilterEntry(&env, 0, &one), 1);
    ASSERT_EQ(KaAddPostFilterEntry(&env, 0, &half), 1);
    ASSERT_EQ(KaAddPostFilterEntry(&env, 0, nullptr), 1);
    auto* ratioOne = static_cast<const KaPostFilterRecord*>(env.GetEntry(0)->GetData());
    auto* ratioHalf = static_cast<const KaPostFilterRecord*>(env.GetEntry(1)->GetData());
    EXPECT_EQ(ratioOne->parameters, nullptr);  // 1.0 is carried as no parameters
    ASSERT_NE(ratioHalf->parameters, nullptr);

    Fill(0, 0, kSize, kSize / 2, 0xFFFF0000);  // red top, black bottom
    Fill(0, kSize / 2, kSize, kSize, 0xFF000000);
    // Drawn first and on the original colours: each channel becomes 255 minus itself, so black
    // below turns white.
    KaDrawPostFilterEntry(env.GetEntry(2), &env, 0);
    std::vector<D3DCOLOR> pixels = FramePixels();
    EXPECT_EQ(At(pixels, 8, 8) & 0xFFFFFF, 0x00FFFFu);  // red becomes cyan
    EXPECT_EQ(At(pixels, 8, kSize - 8) & 0xFFFFFF, 0xFFFFFFu);

    // This works on the result of the draw before. At ratio 0.5 a channel v becomes 0.5 v + 0.5
    // (255 - v), which is 127.5 for any v, so one sample is enough.
    KaDrawPostFilterEntry(env.GetEntry(1), &env, 0);  // halfway back: mid grey everywhere
    pixels = FramePixels();
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Channel(At(pixels, 8, 8), c), 128, 2) << c;
}

TEST_F(PostFilterEntries, MonochromeGreysAColouredTargetTheRightWayUp) {
    LoadOurShaders();
    ASSERT_NE(MakeFrame(), nullptr);
    Fill(0, 0, kSize, kSize / 2, 0xFFFF0000);      // red on top
    Fill(0, kSize / 2, kSize, kSize, 0xFF0000FF);  // blue below
    KaFilterParameters p{};
    p.values[0] = 1.0f;
    KaDrawSinglePassFilter(5, &p);
    const std::vector<D3DCOLOR> pixels = FramePixels();
    for (int c = 0; c < 3; ++c) {
        // A picture turned upside down would swap the two greys, 76 and 29, so these rows check
        // the orientation as well as the weights.
        EXPECT_NEAR(Channel(At(pixels, 10, 4), c), 76, 2) << c;          // 0.299 x 255
        EXPECT_NEAR(Channel(At(pixels, 10, kSize - 4), c), 29, 2) << c;  // 0.114 x 255
    }
}

TEST_F(PostFilterEntries, ARecordWithoutSourcesCopiesTheSceneUnchanged) {
    LoadOurShaders();
    ASSERT_NE(MakeFrame(), nullptr);
    Fill(0, 0, kSize, kSize, 0xFF000000);
    // The mark is wider than high and sits in a corner, so a mirrored or transposed copy would
    // miss the samples below: swapping the axes would light (2, 12) and darken nothing at (2, 2).
    Fill(0, 0, 16, 8, 0xFF30C050);
    // Guards the premise of the test: if record 10 ever gets a source, the plain copy is no longer
    // what is being tested.
    ASSERT_EQ(KaGetPostShader(10)->pixelShader, nullptr);
    KaFilterParameters p{};
    KaDrawSinglePassFilter(7, &p);
    const std::vector<D3DCOLOR> pixels = FramePixels();
    EXPECT_EQ(At(pixels, 2, 2) & 0xFFFFFF, 0x30C050u);
    EXPECT_EQ(At(pixels, 20, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 2, 12) & 0xFFFFFF, 0u);
}

TEST_F(PostFilterEntries, WithoutAResolvingFrameBufferNothingIsDrawn) {
    LoadOurShaders();
    KaFilterParameters p{};
    p.values[0] = 1.0f;
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    KaDrawSinglePassFilter(5, &p);  // nothing bound
    // The back buffer keeps its clear red. A monochrome pass that had run on it would have left a
    // grey of about 76.
    EXPECT_EQ(ReadBackBuffer()[100] | 0xFF000000, 0xFFFF0000u);
}

}  // namespace
