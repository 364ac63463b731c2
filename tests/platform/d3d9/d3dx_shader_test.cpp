/*
 * Compiles one small HLSL source into a vertex and a pixel shader and follows the results from the
 * compiler to the screen. Compile yields a code buffer and a constant table; the code goes to the
 * device to make a shader, while the table turns constant names into register writes. The first
 * tests check register layout, constant packing and the reading of packed code without drawing.
 * The GlShaderTest cases then draw a quad and read pixels back, which needs the fixture's device,
 * bound shaders and constants set before the draw. The last test works on the generated GLSL text
 * alone.
 */
#include <array>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_hlsl.h"
#include "platform/d3d9/d3dx_shader.h"
#include "platform/d3d9/gl_backend.h"
#include "support/platform/d3d9/gl_device_fixture.h"

namespace {

// The vertex entry reads the matrix and the weights, the pixel entry the weights and the colour;
// u_Unused is read by neither.
const char* const kSource = R"(
float4x4 u_Transform;
float GaussFactor[4];
float4 u_Color;
float4 u_Unused;
struct VS_OUTPUT {
    float4 position : POSITION;
    float4 weights : TEXCOORD0;
};
VS_OUTPUT MainVS(float3 position : POSITION) {
    VS_OUTPUT output;
    output.position = mul(float4(position, 1.0), u_Transform);
    output.weights = float4(GaussFactor[0], GaussFactor[1], GaussFactor[2], GaussFactor[3]);
    return output;
}
float4 MainPS() : COLOR0 { return u_Color * GaussFactor[2] * SCALE; }
)";

// A null buffer gives an empty string, so callers can pass the message buffer whether or not the
// compiler made one. The text is read up to its terminating zero.
std::string Text(ID3DXBuffer* buffer) {
    return buffer ? std::string(static_cast<const char*>(buffer->GetBufferPointer())) : std::string();
}

// Owns one reference to each of its two objects and releases them at the end of the scope, also
// when an ASSERT leaves a test early. Do not copy it: both copies would release the same pointers.
struct Compiled {
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
    ~Compiled() {
        if (code) code->Release();
        if (table) table->Release();
    }
};

HRESULT Compile(const char* entry, const char* profile, Compiled* out, std::string* errors = nullptr) {
    // kSource uses SCALE without defining it, so it compiles only with this macro. The null pair
    // ends the list.
    const D3DXMACRO macros[] = {{"SCALE", "2.0"}, {nullptr, nullptr}};
    ID3DXBuffer* messages = nullptr;
    const HRESULT hr = D3DXCompileShader(kSource, static_cast<UINT>(std::strlen(kSource)), macros, nullptr, entry,
                                         profile, 0, &out->code, &messages, &out->table);
    // The text is copied out before the buffer that holds it is released.
    if (errors) *errors = Text(messages);
    if (messages) messages->Release();
    return hr;
}

TEST(D3DXCompile, LaysOutRegistersInDeclarationOrderWithoutGl) {
    Compiled vs;
    ASSERT_EQ(Compile("MainVS", "vs_3_0", &vs), D3D_OK);
    D3DXCONSTANT_DESC desc{};
    // count goes in as the number of descriptors that desc has room for.
    UINT count = 1;
    ASSERT_EQ(vs.table->GetConstantDesc(vs.table->GetConstantByName(nullptr, "GaussFactor"), &desc, &count), D3D_OK);
    EXPECT_EQ(desc.RegisterIndex, 4u);  // after the four registers of the matrix
    EXPECT_EQ(desc.RegisterCount, 4u);
    EXPECT_EQ(desc.Elements, 4u);
    ASSERT_EQ(vs.table->GetConstantDesc(vs.table->GetConstantByName(nullptr, "GaussFactor[3]"), &desc, &count),
              D3D_OK);
    // Element 3 of an array that starts at c4 is c7, a constant of one register in its own right.
    EXPECT_EQ(desc.RegisterIndex, 7u);
    EXPECT_EQ(desc.RegisterCount, 1u);
    // Valid elements are 0 to 3: an index one past the end finds no constant, just as an unknown
    // name does.
    EXPECT_EQ(vs.table->GetConstantByName(nullptr, "GaussFactor[4]"), nullptr);
    EXPECT_EQ(vs.table->GetConstantByName(nullptr, "Missing"), nullptr);
    // The pixel entry reads no matrix: its first constant in declaration order starts at c0.
    Compiled ps;
    ASSERT_EQ(Compile("MainPS", "ps_3_0", &ps), D3D_OK);
    ASSERT_EQ(ps.table->GetConstantDesc(ps.table->GetConstantByName(nullptr, "GaussFactor"), &desc, &count), D3D_OK);
    EXPECT_EQ(desc.RegisterIndex, 0u);
    // The pixel entry reads no element beyond GaussFactor[2], so the length of the array is taken
    // from the table, not fixed at 4. What matters is that the colour follows directly after it.
    const UINT afterWeights = desc.RegisterCount;
    ASSERT_EQ(ps.table->GetConstantDesc(ps.table->GetConstantByName(nullptr, "u_Color"), &desc, &count), D3D_OK);
    EXPECT_EQ(desc.RegisterIndex, afterWeights);
    for (const char* unread : {"u_Transform", "u_Unused"}) {
        EXPECT_EQ(ps.table->GetConstantByName(nullptr, unread), nullptr) << unread;
    }
}

// Scalars take one register each, matrices their columns (or rows, transposed); a write stops at
// the constant's own registers and leaves its neighbours as they were. Written to the device or
// into shadows of its registers that are then uploaded, alike.
TEST(D3DXConstantTable, WritesPackedValuesIntoTheConstantsOwnRegisters) {
    Compiled vs;
    ASSERT_EQ(Compile("MainVS", "vs_3_0", &vs), D3D_OK);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 8;
    pp.BackBufferHeight = 8;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d9::CreateRecordingDevice(pp, nullptr, &device), D3D_OK);
    for (const bool throughShadows : {false, true}) {
        SCOPED_TRACE(throughShadows ? "through shadows" : "to the device");
        d3d9::ConstantShadows shadows;
        const d3d9::ConstantTarget target = throughShadows ? d3d9::ConstantTarget(&shadows) : d3d9::ConstantTarget(device);
        // Reads c0 to c9, 10 registers of 4 floats. The upload has to come first, or the pass
        // through the shadows would read the device as it was before the writes. In the other pass
        // nothing has been written into the shadows, so what is read is what the table wrote to
        // the device.
        const auto registers = [&] {
            shadows.Upload(device);
            std::array<float, 40> out{};
            device->GetVertexShaderConstantF(0, out.data(), 10);
            return out;
        };
        std::array<float, 40> expected{};
        // No value written through the table is -1, so a register that still holds it was left
        // alone. The fill goes straight to the device and not through the target: an upload that
        // also sent registers nobody wrote would overwrite it.
        expected.fill(-1.0f);
        ASSERT_EQ(device->SetVertexShaderConstantF(0, expected.data(), 10), D3D_OK);

        const float six[6] = {1, 2, 3, 4, 5, 6};
        // Six values for four elements: the last two are dropped and c8 and c9 keep their -1.
        ASSERT_EQ(vs.table->SetFloatArray(target, "GaussFactor", six, 6), D3D_OK);
        for (int r = 0; r < 4; ++r) {
            // Four floats per register: element 1 is c5 and starts at index 5 * 4 = 20, with its
            // value in x and zeros in y, z and w.
            expected[(4 + r) * 4] = six[r];
            std::fill_n(&expected[(4 + r) * 4 + 1], 3, 0.0f);
        }
        EXPECT_EQ(registers(), expected) << "four registers of x, the rest of each cleared, u_Color kept";
        ASSERT_EQ(vs.table->SetFloat(target, "GaussFactor[2]", 9.0f), D3D_OK);
        expected[6 * 4] = 9.0f;
        EXPECT_EQ(registers(), expected);
        ASSERT_EQ(vs.table->SetFloatArray(target, "GaussFactor", six, 0), D3D_OK);
        EXPECT_EQ(registers(), expected) << "no value, no register";

        D3DXMATRIX m[2];
        // The first matrix holds 10 to 25 and the second 26 to 41, row by row. No number occurs
        // twice, so a swapped row and column or a value from the wrong matrix shows up.
        for (int i = 0; i < 32; ++i) m[i / 16].m[(i % 16) / 4][i % 4] = static_cast<float>(10 + i);
        ASSERT_EQ(vs.table->SetMatrixArray(target, "u_Transform", m, 2), D3D_OK);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) expected[r * 4 + k] = m[0].m[k][r];
        EXPECT_EQ(registers(), expected) << "columns; the second matrix has no registers";
        ASSERT_EQ(vs.table->SetMatrixTranspose(target, "u_Transform", &m[1]), D3D_OK);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) expected[r * 4 + k] = m[1].m[r][k];
        EXPECT_EQ(registers(), expected) << "rows";
        ASSERT_EQ(vs.table->SetMatrix(target, "u_Transform", &m[1]), D3D_OK);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) expected[r * 4 + k] = m[1].m[k][r];
        EXPECT_EQ(registers(), expected) << "one matrix: columns";
        EXPECT_EQ(vs.table->SetMatrix(target, "GaussFactor[1]", &m[0]), D3DERR_INVALIDCALL)
            << "a register too few for a matrix";
        EXPECT_EQ(vs.table->SetMatrix(target, "u_Transform", nullptr), D3DERR_INVALIDCALL);
        // A count of zero is an error for matrices, whereas SetFloatArray above accepts it and
        // writes nothing.
        EXPECT_EQ(vs.table->SetMatrixArray(target, "u_Transform", m, 0), D3DERR_INVALIDCALL);
        EXPECT_EQ(vs.table->SetFloatArray(target, "Missing", six, 1), D3DERR_INVALIDCALL);
        // The refused calls must not have changed a register, neither on the device nor by way of
        // the shadows.
        EXPECT_EQ(registers(), expected);
    }
    device->Release();
}

TEST(D3DXCompile, RejectsBadProfilesEntriesAndIncludes) {
    Compiled out;
    std::string errors;
    // Failing HRESULTs are negative, so the test asks for a failure without fixing its code.
    EXPECT_LT(Compile("MainPS", "gs_4_0", &out, &errors), 0);
    EXPECT_NE(errors.find("profile"), std::string::npos);
    EXPECT_EQ(out.code, nullptr);
    // A name with a space cannot be an HLSL identifier. The same Compiled can be used again
    // because the failed call before left its code null.
    EXPECT_LT(Compile("Main PS", "ps_3_0", &out, &errors), 0);
    const char* withInclude = "#include \"common.hlsl\"\nfloat4 PS() : COLOR0 { return 1.0; }\n";
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    // No include handler is passed, so the include cannot be resolved, and the message has to name
    // the file that was asked for.
    EXPECT_LT(D3DXCompileShader(withInclude, static_cast<UINT>(std::strlen(withInclude)), nullptr, nullptr, "PS",
                                "ps_3_0", 0, &code, &messages, nullptr),
              0);
    EXPECT_NE(Text(messages).find("common.hlsl"), std::string::npos);
    messages->Release();
}

TEST(D3DXCompile, ShaderCodeRoundTripsAndCorruptCodeIsRefused) {
    Compiled vs;
    ASSERT_EQ(Compile("MainVS", "vs_3_0", &vs), D3D_OK);
    d3d9::ShaderCode code;
    // The call gets a pointer and no size, so the lengths it works with have to come from the data
    // itself. That is why the damaged lengths below matter.
    ASSERT_TRUE(d3d9::UnpackShaderCode(vs.code->GetBufferPointer(), &code));
    EXPECT_FALSE(code.pixel);
    EXPECT_NE(code.glsl.find(d3d9::hlsl::kRegisterFile), std::string::npos) << code.glsl;
    ID3DXConstantTable* again = nullptr;
    // The table can be rebuilt from the code buffer alone, without the source or the first table.
    ASSERT_EQ(D3DXGetShaderConstantTable(static_cast<const DWORD*>(vs.code->GetBufferPointer()), &again), D3D_OK);
    EXPECT_NE(again->GetConstantByName(nullptr, "u_Transform"), nullptr);
    again->Release();

    // The damage is done in a copy, which leaves the buffer that vs owns as the compiler made it.
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(vs.code->GetBufferPointer()),
                               static_cast<uint8_t*>(vs.code->GetBufferPointer()) + vs.code->GetBufferSize());
    // Still positive as a signed 32-bit number, so a test for negative lengths would not catch it.
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(bytes.data() + 12, &huge, 4);  // GLSL length past the end
    EXPECT_FALSE(d3d9::UnpackShaderCode(bytes.data(), &code));
    bytes[0] = 'Z';
    EXPECT_FALSE(d3d9::UnpackShaderCode(bytes.data(), &code));
}

// A struct member's element index sizes its struct's handle list: one beyond the register file
// (or not a plain number) marks the code as damaged, as the read-back from a cache file may be.
TEST(ShaderCodeRead, StructMemberIndexesMustBePlainAndWithinTheRegisters) {
    // 4095 is the last index accepted and 4096 the first refused. The twenty-digit index does not
    // fit in 64 bits, so it must be refused and not wrap to a small number; the last three have an
    // empty index, a sign and no closing bracket.
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"u_LightSource[1].diffuse", true}, {"u_LightSource[4095].diffuse", true}, {"u_Fog.color", true},
        {"u_Weights[3]", true},             {"u_LightSource[4096].diffuse", false},
        {"u_LightSource[2000000000].diffuse", false}, {"u_LightSource[99999999999999999999].diffuse", false},
        {"u_LightSource[].diffuse", false}, {"u_LightSource[-1].diffuse", false}, {"u_LightSource[1.diffuse", false},
    };
    for (const auto& c : cases) {
        d3d9::ShaderCode code;
        d3d9::ShaderConstant constant;
        constant.name = c.name;
        constant.registerCount = 1;
        // One constant and no GLSL text: the name is what differs between the cases, so it alone
        // decides the outcome.
        code.constants = {constant};
        const std::vector<uint8_t> bytes = d3d9::PackShaderCode(code);
        d3d9::ShaderCode read;
        EXPECT_EQ(d3d9::UnpackShaderCode(bytes.data(), &read), c.accepted) << c.name;
        ID3DXConstantTable* table = nullptr;
        // Both readers of packed code have to agree on each name. table starts as null and is
        // released only if one was made.
        EXPECT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(bytes.data()), &table) == D3D_OK,
                  c.accepted)
            << c.name;
        if (table != nullptr) table->Release();
    }
}

// The test shaders compiled and bound over a full-screen quad, culling and depth off.
class GlShaderTest : public d3d9test::GlDeviceTest {
protected:
    void SetUp() override {
        d3d9test::GlDeviceTest::SetUp();
        // An ASSERT or skip in the base SetUp returns from that function alone, so it has to be
        // checked here before m_Device is used.
        if (IsSkipped() || HasFatalFailure()) return;
        std::string errors;
        ASSERT_EQ(Compile("MainVS", "vs_3_0", &m_Vs, &errors), D3D_OK) << errors;
        ASSERT_EQ(Compile("MainPS", "ps_3_0", &m_Ps, &errors), D3D_OK) << errors;
        ASSERT_EQ(m_Device->CreateVertexShader(static_cast<const DWORD*>(m_Vs.code->GetBufferPointer()), &m_Vertex),
                  D3D_OK);
        ASSERT_EQ(m_Device->CreatePixelShader(static_cast<const DWORD*>(m_Ps.code->GetBufferPointer()), &m_Pixel),
                  D3D_OK);
        // A single stream of three floats per vertex, 12 bytes, which matches the stride DrawQuad
        // passes.
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              D3DDECL_END()};
        ASSERT_EQ(m_Device->CreateVertexDeclaration(elements, &m_Declaration), D3D_OK);
        m_Device->SetVertexDeclaration(m_Declaration);
        m_Device->SetVertexShader(m_Vertex);
        m_Device->SetPixelShader(m_Pixel);
        // With culling off the winding of the strip does not matter. With depth off, later quads
        // at the same z = 0 still cover earlier ones.
        m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    }

    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp failed or skipped, so the device and each
        // object may still be null. The shaders are unbound before they are released, and the
        // device itself is left to the base class, which must therefore come last.
        if (m_Device != nullptr) {
            m_Device->SetVertexShader(nullptr);
            m_Device->SetPixelShader(nullptr);
            m_Device->SetVertexDeclaration(nullptr);
        }
        if (m_Declaration != nullptr) m_Declaration->Release();
        if (m_Vertex != nullptr) m_Vertex->Release();
        if (m_Pixel != nullptr) m_Pixel->Release();
        d3d9test::GlDeviceTest::TearDown();
    }

    // Maps x to x * scaleX + offsetX and keeps y, z and w = 1. The offset goes in the fourth row
    // because the shader multiplies a row vector. A failed ASSERT in here ends this helper, not
    // the test that called it.
    void SetTransform(float scaleX, float offsetX) {
        D3DMATRIX transform{};
        transform._11 = scaleX;
        transform._22 = transform._33 = transform._44 = 1.0f;
        transform._41 = offsetX;
        ASSERT_EQ(m_Vs.table->SetMatrix(m_Device, "u_Transform", &transform), D3D_OK);
    }

    HRESULT DrawQuad() {
        // Two triangles over the full clip square, in strip order: the lower edge first, then the
        // upper one.
        static const float kQuad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
        return m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kQuad, sizeof kQuad[0]);
    }

    Compiled m_Vs;
    Compiled m_Ps;
    // Null until SetUp creates them. A test that releases one early must set it back to null, or
    // TearDown releases it a second time.
    IDirect3DVertexShader9* m_Vertex = nullptr;
    IDirect3DPixelShader9* m_Pixel = nullptr;
    IDirect3DVertexDeclaration9* m_Declaration = nullptr;
};

TEST_F(GlShaderTest, CompiledShadersDrawWithTheirConstantsAndTheAlphaTest) {
    // The compiler removed the unused uniform, so the table does not offer it.
    EXPECT_EQ(m_Ps.table->GetConstantByName(nullptr, "u_Unused"), nullptr);
    EXPECT_EQ(m_Vs.table->GetConstantByName(nullptr, "u_Color"), nullptr);
    IDirect3DPixelShader9* wrong = nullptr;
    // The code records which kind of shader it is: vertex code is refused as a pixel shader and
    // the output pointer stays null.
    EXPECT_EQ(m_Device->CreatePixelShader(static_cast<const DWORD*>(m_Vs.code->GetBufferPointer()), &wrong),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(wrong, nullptr);

    // Scale x by 0.5 through the matrix: the right half of the screen stays clear.
    SetTransform(0.5f, -0.5f);
    const float weights[4] = {0.0f, 0.0f, 0.5f, 0.0f};
    ASSERT_EQ(m_Ps.table->SetFloatArray(m_Device, "GaussFactor", weights, 4), D3D_OK);
    const D3DXVECTOR4 color{0.0f, 1.0f, 0.5f, 1.0f};
    ASSERT_EQ(m_Ps.table->SetVector(m_Device, m_Ps.table->GetConstantByName(nullptr, "u_Color"), &color), D3D_OK);

    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(DrawQuad(), D3D_OK);
    std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    ASSERT_EQ(pixels.size(), kSize * kSize);
    // u_Color * 0.5 * 2 = (0, 1, 0.5, 1) in the left half (x = -1..0 in clip space).
    for (UINT y = 0; y < kSize; y += (y == 0 ? 1 : 7)) {
        EXPECT_EQ(pixels[y * kSize + 5] & 0xFFFFFF00u, 0xFF00FF00u) << y;
        // Half of 255 is 127.5, which may be rounded either way, so blue is left out of the exact
        // comparison above and gets a tolerance of 1.
        EXPECT_NEAR(static_cast<int>(pixels[y * kSize + 5] & 0xFF), 128, 1) << y;
        EXPECT_EQ(pixels[y * kSize + 40], 0xFF000000u) << y;
    }

    // The alpha test discards what fails it: alpha 0.25 (64) is not greater than 0xC0.
    const D3DXVECTOR4 faint{1.0f, 0.0f, 0.0f, 0.25f};
    m_Ps.table->SetVector(m_Device, "u_Color", &faint);
    m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    m_Device->SetRenderState(D3DRS_ALPHAREF, 0xC0);
    DrawQuad();
    pixels = ReadBackBuffer();
    // The discarded quad leaves the green of the first draw in place.
    EXPECT_EQ(pixels[10 * kSize + 5] & 0xFFFFFF00u, 0xFF00FF00u);
    // 0x3F is 63, so an alpha of 64 now passes and the same quad comes out red.
    m_Device->SetRenderState(D3DRS_ALPHAREF, 0x3F);
    DrawQuad();
    pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[10 * kSize + 5] & 0x00FFFFFFu, 0x00FF0000u);
}

// Draws with the alpha test off run the shader built without it: switching between the two on
// one shader keeps every draw's own constants and test.
TEST_F(GlShaderTest, TurningTheAlphaTestOnAndOffKeepsEachDrawsColourAndTest) {
    SetTransform(1.0f, 0.0f);
    const float weights[4] = {0.0f, 0.0f, 0.5f, 0.0f};  // with SCALE 2 the pixel is u_Color
    ASSERT_EQ(m_Ps.table->SetFloatArray(m_Device, "GaussFactor", weights, 4), D3D_OK);
    m_Device->SetRenderState(D3DRS_ALPHAREF, 0xC0);
    constexpr D3DCOLOR kGreen = 0x00FF00u, kRed = 0xFF0000u, kBlue = 0x0000FFu;
    // The back buffer is cleared once, before the first step, so a step whose pixels are discarded
    // expects the colour of the step before. The order of the rows therefore matters. In the last
    // two, 64 is less than 0xC0 and passes, while 255 is not, yet is drawn because the test is
    // off.
    const struct {
        BOOL testOn;
        D3DCMPFUNC function;
        D3DXVECTOR4 color;
        D3DCOLOR expected;  // RGB of the back buffer after the draw
    } steps[] = {
        {FALSE, D3DCMP_GREATER, {0, 1, 0, 0.25f}, kGreen},  // off: a faint pixel is drawn
        {TRUE, D3DCMP_GREATER, {1, 0, 0, 0.25f}, kGreen},   // on: 64 is not above 0xC0
        {TRUE, D3DCMP_GREATER, {0, 0, 1, 1.0f}, kBlue},     // on: 255 is
        {FALSE, D3DCMP_GREATER, {1, 0, 0, 0.25f}, kRed},    // off again, with a colour set while on
        {TRUE, D3DCMP_ALWAYS, {0, 1, 0, 0.25f}, kGreen},    // on, but every pixel passes
        {TRUE, D3DCMP_NEVER, {0, 0, 1, 1.0f}, kGreen},      // on, and no pixel passes
        {TRUE, D3DCMP_LESS, {0, 0, 1, 0.25f}, kBlue},
        {FALSE, D3DCMP_LESS, {1, 0, 0, 1.0f}, kRed},
    };
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    int index = 0;
    for (const auto& step : steps) {
        m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, step.testOn);
        m_Device->SetRenderState(D3DRS_ALPHAFUNC, step.function);
        ASSERT_EQ(m_Ps.table->SetVector(m_Device, "u_Color", &step.color), D3D_OK);
        ASSERT_EQ(DrawQuad(), D3D_OK);
        const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
        ASSERT_EQ(pixels.size(), kSize * kSize);
        EXPECT_EQ(pixels[20 * kSize + 30] & 0x00FFFFFFu, step.expected) << "step " << index;
        ++index;
    }
}

// Shaders made but never drawn with hold no GL program: a shader's program is built at its first
// draw that needs it (a pixel shader's with and without the alpha test apart) and deleted with it.
TEST_F(GlShaderTest, AShadersProgramIsBuiltAtItsFirstDrawAndDeletedWithIt) {
    // The counts below are taken relative to this one. The fixture's two shaders exist by now but
    // have not been drawn with.
    const uint64_t made = d3d9::LiveShaderPrograms();
    IDirect3DPixelShader9* idle = nullptr;
    ASSERT_EQ(m_Device->CreatePixelShader(static_cast<const DWORD*>(m_Ps.code->GetBufferPointer()), &idle), D3D_OK);
    EXPECT_EQ(d3d9::LiveShaderPrograms(), made) << "made, not drawn with";
    idle->Release();
    EXPECT_EQ(d3d9::LiveShaderPrograms(), made);

    SetTransform(1.0f, 0.0f);
    const float weights[4] = {0.0f, 0.0f, 0.5f, 0.0f};
    ASSERT_EQ(m_Ps.table->SetFloatArray(m_Device, "GaussFactor", weights, 4), D3D_OK);
    const D3DXVECTOR4 green{0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_EQ(m_Ps.table->SetVector(m_Device, "u_Color", &green), D3D_OK);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(DrawQuad(), D3D_OK);
    EXPECT_EQ(d3d9::LiveShaderPrograms(), made + 2) << "the vertex program, the pixel one without the test";
    EXPECT_EQ(ReadBackBuffer()[20 * kSize + 30] & 0x00FFFFFFu, 0x00FF00u) << "the first draw draws";
    ASSERT_EQ(DrawQuad(), D3D_OK);
    EXPECT_EQ(d3d9::LiveShaderPrograms(), made + 2) << "built once";
    m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    m_Device->SetRenderState(D3DRS_ALPHAREF, 0xC0);
    const D3DXVECTOR4 faintBlue{0.0f, 0.0f, 1.0f, 0.25f};
    ASSERT_EQ(m_Ps.table->SetVector(m_Device, "u_Color", &faintBlue), D3D_OK);
    ASSERT_EQ(DrawQuad(), D3D_OK);
    // The vertex program is used again, so turning the test on adds one program and not two.
    EXPECT_EQ(d3d9::LiveShaderPrograms(), made + 3) << "the pixel program with the test, at its first draw";
    EXPECT_EQ(ReadBackBuffer()[20 * kSize + 30] & 0x00FFFFFFu, 0x00FF00u) << "the test discards the faint blue";

    // Unbinding first leaves the device no reason to hold on to the shaders, so the releases below
    // can end them. Two releases bring the count down by three, since the pixel shader has two
    // programs.
    m_Device->SetVertexShader(nullptr);
    m_Device->SetPixelShader(nullptr);
    m_Vertex->Release();
    m_Pixel->Release();
    m_Vertex = nullptr;
    m_Pixel = nullptr;
    EXPECT_EQ(d3d9::LiveShaderPrograms(), made);
}

TEST(D3DXCompile, APixelProgramWithoutItsAlphaTestCannotDiscard) {
    Compiled ps;
    ASSERT_EQ(Compile("MainPS", "ps_3_0", &ps), D3D_OK);
    d3d9::ShaderCode code;
    ASSERT_TRUE(d3d9::UnpackShaderCode(ps.code->GetBufferPointer(), &code));
    // The full program must contain a discard, or its absence from the variant would prove
    // nothing.
    ASSERT_NE(code.glsl.find("discard"), std::string::npos);
    const std::string without = d3d9::WithoutAlphaTest(code.glsl);
    EXPECT_EQ(without.find("discard"), std::string::npos);
    EXPECT_NE(without.find("xw_Color0 ="), std::string::npos) << without;
    // The function keeps its name and loses its body, so a call to it still compiles.
    EXPECT_NE(without.find("void xw_ApplyAlphaTest(float alpha) {}"), std::string::npos);
    // A source that does not end with the test (a vertex program, an edited one) has no variant.
    EXPECT_EQ(d3d9::WithoutAlphaTest(code.glsl + "\n"), "");
    EXPECT_EQ(d3d9::WithoutAlphaTest(""), "");
}

}  // namespace
