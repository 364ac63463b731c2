// Run-time shader loading and composition on the GL device: our PostProcessing.vs and test pixel
// sources on a temporary "shader+" mount, passes drawing into 64 x 64 channel targets.
#include <bit>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../xw/prim/xw_gl_library_fixture.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "framework/file/vo_file_server.h"
#include "render/channels/render_channel_layout.h"
#include "render/compositor/composition_pass.h"
#include "render/render_channel_services.h"
#include "render/shader/shader_program_compile.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/screen/ka_screen.h"
#include "scenegfx/texture/ka_texture.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"
#include "support/render/test_composition.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/data_fs_dir.h"

namespace {

using testsupport::TestCompositionTechnique;

// Reads in binary mode so that the length equals the file's byte count, which the log test
// compares with the printed size. A file that cannot be opened gives an empty string, not an
// error.
std::string ReadOurShader(const std::string& name) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/shader/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "Swap": the input with red and blue exchanged, times Gain. "Split": the top half shows input
// 0 (its right quarter dimmed by Dim), the bottom half input 1, green only with ONLY_GREEN.
constexpr const char* kCompositionTestPixelSource = R"(
float Gain;
float Dim;
sampler2D s_Source : register(s0);
sampler2D s_Second : register(s1);
float4 Swap(float4 texCoord : TEXCOORD0) : COLOR0 {
    return float4(tex2D(s_Source, texCoord.xy).bgr * Gain, 1.0);
}
float4 Split(float4 texCoord : TEXCOORD0) : COLOR0 {
    float2 uv = texCoord.xy;
    float3 c;
    if (uv.y < 0.5) {
        c = tex2D(s_Source, uv).rgb * (uv.x > 0.5 ? Dim : 1.0);
    } else {
        c = tex2D(s_Second, uv).rgb;
#if ONLY_GREEN == 1
        c = float3(0.0, c.g, 0.0);
#endif
    }
    return float4(c, 1.0);
}
)";

// Builds the engine state that the loader and the passes need, afresh for each test: a layer
// session, a sort manager, a file server with a temporary shader mount, the render channels and
// the camera table. Tests add their own shader files to m_Dir and then load them by name.
class CompositionGl : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        // A skip in the base SetUp returns here normally, so it has to be checked. Leaving before
        // m_Session is set also tells TearDown that there is nothing of this class to undo.
        if (IsSkipped() || !m_Device) return;
        m_Session = std::make_unique<testsupport::LayerSession>(4, 16);
        ASSERT_TRUE(m_Session->Started());
        m_Sorter = std::make_unique<QmxQuimbelSortManager>(16);
        // The environment gets a plain pointer while the fixture keeps ownership, so TearDown has
        // to clear it before the manager is deleted.
        KaEnvSetSortManager(m_Sorter.get());
        if (VoFileServerGet() == nullptr) VoFileServerCreate();
        m_Dir.Write("PostProcessing.vs", ReadOurShader("PostProcessing.vs"));
        m_Dir.Write("CompositionTest.ps", kCompositionTestPixelSource);
        // Puts the temporary directory behind the "shader+" name that the loader searches. Files
        // written to the directory later are found as well, which the tests with broken sources
        // rely on.
        VoFileServerAssign("shader+", 1, (m_Dir.Path() + "/").c_str(), 0);
        RenderChannels_Create();
        CameraTable_Create();
        ASSERT_TRUE(CameraTable_Exists());
        // Connects the three channels the tests draw with or read from to the camera slot named in
        // each channel's layout. The channels and the camera table must both exist by now.
        for (int32_t channel : {11, 59, 60})
            CameraTable_FillEnv(RenderChannel_GetEnv(channel), RenderChannel_GetLayout(channel)->cameraSlot);
    }
    // Undoes SetUp in roughly reverse order, with the base class last because the device belongs
    // to it.
    void TearDown() override {
        if (m_Session) {
            // The environments must let go of their cameras and screens while the channels still
            // exist and before the camera table is destroyed; otherwise they would hold pointers
            // to destroyed objects.
            for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) {
                RenderChannel_GetEnv(channel)->SetCamera(nullptr);
                RenderChannel_GetEnv(channel)->SetScreen(nullptr);
            }
            CameraTable_Destroy();
            RenderChannels_Destroy();
            VoFileServerDestroy();
            KaEnvSetSortManager(nullptr);
            m_Sorter.reset();
            m_Session.reset();
        }
        GlLibraryTest::TearDown();
    }

    // Reads one pixel of a channel's first texture. The size has to match the target, because the
    // index is y * width + x: on the 64 x 32 channel, (61, 29) is element 1917 of 2048. A missing
    // surface or a different pixel count gives 0xDEADBEEF, which is far from the colours expected
    // here.
    D3DCOLOR TargetPixel(int32_t channel, int x, int y, size_t width = kSize, size_t height = kSize) {
        IDirect3DSurface9* level = KaTextureSurfaceLevelZero(RenderChannel_GetTexture(channel, 0));
        if (level == nullptr) return 0xDEADBEEFu;
        const std::vector<D3DCOLOR> pixels = ReadPixels(level);
        // The surface reference is given back as soon as the pixels are copied, so that it does
        // not keep the target alive after the test destroys it.
        level->Release();
        return pixels.size() != width * height ? 0xDEADBEEFu : pixels[size_t(y) * width + size_t(x)];
    }
    // Gives a target a known colour by clearing it while its frame buffer is bound. The target
    // must have been created first. A failed ASSERT leaves only this helper, and the calling test
    // carries on.
    void FillTarget(int32_t channel, D3DCOLOR colour) {
        KaFBOFrameBuffer* frameBuffer = RenderChannel_GetFrameBuffer(channel);
        ASSERT_NE(frameBuffer, nullptr);
        ASSERT_EQ(frameBuffer->Bind(), 1);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        frameBuffer->Unbind();
    }
    // For programs a test has loaded directly; a technique frees its own in Release. A failed load
    // leaves null pointers, hence the checks, and the final reset lets the same struct be loaded
    // again.
    static void ReleaseProgram(KaPostShader* program) {
        if (program->vertexShader) program->vertexShader->Release();
        if (program->pixelShader) program->pixelShader->Release();
        if (program->vertexConstants) program->vertexConstants->Release();
        if (program->pixelConstants) program->pixelConstants->Release();
        *program = KaPostShader{};
    }

    // Declared before the other members, so it is destroyed last. The mount that points at the
    // directory is already gone by then, as TearDown destroys the file server.
    testsupport::TempDir m_Dir;
    std::unique_ptr<testsupport::LayerSession> m_Session;
    std::unique_ptr<QmxQuimbelSortManager> m_Sorter;
};

// Compares blue, green and red with a tolerance of 3 steps each and ignores alpha. For an expected
// channel of 0x60, which is 96, values from 93 to 99 pass.
bool Near(D3DCOLOR colour, D3DCOLOR expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((colour >> shift) & 0xFF), b = int((expected >> shift) & 0xFF);
        if (a - b > 3 || b - a > 3) return false;
    }
    return true;
}

// Loads the vertex shader first because the expected log depends on that order: the file-state
// lines come from the vertex file, and the pixel shader's size line follows them.
TEST_F(CompositionGl, LoadingCompilesBothStagesAndLogsTheVertexFileState) {
    if (IsSkipped()) return;
    KaPostShader program{};
    testsupport::PrintCapture capture;
    EXPECT_EQ(ShaderProgram_LoadVertexShader(&program, "PostProcessing", "main", nullptr), 1);
    EXPECT_EQ(ShaderProgram_LoadPixelShader(&program, "CompositionTest", "Swap", nullptr), 1);
    EXPECT_NE(program.vertexShader, nullptr);
    EXPECT_NE(program.pixelShader, nullptr);
    ASSERT_NE(program.pixelConstants, nullptr);
    EXPECT_NE(program.pixelConstants->GetConstantByName(nullptr, "Gain"), nullptr);
    // The constant table lists what the compiled entry point uses, so a uniform that is declared
    // in the source but read only by Split is absent here.
    EXPECT_EQ(program.pixelConstants->GetConstantByName(nullptr, "Dim"), nullptr) << "not used by Swap";
    const std::string text = capture.Text();
    const size_t size = ReadOurShader("PostProcessing.vs").size();
    char sizeLine[96];
    std::snprintf(sizeLine, sizeof sizeLine, "SHADER_SIZE PostProcessing.vs:0x%zx", size);
    const char* const lines[] = {"File: ./fs/shader/PostProcessing.vs", "found: ./fs/shader/PostProcessing.vs",
                                 "SHADER_PATH shader+", "CheckBusy    0", "CheckError   0", "CheckFinish  1",
                                 "CheckReady   1", "CheckRun     0", "GetLastError 0", "GetSize      ", sizeLine,
                                 "SHADER_SIZE CompositionTest.ps:0x"};
    // Each search starts at the previous match, so the lines must appear in this order, though
    // other text may stand between them. A line that is not found leaves the position unchanged,
    // and the later ones are still checked.
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << text;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(text.find("--Error"), std::string::npos) << text;
    ReleaseProgram(&program);
}

TEST_F(CompositionGl, ACompileErrorLogsTheCompilerTextThenTheFixedLineAndStillReturnsOne) {
    if (IsSkipped()) return;
    // One source has a syntax error, a stray plus sign, and the other uses an undeclared name.
    // Both files exist and can be read, so the failure comes from the compiler and not from the
    // file lookup.
    m_Dir.Write("Broken.ps", "float4 main() : COLOR0 { return float4(1.0, 1.0, 1.0, 1.0) +; }\n");
    m_Dir.Write("Broken.vs", "float4 main() : POSITION { return undefinedThing; }\n");
    KaPostShader program{};
    testsupport::PrintCapture capture;
    EXPECT_EQ(ShaderProgram_LoadPixelShader(&program, "Broken", "main", nullptr), 1);
    std::string text = capture.Text();
    const size_t fixed = text.find("--Error PIXEL SHADER COMPILE ---");
    ASSERT_NE(fixed, std::string::npos) << text;
    const size_t sizeLine = text.find("SHADER_SIZE Broken.ps:0x");
    // Also catches a missing size line, because npos is larger than any position found.
    ASSERT_LT(sizeLine, fixed);
    // The compiler's text is whatever lies between the end of the size line and the fixed line.
    // Its wording is not compared; it just has to hold something other than spaces and line
    // breaks.
    const size_t compilerText = text.find('\n', sizeLine) + 1;
    EXPECT_NE(text.substr(compilerText, fixed - compilerText).find_first_not_of(" \n"), std::string::npos)
        << "the compiler's text comes before the fixed line:\n" << text;
    EXPECT_EQ(program.pixelShader, nullptr);
    EXPECT_EQ(program.pixelConstants, nullptr);

    // Drops the pixel shader's output so that the next check sees the vertex loader's message
    // alone.
    capture.Clear();
    EXPECT_EQ(ShaderProgram_LoadVertexShader(&program, "Broken", "main", nullptr), 1);
    EXPECT_NE(capture.Text().find("--Error VERTEX SHADER COMPILE ---"), std::string::npos) << capture.Text();
    EXPECT_EQ(program.vertexShader, nullptr);

    // A file that does not exist is a different case from one that fails to compile: the loader
    // reports it as not found, prints no compile error, and still returns 1.
    capture.Clear();
    EXPECT_EQ(ShaderProgram_LoadPixelShader(&program, "Absent", "main", nullptr), 1);
    EXPECT_EQ(ShaderProgram_LoadVertexShader(&program, "Absent", "main", nullptr), 1);
    text = capture.Text();
    EXPECT_NE(text.find("not found: ./fs/shader/Absent.vs"), std::string::npos) << text;
    EXPECT_EQ(text.find("--Error"), std::string::npos) << text;
    EXPECT_EQ(program.vertexShader, nullptr);
    EXPECT_EQ(program.pixelShader, nullptr);
}

TEST_F(CompositionGl, AYuvVertexSourceIsLoggedByItsFirstCharactersThenWhole) {
    if (IsSkipped()) return;
    const std::string source = ReadOurShader("PostProcessing.vs");
    ASSERT_GT(source.size(), 8u);
    // The same source goes under two names, so a difference in the log can only come from the
    // name.
    m_Dir.Write("MovieYUV.vs", source);
    m_Dir.Write("Short.vs", source);
    KaPostShader program{};
    testsupport::PrintCapture capture;
    ShaderProgram_LoadVertexShader(&program, "MovieYUV", "main", nullptr);
    EXPECT_NE(program.vertexShader, nullptr);
    // Works on the separate prints instead of splitting the text at line breaks. A piece closes an
    // entry only when it ends in a newline, so the source, which has many lines but is printed at
    // once, stays one entry.
    const std::vector<std::string>& pieces = capture.Pieces();
    std::vector<std::string> lines;
    std::string current;
    for (const std::string& piece : pieces) {
        current += piece;
        if (!current.empty() && current.back() == '\n') {
            lines.push_back(current.substr(0, current.size() - 1));
            current.clear();
        }
    }
    size_t first = 0;
    while (first < lines.size() && !lines[first].starts_with("GetSizeByte")) ++first;
    // Stops here if the marker is missing or has fewer than two entries after it, since both are
    // indexed next.
    ASSERT_LT(first + 2, lines.size()) << capture.Text();
    EXPECT_EQ(lines[first + 1], source.substr(0, 8)) << "the first eight characters on one line";
    // The loop above removed the entry's last newline, so it is put back for the comparison. This
    // relies on the shader file ending in one.
    EXPECT_EQ(lines[first + 2] + "\n", source) << "then the whole source";

    capture.Clear();
    // The first program's references must be released before the struct is used again, or the next
    // load would overwrite the pointers.
    ReleaseProgram(&program);
    ShaderProgram_LoadVertexShader(&program, "Short", "main", nullptr);
    // Looks for 40 characters from the middle of the source, which would be in the log if the file
    // had been dumped.
    EXPECT_EQ(capture.Text().find(source.substr(source.size() / 2, 40)), std::string::npos)
        << "only names with YUV are dumped";
    ReleaseProgram(&program);
}

// Damaged and cut copies of a valid source compile or are refused with the compile message; the
// loader always returns 1, and nothing crashes or reads past its buffer.
TEST_F(CompositionGl, DamagedAndTruncatedSourcesAreRefusedWithAMessage) {
    if (IsSkipped()) return;
    const std::string valid = kCompositionTestPixelSource;
    // A fixed seed makes the damage the same on each run, so the trial number in a failure message
    // is enough to reproduce it.
    std::mt19937 random(75);
    for (int32_t trial = 0; trial < 24; ++trial) {
        std::string damaged = valid;
        // Even trials cut the source to a random length, from 0 to one less than the full size.
        // Odd trials keep the length and overwrite four randomly chosen bytes, which may include
        // zero bytes or values outside ASCII.
        if (trial % 2 == 0) {
            damaged.resize(random() % valid.size());
        } else {
            for (int32_t k = 0; k < 4; ++k) damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
        }
        m_Dir.Write("Damaged.ps", damaged);
        testsupport::PrintCapture capture;
        KaPostShader program{};
        EXPECT_EQ(ShaderProgram_LoadPixelShader(&program, "Damaged", "Swap", nullptr), 1);
        // The check goes one way. Damage in a harmless place can still compile, so a shader is
        // accepted without further checks, but a missing one must come with the message.
        if (program.pixelShader == nullptr) {
            EXPECT_NE(capture.Text().find("--Error PIXEL SHADER COMPILE ---"), std::string::npos) << trial;
        }
        ReleaseProgram(&program);
    }
}

// Runs a small chain: channel 11 holds a flat colour, Swap draws it into channel 59, and Split
// draws from 59 and 11 into channel 60. The second target is half as high, so a mix-up of the two
// passes' sizes shows in the pixel count and the screen checks.
TEST_F(CompositionGl, ATwoPassTechniqueWritesBothChannels) {
    if (IsSkipped()) return;
    ASSERT_EQ(RenderChannel_CreateTarget(11, kSize, kSize, 0), 1);
    // Red 0x20, green 0x40 and blue 0xC0 are all different, so an exchange of any two channels is
    // visible.
    FillTarget(11, 0xFF2040C0u);
    const int32_t slot59 = RenderChannel_GetLayout(59)->cameraSlot, slot60 = RenderChannel_GetLayout(60)->cameraSlot;
    TestCompositionTechnique technique(6, {{1, 59, slot59, kSize, kSize, "CompositionTest", "Swap"},
                                           {2, 60, slot60, kSize, kSize / 2, "CompositionTest", "Split"}});
    float gain = 1.0f, dim = 0.0f, absent = 0.0f;
    {
        // The inner block ends the capture right after Init, so only Init's output is checked for
        // compile errors.
        testsupport::PrintCapture capture;
        technique.Init();
        EXPECT_EQ(capture.Text().find("--Error"), std::string::npos) << capture.Text();
    }
    auto* swap = technique.Pass(0);
    auto* split = technique.Pass(1);
    // The pass is given the address of the variable, so gain, dim and absent must live as long as
    // the technique uses them.
    swap->RegisterPixelConstant("Gain", &gain);
    swap->RegisterPixelConstant("Absent", &absent);  // "Absent" < "Gain": slot 0
    split->RegisterPixelConstant("Dim", &dim);
    // The preprocessor settles ONLY_GREEN during compilation, so the define has to be set before
    // BuildShaders compiles the pass again.
    split->SetDefine("ONLY_GREEN", "1");
    swap->BuildShaders();
    split->BuildShaders();
    EXPECT_EQ(swap->GetProgram().pixelHandles[0], nullptr) << "a name the shader lacks";
    EXPECT_NE(swap->GetProgram().pixelHandles[1], nullptr);
    EXPECT_NE(split->GetProgram().pixelHandles[0], nullptr);
    EXPECT_EQ(RenderChannel_GetTexture(59, 0), nullptr) << "no target before the first draw";
    EXPECT_EQ(RenderChannel_GetTexture(60, 0), nullptr);
    technique.MakeTargets();
    EXPECT_NE(RenderChannel_GetTexture(59, 0), nullptr);
    EXPECT_NE(RenderChannel_GetTexture(60, 0), nullptr);

    // The inputs can be set only now, because the texture of channel 59 did not exist before
    // MakeTargets.
    swap->inputTextures = {RenderChannel_GetTexture(swap->GetInputChannel(), 0)};
    split->inputTextures = {RenderChannel_GetTexture(59, 0), RenderChannel_GetTexture(11, 0)};
    // The value travels as the raw bits of the float. Dim started at 0, so the half-bright quarter
    // expected below shows that this 0.5 reached the shader.
    EXPECT_TRUE(technique.SetConstant("Dim", std::bit_cast<uint32_t>(0.5f)));
    technique.Update();
    technique.Draw();
    // Channel 59 is flushed first because Split samples its texture while drawing channel 60.
    RenderChannel_Flush(59);
    RenderChannel_Flush(60);

    // Swap turns 2040C0 into C04020. Dim halves each channel of that to 602010. The bottom half
    // takes channel 11's colour and keeps its green alone, which gives 004000.
    const D3DCOLOR swapped = 0xFFC04020u, dimmed = 0xFF602010u, green = 0xFF004000u;
    // The four corners and the centre would show a quad that is shifted or does not cover the
    // whole target.
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {32, 32}})
        EXPECT_TRUE(Near(TargetPixel(59, x, y), swapped)) << std::hex << TargetPixel(59, x, y) << " at " << x;
    struct Expect {
        int x, y;
        D3DCOLOR colour;
    };
    // One point in each quarter of the 64 x 32 target. For (61, 2), u is about 0.96 and v about
    // 0.08, so it falls in the dimmed part; row 29 has v of about 0.92 and reads the second input.
    for (const Expect& e : {Expect{2, 2, swapped}, Expect{61, 2, dimmed}, Expect{2, 29, green}, Expect{61, 29, green}})
        EXPECT_TRUE(Near(TargetPixel(60, e.x, e.y, kSize, kSize / 2), e.colour))
            << std::hex << TargetPixel(60, e.x, e.y, kSize, kSize / 2) << " at " << std::dec << e.x << "," << e.y;

    // Init's screen and camera of each pass's channel: the target's rectangle, offset to its centre,
    // aspect half of width / height.
    EXPECT_FLOAT_EQ(CameraTable_GetCamera(slot59)->GetAspect(), 0.5f);
    // For 64 x 32 the ratio is 2 and half of it is 1, while the square channel 59 gives 0.5.
    EXPECT_FLOAT_EQ(CameraTable_GetCamera(slot60)->GetAspect(), 1.0f);
    // The starting values differ from the expected ones, so an output that the getters fail to
    // write does not pass by accident.
    float left = 1, top = 1, right = 0, bottom = 0, dx = 0, dy = 0;
    RenderChannel_GetEnv(60)->GetScreen()->GetRect(&left, &top, &right, &bottom);
    RenderChannel_GetEnv(60)->GetScreen()->GetOffset(&dx, &dy);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(top, 0.0f);
    EXPECT_EQ(right, float(kSize));
    EXPECT_EQ(bottom, float(kSize / 2));
    EXPECT_EQ(dx, float(kSize / 2));
    EXPECT_EQ(dy, float(kSize / 4));

    // Release has to run while the channels still exist, before the fixture's TearDown destroys
    // them.
    technique.Release();
    EXPECT_EQ(RenderChannel_GetTexture(59, 0), nullptr) << "Release destroys the targets";
    EXPECT_EQ(swap->GetProgram().pixelShader, nullptr);
    // The test created this target itself and the technique only read from it, so the test has to
    // destroy it.
    RenderChannel_DestroyTarget(11);
}

}  // namespace
