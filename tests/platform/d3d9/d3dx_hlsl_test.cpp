// HLSL through the D3DX compile call: D3DX's register layout in the constant table, messages,
// macros and includes, and shaders drawing on the GL device.
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_math.h"
#include "platform/d3d9/d3dx_shader.h"
#include "support/data_fs_dir.h"
#include "support/platform/d3d9/gl_device_fixture.h"

namespace {

// A null buffer reads as an empty string, so a compile that gives no messages has empty errors.
// The text is copied up to its first zero byte; the buffer's own size is not consulted, so it has
// to be zero-terminated.
std::string Text(ID3DXBuffer* buffer) {
    return buffer ? std::string(static_cast<const char*>(buffer->GetBufferPointer())) : std::string();
}

// Owns one reference to the code and one to the table and releases them on destruction, so a test
// can leave at a failed ASSERT without losing them. Copy construction is deleted because two
// copies would each release the same pointers. The result starts as E_FAIL, so an object that was
// never filled cannot pass for a success.
struct Compiled {
    HRESULT hr = E_FAIL;
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
    std::string errors;
    Compiled() = default;
    Compiled(const Compiled&) = delete;
    ~Compiled() {
        if (code) code->Release();
        if (table) table->Release();
    }
};

// Expects a fresh Compiled: the code and table pointers are overwritten without releasing what
// they held. The message buffer lives only inside this call; its text is copied into errors before
// the release.
void Compile(const std::string& source, const char* entry, const char* profile, Compiled* out,
             const D3DXMACRO* macros = nullptr, ID3DXInclude* include = nullptr) {
    ID3DXBuffer* messages = nullptr;
    out->hr = D3DXCompileShader(source.c_str(), static_cast<UINT>(source.size()), macros, include, entry, profile, 0,
                                &out->code, &messages, &out->table);
    out->errors = Text(messages);
    if (messages) messages->Release();
}

// Where a constant lies. The count is in whole registers, not in elements or components: a
// float4x4 bound to c4 is index 4, count 4, and a float2[2] takes 2.
struct Registers {
    D3DXREGISTER_SET set;
    UINT index;
    UINT count;
};

// Every constant the table lists, by name.
std::map<std::string, Registers> Listed(ID3DXConstantTable* table) {
    std::map<std::string, Registers> out;
    D3DXCONSTANTTABLE_DESC desc{};
    table->GetDesc(&desc);
    for (UINT i = 0; i < desc.Constants; ++i) {
        D3DXCONSTANT_DESC c{};
        // In and out value: it offers room for one description on the way in, so it has to be
        // reset for every constant.
        UINT count = 1;
        // A constant whose description fails is left out, which the callers then see as a missing
        // name or a wrong size of the map.
        if (table->GetConstantDesc(table->GetConstant(nullptr, i), &c, &count) == D3D_OK) {
            // The name is copied into the key, so the map stays usable after the table has been
            // released. Two constants of the same name would share one entry.
            out[c.Name] = {c.RegisterSet, c.RegisterIndex, c.RegisterCount};
        }
    }
    return out;
}

// After a D3D9 textbook's first shader pair: a transform matrix bound to c4 by the source, a
// colour left to the compiler, structs in and out, entry "Main".
const char* const kTextbookVertex = R"(
matrix ViewProjMatrix : register(c4);
vector Tint;
vector NeverRead;

struct VS_INPUT
{
    vector position : POSITION;
    vector diffuse  : COLOR0;
};

struct VS_OUTPUT
{
    vector position : POSITION;
    vector diffuse  : COLOR0;
};

VS_OUTPUT Main(VS_INPUT input)
{
    VS_OUTPUT output = (VS_OUTPUT)0;
    output.position = mul(input.position, ViewProjMatrix);
    output.diffuse  = input.diffuse * Tint;
    return output;
}
)";

// Reads only COLOR0, which the vertex shader above writes. Scale has no binding and lands in c0,
// as Tint does in the vertex shader; they do not collide, because the two stages have separate
// constant registers.
const char* const kTextbookPixel = R"(
float4 Scale;

struct PS_INPUT
{
    vector diffuse : COLOR0;
};

float4 Main(PS_INPUT input) : COLOR
{
    return input.diffuse * Scale;
}
)";

// Compiles each source and compares the whole listing with the expected one, name by name and by
// count. The expected numbers follow one rule: bound constants keep their place, then the others,
// in declaration order, take the lowest run of free registers that is long enough.
TEST(HlslConstantTable, ListsTheRegistersD3dxGives) {
    struct Case {
        const char* what;
        const char* profile;
        std::string source;
        std::map<std::string, Registers> expected;
    };
    // Opens the function without closing it: each case that uses it adds its own return statement
    // and the final brace.
    const std::string body = "float4 main(float2 uv : TEXCOORD0) : COLOR {\n";
    // Worked layouts. Gaps: A takes c0, M is bound to c1..c4, B gets c5 and C[2] gets c6..c7. No
    // fit: with A at c1, B[2] cannot use the single free c0 and goes to c2..c3, and D then takes
    // c0. Matrices: a float4x3 has 3 columns, so Cols is c0..c2, while the row_major one has 4
    // rows and is c3..c6. Structs: a Light takes 1 + 1 + 1 + 4 = 7 registers, so with Before in c0
    // the first element starts at c1 and the second at c8.
    const Case cases[] = {
        {"textbook vertex shader: c4 as bound, the implicit one in the first free register, the unused one absent",
         "vs_2_0",
         kTextbookVertex,
         {{"ViewProjMatrix", {D3DXRS_FLOAT4, 4, 4}}, {"Tint", {D3DXRS_FLOAT4, 0, 1}}}},
        {"textbook pixel shader", "ps_2_0", kTextbookPixel, {{"Scale", {D3DXRS_FLOAT4, 0, 1}}}},
        {"implicit constants fill the gaps around bound ones, in declaration order", "ps_3_0",
         "float4 A;\nfloat4x4 M : register(c1);\nfloat4 B;\nfloat2 C[2];\n" + body +
             "return A + B + mul(float4(uv, C[1]), M); }\n",
         {{"A", {D3DXRS_FLOAT4, 0, 1}}, {"M", {D3DXRS_FLOAT4, 1, 4}}, {"B", {D3DXRS_FLOAT4, 5, 1}},
          {"C", {D3DXRS_FLOAT4, 6, 2}}}},
        {"a run that does not fit a gap goes past it", "ps_3_0",
         "float4 A : register(c1);\nfloat4 B[2];\nfloat4 D;\n" + body + "return A + B[1] + D; }\n",
         {{"A", {D3DXRS_FLOAT4, 1, 1}}, {"B", {D3DXRS_FLOAT4, 2, 2}}, {"D", {D3DXRS_FLOAT4, 0, 1}}}},
        {"matrices take a register per column, or per row when row_major", "vs_3_0",
         "float4x3 Cols;\nrow_major float4x3 Rows;\nfloat3x3 Square;\n"
         "float4 main(float4 p : POSITION) : POSITION { return float4(mul(p, Cols) + mul(p, Rows) + mul(p.xyz, Square), 1); }\n",
         {{"Cols", {D3DXRS_FLOAT4, 0, 3}}, {"Rows", {D3DXRS_FLOAT4, 3, 4}}, {"Square", {D3DXRS_FLOAT4, 7, 3}}}},
        {"samplers: the bound one kept, the others in the lowest free", "ps_3_0",
         "sampler2D First;\nsampler2D Bound : register(s0);\nsampler2D Unused;\nsamplerCUBE Cube;\n" + body +
             "return tex2D(First, uv) + tex2D(Bound, uv) + texCUBE(Cube, uv.xyx); }\n",
         {{"First", {D3DXRS_SAMPLER, 1, 1}}, {"Bound", {D3DXRS_SAMPLER, 0, 1}}, {"Cube", {D3DXRS_SAMPLER, 2, 1}}}},
        {"a macro spells the register", "ps_3_0",
         "#define SLOT c7\nfloat4 K : register(SLOT);\n" + body + "return K; }\n", {{"K", {D3DXRS_FLOAT4, 7, 1}}}},
        {"bound arrays, and bindings after a semantic", "vs_3_0",
         "float4 B[2] : register(c2);\nfloat4x4 W : WORLD : register(c8);\nfloat4 Free;\n"
         "float4 main(float4 p : POSITION) : POSITION { return mul(p, W) + B[1] + Free; }\n",
         {{"B", {D3DXRS_FLOAT4, 2, 2}}, {"W", {D3DXRS_FLOAT4, 8, 4}}, {"Free", {D3DXRS_FLOAT4, 0, 1}}}},
        {"int and bool constants take float registers in declaration order", "vs_3_0",
         "float4 A;\nint Count;\nbool Flag;\nint2 Pair : register(c9);\n"
         "float4 main(float4 p : POSITION) : POSITION { return Flag ? A * Count : p * Pair.y; }\n",
         {{"A", {D3DXRS_FLOAT4, 0, 1}}, {"Count", {D3DXRS_FLOAT4, 1, 1}}, {"Flag", {D3DXRS_FLOAT4, 2, 1}},
          {"Pair", {D3DXRS_FLOAT4, 9, 1}}}},
        {"struct members each start a register, per element of an array", "vs_3_0",
         "struct Light { float4 colour; float a; float b; float4x4 m; };\n"
         "float4 Before;\nLight Lights[2];\nstruct Fog { float4 colour; float start; } TheFog : register(c20);\n"
         "float4 main(float4 p : POSITION) : POSITION {\n"
         "  float4 r = Before + TheFog.colour * TheFog.start;\n"
         "  for (int i = 0; i < 2; ++i) r += mul(p, Lights[i].m) * Lights[i].colour * (Lights[i].a + Lights[i].b);\n"
         "  return r; }\n",
         {{"Before", {D3DXRS_FLOAT4, 0, 1}},
          {"Lights[0].colour", {D3DXRS_FLOAT4, 1, 1}}, {"Lights[0].a", {D3DXRS_FLOAT4, 2, 1}},
          {"Lights[0].b", {D3DXRS_FLOAT4, 3, 1}}, {"Lights[0].m", {D3DXRS_FLOAT4, 4, 4}},
          {"Lights[1].colour", {D3DXRS_FLOAT4, 8, 1}}, {"Lights[1].a", {D3DXRS_FLOAT4, 9, 1}},
          {"Lights[1].b", {D3DXRS_FLOAT4, 10, 1}}, {"Lights[1].m", {D3DXRS_FLOAT4, 11, 4}},
          {"TheFog.colour", {D3DXRS_FLOAT4, 20, 1}}, {"TheFog.start", {D3DXRS_FLOAT4, 21, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compiled out;
        // The textbook sources enter at "Main" and the others at "main", told apart by a
        // case-sensitive search. A new case must not contain "Main(" unless that is its entry
        // point.
        Compile(c.source, c.source.find("Main(") != std::string::npos ? "Main" : "main", c.profile, &out);
        ASSERT_EQ(out.hr, D3D_OK) << out.errors;
        ASSERT_NE(out.table, nullptr);
        const auto listed = Listed(out.table);
        // The loop below looks only for expected names, so this size check is what catches a
        // constant that should be absent, such as NeverRead or Unused.
        EXPECT_EQ(listed.size(), c.expected.size());
        for (const auto& [name, registers] : c.expected) {
            SCOPED_TRACE(name);
            const auto it = listed.find(name);
            // Has to be an ASSERT: the lines after it dereference the iterator, which must not be
            // the end of the map.
            ASSERT_NE(it, listed.end());
            EXPECT_EQ(it->second.set, registers.set);
            EXPECT_EQ(it->second.index, registers.index);
            EXPECT_EQ(it->second.count, registers.count);
        }
    }
}

// Both matrices report the declared 4 rows and 3 columns, although they take 3 and 4 registers.
// Only the class tells a reader of the table which way the registers run.
TEST(HlslConstantTable, DescribesMatricesAsHlslDeclaresThem) {
    Compiled out;
    Compile("float4x3 Cols;\nrow_major float4x3 Rows;\n"
            "float4 main(float4 p : POSITION) : POSITION { return float4(mul(p, Cols) + mul(p, Rows), 1); }\n",
            "main", "vs_3_0", &out);
    ASSERT_EQ(out.hr, D3D_OK) << out.errors;
    struct Expect {
        const char* name;
        D3DXPARAMETER_CLASS kind;
    };
    for (const Expect& e : {Expect{"Cols", D3DXPC_MATRIX_COLUMNS}, Expect{"Rows", D3DXPC_MATRIX_ROWS}}) {
        SCOPED_TRACE(e.name);
        D3DXCONSTANT_DESC desc{};
        UINT count = 1;
        // Looks the constant up by name instead of by index, so the order in which the table lists
        // the two does not matter.
        ASSERT_EQ(out.table->GetConstantDesc(out.table->GetConstantByName(nullptr, e.name), &desc, &count), D3D_OK);
        EXPECT_EQ(desc.Class, e.kind);
        EXPECT_EQ(desc.Rows, 4u);
        EXPECT_EQ(desc.Columns, 3u);
    }
}

// Every case has to fail cleanly: a failing result, neither code nor table handed out, and a
// single line of text that mentions the thing at fault.
TEST(HlslCompile, RefusesWhatItCannotCompileWithOneMessage) {
    struct Case {
        const char* what;
        std::string source;
        const char* entry;
        const char* profile;
        const char* message;  // a part of the error text
    };
    const Case cases[] = {
        {"syntax error names the source and the line", "float4 A;\n\nfloat4 main() : COLOR { return A +; }\n", "main",
         "ps_3_0", "memory(3): error"},
        {"missing entry point", "float4 main() : COLOR { return 1; }\n", "Other", "ps_3_0", "Other"},
        {"unknown profile", "float4 main() : COLOR { return 1; }\n", "main", "ps_9_9", "ps_9_9"},
        {"overlapping bound registers", "float4x4 M : register(c0);\nfloat4 A : register(c2);\n"
                                        "float4 main(float4 p : POSITION) : POSITION { return mul(p, M) + A; }\n",
         "main", "vs_3_0", "overlap"},
        {"int array constant", "int Counts[2];\nfloat4 main() : COLOR { return Counts[1]; }\n", "main", "ps_3_0",
         "Counts"},
        {"int struct member", "struct S { float4 a; int n; };\nS Thing;\nfloat4 main() : COLOR { return Thing.a * Thing.n; }\n",
         "main", "ps_3_0", "Thing"},
        {"shadow map read without the projection", "sampler2D M : SHADOWMAP;\n"
                                                   "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(M, uv); }\n",
         "main", "ps_3_0", "tex2Dproj"},
        {"shadow map lookup whose depth the compiler dropped", "sampler2D M : SHADOWMAP;\nfloat4 D;\n"
                                                             "float4 main() : COLOR { return tex2Dproj(M, float4(D.xy, D.z, D.w)); }\n",
         "main", "ps_3_0", "depth"},
        {"struct inside a struct", "struct In { float4 a; };\nstruct Out { In inner; };\nOut Thing;\n"
                                   "float4 main() : COLOR { return Thing.inner.a; }\n",
         "main", "ps_3_0", "inner"},
        {"registers beyond the file", "float4 A : register(c300);\nfloat4 main() : COLOR { return A; }\n", "main",
         "ps_3_0", "'A'"},
        {"vertex output without a D3D9 semantic place", "float4 main(float4 p : POSITION, out float4 o : TEXCOORD40) : POSITION "
                                                        "{ o = p; return p; }\n",
         "main", "vs_3_0", "TEXCOORD40"},
        {"missing include", "#include \"absent.h\"\nfloat4 main() : COLOR { return 1; }\n", "main", "ps_3_0",
         "absent.h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compiled out;
        Compile(c.source, c.entry, c.profile, &out);
        EXPECT_TRUE(FAILED(out.hr));
        EXPECT_EQ(out.code, nullptr);
        EXPECT_EQ(out.table, nullptr);
        EXPECT_NE(out.errors.find(c.message), std::string::npos) << out.errors;
        // The first newline must also be the last character, which allows exactly one line. An
        // empty text would pass this comparison, since npos equals size() - 1 when the size is 0;
        // the search for the message above rules that out.
        EXPECT_EQ(out.errors.find('\n'), out.errors.size() - 1) << "one line: " << out.errors;
    }
}

// Serves include files from memory and counts how many are open, so a test can check that the
// compiler pairs each successful Open with a Close.
class TextInclude : public ID3DXInclude {
public:
    std::map<std::string, std::string> files;
    // Goes up on a successful Open and down on Close. A refused Open leaves it alone, so a Close
    // after a refusal would drive it below zero.
    int open = 0;

    // Hands out a pointer into the string held by the map, without a copy. The entries must
    // therefore stay unchanged until Close, and Close has nothing to free. Names have to match a
    // key exactly, and the including file is ignored.
    HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
        const auto it = files.find(name);
        if (it == files.end()) return E_FAIL;
        ++open;
        *data = it->second.data();
        *bytes = static_cast<UINT>(it->second.size());
        return S_OK;
    }
    HRESULT Close(LPCVOID) override {
        --open;
        return S_OK;
    }
};

// One source is compiled twice with a different USE_EXTRA, which shows that caller macros steer
// #if. HALF comes from inner.h, reached only through common.h, so the branch with Extra compiles
// only when nested includes go through the handler too.
TEST(HlslCompile, TakesMacrosAndTheIncludeHandler) {
    TextInclude include;
    include.files["common.h"] = "#include \"inner.h\"\nfloat4 Shared;\n";
    include.files["inner.h"] = "#define HALF 0.5\n";
    const std::string source = "#include \"common.h\"\nfloat4 Extra;\n"
                               "float4 main() : COLOR {\n#if USE_EXTRA\n return Extra * HALF;\n#else\n return Shared;\n#endif\n}\n";
    for (const char* useExtra : {"0", "1"}) {
        SCOPED_TRACE(useExtra);
        // The list has no length; the pair of null pointers ends it.
        const D3DXMACRO macros[] = {{"USE_EXTRA", useExtra}, {nullptr, nullptr}};
        Compiled out;
        Compile(source, "main", "ps_3_0", &out, macros, &include);
        ASSERT_EQ(out.hr, D3D_OK) << out.errors;
        const auto listed = Listed(out.table);
        // Both constants are declared in either run, but only the one in the branch that survives
        // preprocessing is read, and a constant that is not read is not listed.
        EXPECT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed.count(useExtra[0] == '1' ? "Extra" : "Shared"), 1u);
        EXPECT_EQ(include.open, 0);  // every file opened was closed
    }
    // A macro name with spaces is not an identifier. The compile has to fail and quote the name,
    // instead of dropping the macro and compiling the other branch.
    Compiled badMacro;
    const D3DXMACRO bad[] = {{"NOT A NAME", "1"}, {nullptr, nullptr}};
    Compile(source, "main", "ps_3_0", &badMacro, bad, &include);
    EXPECT_TRUE(FAILED(badMacro.hr));
    EXPECT_NE(badMacro.errors.find("NOT A NAME"), std::string::npos);
}

// [earlydepthstencil] on a pixel entry (the masked composition passes) runs the depth and
// stencil tests before the shader, also when it discards; other entries of the source keep them
// after it.
TEST(HlslCompile, EarlyDepthStencilEntriesTestBeforeShading) {
    // The two entries have the same body, including the discard, and differ only in the attribute.
    // A difference in the generated GLSL therefore comes from the attribute and not from what the
    // shader does.
    const std::string source = "float4 Level;\n"
                               "[earlydepthstencil]\nfloat4 Early() : COLOR0 { if (Level.x < 0.5) discard; return Level; }\n"
                               "float4 Late() : COLOR0 { if (Level.x < 0.5) discard; return Level; }\n";
    for (const bool early : {true, false}) {
        SCOPED_TRACE(early ? "Early" : "Late");
        Compiled out;
        Compile(source, early ? "Early" : "Late", "ps_3_0", &out);
        ASSERT_EQ(out.hr, D3D_OK) << out.errors;
        d3d9::ShaderCode code;
        ASSERT_TRUE(d3d9::UnpackShaderCode(out.code->GetBufferPointer(), &code));
        // Checks both directions: the GLSL layout qualifier must be present for Early and absent
        // for Late. An attribute that leaked to the whole source would fail the second run.
        EXPECT_EQ(code.glsl.find("early_fragment_tests") != std::string::npos, early) << code.glsl;
    }
}

// The code carries the register file the back end uploads, which the table does not list.
TEST(HlslCompile, CodeRoundTripsWithItsConstants) {
    Compiled out;
    Compile(kTextbookVertex, "Main", "vs_3_0", &out);
    ASSERT_EQ(out.hr, D3D_OK) << out.errors;
    ID3DXConstantTable* again = nullptr;
    // Rebuilds a table from the code alone, as a program does that kept only the compiled shader.
    // This second table is a separate reference and is released by hand once its listing has been
    // copied.
    ASSERT_EQ(D3DXGetShaderConstantTable(static_cast<const DWORD*>(out.code->GetBufferPointer()), &again), D3D_OK);
    const auto first = Listed(out.table);
    const auto second = Listed(again);
    again->Release();
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, r] : first) {
        ASSERT_EQ(second.count(name), 1u) << name;
        EXPECT_EQ(second.at(name).index, r.index) << name;
    }
    d3d9::ShaderCode code;
    ASSERT_TRUE(d3d9::UnpackShaderCode(out.code->GetBufferPointer(), &code));
    bool file = false;
    for (const d3d9::ShaderConstant& c : code.constants) {
        // This entry spans one block from c0 to the highest register in use. Tint sits in c0 and
        // the matrix in c4..c7, so the block is 8 long and includes the unused c1..c3. The flag
        // makes the test fail when no such entry exists.
        if (c.name == "xw_Registers") {
            file = true;
            EXPECT_EQ(c.registerIndex, 0u);
            EXPECT_EQ(c.registerCount, 8u);  // through the matrix at c4..c7
        }
    }
    EXPECT_TRUE(file);
}

// Reads in binary mode so that line ends arrive as they are on disk. A file that cannot be opened
// yields an empty string, which the caller has to check.
std::string ReadShipped(const std::string& name) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/shader/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Shipped shaders with bytes changed, cut short or repeated: each compiles, or fails with one
// line of error text and nothing else; none crashes or hangs.
TEST(HlslCompile, DamagedShippedSourcesCompileOrFailWithAMessage) {
    struct Seed {
        const char* file;
        const char* entry;
        const char* profile;
    };
    const Seed seeds[] = {{"post/MonoChrome.ps", "Sepia", "ps_3_0"},
                          {"post/GaussH.vs", "main", "vs_3_0"},
                          {"PostProcessing.ps", "FinalPass", "ps_3_0"},
                          {"YUVCompose.vs", "main", "vs_3_0"}};
    // Mostly punctuation, digits and letters that occur in HLSL, so that a changed byte often
    // still forms a token and the damage gets past the lexer. The index below uses sizeof minus
    // one to leave out the terminating zero.
    static const char kNoise[] = "{}()[];:,.=+-*/<>!&|#\"\n 0123456789abcxyzCsregistertex2Dfloat4";
    // A fixed seed repeats the same damage on every run of a build, so a failing round can be
    // found again. All files draw from this one generator in turn; changing the order of the seeds
    // or the number of rounds changes the texts that come after.
    std::mt19937 random(212);
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.file);
        const std::string shipped = ReadShipped(seed.file);
        // Also guards the modulo by text.size() below, which would divide by zero on an empty
        // file.
        ASSERT_FALSE(shipped.empty());
        Compiled intact;
        // The undamaged source has to compile first; otherwise every round could fail for a reason
        // unrelated to the damage and the test would prove nothing.
        Compile(shipped, seed.entry, seed.profile, &intact);
        ASSERT_EQ(intact.hr, D3D_OK) << intact.errors;
        for (int round = 0; round < 60; ++round) {
            std::string text = shipped;
            const size_t at = random() % text.size();
            // The four kinds of damage take turns, 15 rounds each: four bytes overwritten, the end
            // cut off at a random place (possibly leaving nothing), a piece of 1 to 40 characters
            // repeated elsewhere, and 1 to 12 characters removed. The string calls clamp lengths
            // that run past the end.
            switch (round % 4) {
                case 0:
                    for (int k = 0; k < 4; ++k) text[random() % text.size()] = kNoise[random() % (sizeof kNoise - 1)];
                    break;
                case 1: text.resize(at); break;
                case 2: text.insert(at, text.substr(random() % text.size(), 1 + random() % 40)); break;
                default: text.erase(at, 1 + random() % 12); break;
            }
            Compiled out;
            Compile(text, seed.entry, seed.profile, &out);
            if (SUCCEEDED(out.hr)) {
                EXPECT_NE(out.code, nullptr) << round;
                EXPECT_NE(out.table, nullptr) << round;
            } else {
                EXPECT_EQ(out.code, nullptr) << round;
                // Needed before the newline check, which an empty text would satisfy because both
                // sides would be npos.
                ASSERT_FALSE(out.errors.empty()) << round;
                EXPECT_EQ(out.errors.find('\n'), out.errors.size() - 1) << round << ": " << out.errors;
            }
        }
    }
}

using HlslGl = d3d9test::GlDeviceTest;

// The layout has to match D3DFVF_XYZ | D3DFVF_DIFFUSE: three floats for the position, then the
// packed colour, with nothing between. Its size is passed as the stride of the draw call.
struct ColourVertex {
    float x, y, z;
    D3DCOLOR color;
};

// The textbook pair draws a quad moved by its matrix into the left half, tinted by its
// constants; the right half keeps the clear colour.
TEST_F(HlslGl, TextbookShadersDrawAQuadThroughTheirConstantTables) {
    Compiled vs;
    Compiled ps;
    Compile(kTextbookVertex, "Main", "vs_2_0", &vs);
    Compile(kTextbookPixel, "Main", "ps_2_0", &ps);
    ASSERT_EQ(vs.hr, D3D_OK) << vs.errors;
    ASSERT_EQ(ps.hr, D3D_OK) << ps.errors;
    IDirect3DVertexShader9* vertex = nullptr;
    IDirect3DPixelShader9* pixel = nullptr;
    ASSERT_EQ(m_Device->CreateVertexShader(static_cast<const DWORD*>(vs.code->GetBufferPointer()), &vertex), D3D_OK);
    ASSERT_EQ(m_Device->CreatePixelShader(static_cast<const DWORD*>(ps.code->GetBufferPointer()), &pixel), D3D_OK);

    // x' = 0.5 x - 0.5: the quad over the whole clip square lands on its left half. Only a
    // matrix laid out in the registers as D3DX lays it out does that.
    D3DXMATRIX scale;
    D3DXMATRIX shift;
    D3DXMATRIX viewProj;
    D3DXMatrixScaling(&scale, 0.5f, 1.0f, 1.0f);
    D3DXMatrixTranslation(&shift, -0.5f, 0.0f, 0.0f);
    // D3DX multiplies row vectors, so the left matrix acts first: x = 1 is scaled to 0.5 and then
    // moved to 0, and x = -1 ends at -1. With the factors swapped the quad would span -0.75 to
    // 0.25 instead.
    D3DXMatrixMultiply(&viewProj, &scale, &shift);
    const D3DXVECTOR4 tint(1.0f, 0.5f, 0.0f, 1.0f);
    const D3DXVECTOR4 scaleColour(1.0f, 1.0f, 0.5f, 1.0f);
    // Each table turns a name into registers and writes them to the device. Tint and Scale both go
    // to c0, one through the vertex table and one through the pixel table, so using the wrong
    // table would overwrite the other stage's place or find no such name.
    ASSERT_EQ(vs.table->SetMatrix(m_Device, "ViewProjMatrix", &viewProj), D3D_OK);
    ASSERT_EQ(vs.table->SetVector(m_Device, "Tint", &tint), D3D_OK);
    ASSERT_EQ(ps.table->SetVector(m_Device, "Scale", &scaleColour), D3D_OK);

    m_Device->SetVertexShader(vertex);
    m_Device->SetPixelShader(pixel);
    m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // Culling, depth test and fixed-function lighting are turned off so that only the two shaders
    // decide which pixels change and to what colour.
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    const ColourVertex quad[] = {{-1, 1, 0.5f, 0xFFFFFFFFu},
                                 {1, 1, 0.5f, 0xFFFFFFFFu},
                                 {-1, -1, 0.5f, 0xFFFFFFFFu},
                                 {1, -1, 0.5f, 0xFFFFFFFFu}};
    ASSERT_EQ(m_Device->BeginScene(), D3D_OK);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);
    ASSERT_EQ(m_Device->EndScene(), D3D_OK);
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    m_Device->SetVertexShader(nullptr);
    m_Device->SetPixelShader(nullptr);
    vertex->Release();
    pixel->Release();
    // Every probe indexes this array, so a failed read back has to stop the test here.
    ASSERT_EQ(pixels.size(), size_t{kSize} * kSize);
    struct Probe {
        UINT x, y;
        D3DCOLOR colour;
    };
    // White * tint * scale on the left, the clear colour on the right.
    for (const Probe& p : {Probe{4, 1, 0xFFFF8000u}, Probe{27, 1, 0xFFFF8000u}, Probe{4, 62, 0xFFFF8000u},
                           Probe{36, 1, 0xFF0000FFu}, Probe{60, 32, 0xFF0000FFu}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        const D3DCOLOR got = pixels[p.y * kSize + p.x];
        // Compares channel by channel with a tolerance, because rounding of 0.5 to a byte may
        // differ by a step; comparing the packed values would not allow that.
        for (int shift = 0; shift < 32; shift += 8) {
            const int want = static_cast<int>((p.colour >> shift) & 0xFF);
            const int have = static_cast<int>((got >> shift) & 0xFF);
            EXPECT_NEAR(have, want, 3) << std::hex << got;
        }
    }
}

// The register file reaches the highest register a constant takes, whichever constant was
// declared last; and int and struct constants read from float registers draw their values.
TEST_F(HlslGl, ConstantsInFloatRegistersReachThePixels) {
    Compiled ps;
    // High is declared first but bound highest. The others fill in below it: Tints takes 2
    // elements of 2 registers, c0..c3, then Pick c4 and Low c5. A register file sized by the last
    // declaration would end at c5 and lose High.
    Compile("float4 High : register(c6);\nstruct Tint { float4 colour; float scale; };\nTint Tints[2];\nint Pick;\n"
            "float4 Low;\n"
            "float4 main() : COLOR { return High + Low + Tints[Pick].colour * Tints[Pick].scale; }\n",
            "main", "ps_3_0", &ps);
    ASSERT_EQ(ps.hr, D3D_OK) << ps.errors;
    IDirect3DPixelShader9* pixel = nullptr;
    ASSERT_EQ(m_Device->CreatePixelShader(static_cast<const DWORD*>(ps.code->GetBufferPointer()), &pixel), D3D_OK);
    const D3DXVECTOR4 high(0.0f, 0.0f, 0.5f, 0.5f);
    const D3DXVECTOR4 low(0.25f, 0.0f, 0.0f, 0.5f);
    // Given to the element that must not be picked: if the index were read as 0, every channel
    // would saturate to white.
    const D3DXVECTOR4 wrong(1.0f, 1.0f, 1.0f, 1.0f);
    const D3DXVECTOR4 green(0.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(ps.table->SetVector(m_Device, "High", &high), D3D_OK);
    ASSERT_EQ(ps.table->SetVector(m_Device, "Low", &low), D3D_OK);
    ASSERT_EQ(ps.table->SetVector(m_Device, "Tints[0].colour", &wrong), D3D_OK);
    ASSERT_EQ(ps.table->SetFloat(m_Device, "Tints[0].scale", 1.0f), D3D_OK);
    ASSERT_EQ(ps.table->SetVector(m_Device, "Tints[1].colour", &green), D3D_OK);
    ASSERT_EQ(ps.table->SetFloat(m_Device, "Tints[1].scale", 0.5f), D3D_OK);
    // Pick lives in a float register, so the integer has to arrive as 1.0. The raw bits of an
    // integer 1, read as a float, are almost zero and would select the first tint.
    ASSERT_EQ(ps.table->SetInt(m_Device, "Pick", 1), D3D_OK);
    m_Device->SetPixelShader(pixel);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(m_Device->BeginScene(), D3D_OK);
    ASSERT_EQ(DrawWhiteQuad(), D3D_OK);
    ASSERT_EQ(m_Device->EndScene(), D3D_OK);
    const D3DCOLOR got = ReadBackBuffer()[32 * kSize + 32];
    m_Device->SetPixelShader(nullptr);
    pixel->Release();
    // (0.25, 0.5, 0.5, 1): High + Low + half of the green of the second tint.
    const int want[4] = {0x80, 0x80, 0x40, 0xFF};  // blue, green, red, alpha
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(static_cast<int>((got >> (8 * k)) & 0xFF), want[k], 3) << std::hex << got;
}

// A sampler marked as a shadow map compares: the reference is z / w of the projected
// coordinates, lit (white) where it lies at or in front of the map's depth 0.5.
TEST_F(HlslGl, ShadowMapLookupsCompareTheProjectedDepth) {
    IDirect3DTexture9* map = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(kSize, kSize, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &map, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    map->GetSurfaceLevel(0, &level);
    // The map is filled by binding its level as the depth surface and clearing it to 0.5. It is
    // unbound again before the shader samples it, since a surface should not be the depth target
    // and a texture of the same draw.
    m_Device->SetDepthStencilSurface(level);
    m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    m_Device->SetDepthStencilSurface(nullptr);
    level->Release();
    Compiled ps;
    Compile("sampler2D Map : SHADOWMAP;\nfloat4 Coord;\n"
            "float4 main() : COLOR {\n"
            "  float lit = tex2Dproj(Map, Coord).x;\n"
            "  return float4(lit, lit, lit, 1.0); }\n",
            "main", "ps_3_0", &ps);
    ASSERT_EQ(ps.hr, D3D_OK) << ps.errors;
    IDirect3DPixelShader9* pixel = nullptr;
    ASSERT_EQ(m_Device->CreatePixelShader(static_cast<const DWORD*>(ps.code->GetBufferPointer()), &pixel), D3D_OK);
    m_Device->SetPixelShader(pixel);
    // Stage 0, because Map is the only sampler in the shader and so takes s0.
    m_Device->SetTexture(0, map);
    m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    struct Case {
        float z, w;
        int grey;
    };
    // The references are 0.5 / 2 = 0.25 (lit), 1.5 / 2 = 0.75 (dark), 0.8 / 1 = 0.8 (dark) and 0.8
    // / 4 = 0.2 (lit). The last two share the same z, so a comparison that skipped the division by
    // w would get the last one wrong.
    for (const Case& c : {Case{0.5f, 2.0f, 255}, Case{1.5f, 2.0f, 0}, Case{0.8f, 1.0f, 0}, Case{0.8f, 4.0f, 255}}) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << ", w " << c.w);
        // x and y are multiplied by w so that the projection's division brings them back to (0.5,
        // 0.5), the middle of the map, in every case.
        const D3DXVECTOR4 coord(0.5f * c.w, 0.5f * c.w, c.z, c.w);
        ASSERT_EQ(ps.table->SetVector(m_Device, "Coord", &coord), D3D_OK);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
        ASSERT_EQ(DrawWhiteQuad(), D3D_OK);
        const D3DCOLOR got = ReadBackBuffer()[32 * kSize + 32];
        // Blue and red are both checked because the clear colour is pure blue: a quad that was not
        // drawn fails the red check when white is expected and the blue check when black is.
        EXPECT_NEAR(static_cast<int>(got & 0xFF), c.grey, 2) << std::hex << got;
        EXPECT_NEAR(static_cast<int>((got >> 16) & 0xFF), c.grey, 2) << std::hex << got;
    }
    m_Device->SetTexture(0, nullptr);
    m_Device->SetPixelShader(nullptr);
    pixel->Release();
    map->Release();
}

// With point sprites on, a point's first texture coordinates run across it from (0, 0) at its
// upper-left corner; a point list without them keeps the vertex's coordinates.
TEST_F(HlslGl, PointSpritesSpreadTheFirstTextureCoordinatesOverThePoint) {
    IDirect3DPixelShader9* pixel =
        d3d9test::MakePixelShader(m_Device, "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0.0, 1.0); }\n",
                                  "main");
    ASSERT_NE(pixel, nullptr);
    m_Device->SetPixelShader(pixel);
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    float size = 32.0f;
    DWORD sizeBits = 0;
    // D3DRS_POINTSIZE takes a float through a DWORD parameter. The bits have to be copied; a
    // conversion would pass the integer 32, which reads as a tiny float.
    std::memcpy(&sizeBits, &size, sizeof sizeBits);
    m_Device->SetRenderState(D3DRS_POINTSIZE, sizeBits);
    // A 32 pixel point centred on (32, 32) covers 16 to 48 in both directions. Its own coordinates
    // (0.25, 0.75) differ from each other and show up only when sprites are off.
    const d3d9test::ScreenVertex point{32.0f, 32.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0.25f, 0.75f};
    struct Case {
        DWORD sprites;
        UINT x, y;
        int red, green;
    };
    // At pixel 18 the coordinate is about 2 / 32, or 16 of 255; at 45 it is about 29 / 32, near
    // 232. The probe at (45, 18) has unequal channels and so catches swapped or flipped axes,
    // which the diagonal ones alone could miss. Without sprites the vertex gives 0.25 * 255 = 64
    // and 0.75 * 255 = 191. The wide tolerance covers where inside the pixel the sample is taken.
    for (const Case& c : {Case{TRUE, 18, 18, 16, 16}, Case{TRUE, 45, 45, 232, 232}, Case{TRUE, 45, 18, 232, 16},
                          Case{FALSE, 18, 18, 64, 191}}) {
        SCOPED_TRACE(testing::Message() << "sprites " << c.sprites << " at " << c.x << "," << c.y);
        m_Device->SetRenderState(D3DRS_POINTSPRITEENABLE, c.sprites);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
        ASSERT_EQ(m_Device->BeginScene(), D3D_OK);
        ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
        ASSERT_EQ(m_Device->EndScene(), D3D_OK);
        const D3DCOLOR got = ReadBackBuffer()[c.y * kSize + c.x];
        EXPECT_NEAR(static_cast<int>((got >> 16) & 0xFF), c.red, 12) << std::hex << got;
        EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), c.green, 12) << std::hex << got;
    }
    m_Device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    m_Device->SetPixelShader(nullptr);
    pixel->Release();
}

}  // namespace
