/*
 * Exercises the store that holds shader constants back from a Direct3D 9 device until an upload
 * sends them. Values enter a per-stage shadow directly or through a constant table's setters, may
 * be copied into a second set of shadows, and reach the device when Upload runs. The device
 * records its calls and keeps its registers, so the tests compare both the calls sent and the
 * values left behind. Set-up writes are logged like others, so the log has to be cleared between
 * preparing the device and uploading.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_constant_shadow.h"
#include "platform/d3d9/d3dx_shader.h"

namespace {

// Gives each test its own device with call logging on. gtest runs TearDown even when the assertion
// in SetUp fails, hence the null check there.
class ConstantShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 8;
        pp.BackBufferHeight = 8;
        ASSERT_EQ(d3d9::CreateRecordingDevice(pp, nullptr, &m_Device), D3D_OK);
        m_Device->SetCallLogging(true);
    }
    void TearDown() override {
        if (m_Device) m_Device->Release();
    }
    // Reads one register back from the device, not from a shadow, so a value that is only stored
    // still shows here as the old one.
    std::array<float, 4> Held(bool pixel, UINT r) const {
        std::array<float, 4> out{};
        if (pixel)
            m_Device->GetPixelShaderConstantF(r, out.data(), 1);
        else
            m_Device->GetVertexShaderConstantF(r, out.data(), 1);
        return out;
    }
    IDirect3DDevice9* m_Device = nullptr;
};

std::array<float, 4> Fill(float v) { return {v, v, v, v}; }

// What one upload sends after registers were stored over a device holding 7 in registers 0..19,
// and what the registers hold after it.
TEST_F(ConstantShadowTest, SendsOneCallOverTheRegistersThatChanged) {
    // Stands for count registers from start on, each with value in all four components.
    struct Stored {
        UINT start;
        UINT count;
        float value;
    };
    struct Case {
        const char* what;
        bool pixel;
        std::vector<Stored> stores;
        // The first number is the start register, the second the count: stores at 2 and at 9..10
        // give "2 9", since 2 + 9 - 1 = 10.
        std::string call;  // the one device call, or none
        std::vector<std::pair<UINT, float>> held;
    };
    // The order of the cases matters. They share one device and only registers 0..19 are set back
    // to 7 between them, so the last case finds 1 in registers 60..129 from the case before it and
    // 0 in 20..59. The case where a later store wins ends with register 4 at the device's own 7
    // and expects no call, so the comparison has to use the final value, not each store as it
    // comes.
    const Case cases[] = {
        {"one register", false, {{3, 1, 1.0f}}, "SetVertexShaderConstantF 3 1 0", {{2, 7.0f}, {3, 1.0f}, {4, 7.0f}}},
        {"two apart: one call over the gap keeps the gap's values",
         false,
         {{2, 1, 1.0f}, {9, 2, 2.0f}},
         "SetVertexShaderConstantF 2 9 0",
         {{2, 1.0f}, {5, 7.0f}, {10, 2.0f}, {11, 7.0f}}},
        {"the device's own values are left out of the range",
         false,
         {{2, 1, 7.0f}, {5, 1, 1.0f}, {12, 3, 7.0f}},
         "SetVertexShaderConstantF 5 1 0",
         {{5, 1.0f}, {12, 7.0f}}},
        {"nothing changed: no call", false, {{0, 20, 7.0f}}, "", {{0, 7.0f}}},
        {"a later store of a register wins", true, {{4, 1, 1.0f}, {4, 1, 7.0f}}, "", {{4, 7.0f}}},
        {"pixel registers", true, {{6, 2, 1.0f}}, "SetPixelShaderConstantF 6 2 0", {{5, 7.0f}, {7, 1.0f}}},
        {"runs ending on a word's last register and starting on the next word's first",
         false,
         {{60, 4, 4.0f}, {64, 1, 5.0f}, {127, 1, 6.0f}},
         "SetVertexShaderConstantF 60 68 0",
         {{59, 0.0f}, {60, 4.0f}, {63, 4.0f}, {64, 5.0f}, {65, 0.0f}, {126, 0.0f}, {127, 6.0f}, {128, 0.0f}}},
        {"a run across the file's 64-register words",
         false,
         {{60, 70, 1.0f}},
         "SetVertexShaderConstantF 60 70 0",
         {{59, 0.0f}, {63, 1.0f}, {64, 1.0f}, {128, 1.0f}, {129, 1.0f}, {130, 0.0f}}},
        {"a gap over three words keeps each of the device's values",
         false,
         {{10, 1, 3.0f}, {140, 1, 3.0f}},
         "SetVertexShaderConstantF 10 131 0",
         {{10, 3.0f}, {11, 7.0f}, {19, 7.0f}, {20, 0.0f}, {59, 0.0f}, {60, 1.0f}, {63, 1.0f}, {64, 1.0f},
          {127, 1.0f}, {128, 1.0f}, {129, 1.0f}, {130, 0.0f}, {139, 0.0f}, {140, 3.0f}, {141, 0.0f}}},
    };
    for (const Case& c : cases) {
        // The arrays lie one after another in the vector, so a pointer to the first one's floats
        // reaches all 20 registers, 80 floats.
        const std::vector<std::array<float, 4>> seven(20, Fill(7.0f));
        m_Device->SetVertexShaderConstantF(0, seven[0].data(), 20);
        m_Device->SetPixelShaderConstantF(0, seven[0].data(), 20);
        m_Device->ClearCallLog();
        // A new set for each case: nothing stays pending from the last one, and what counts as
        // unchanged has to be learned from the device.
        d3d9::ConstantShadows shadows;
        d3d9::ConstantShadow& shadow = c.pixel ? shadows.pixel : shadows.vertex;
        for (const Stored& s : c.stores) {
            const std::vector<std::array<float, 4>> values(s.count, Fill(s.value));
            ASSERT_TRUE(shadow.Store(s.start, values[0].data(), s.count)) << c.what;
        }
        shadows.Upload(m_Device);
        // An empty call string means an empty log, not a log with one empty entry.
        const std::vector<std::string> expected =
            c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call};
        EXPECT_EQ(m_Device->CallLog(), expected) << c.what;
        EXPECT_FALSE(shadows.vertex.HasPending() || shadows.pixel.HasPending()) << c.what;
        for (const auto& [r, value] : c.held) EXPECT_EQ(Held(c.pixel, r), Fill(value)) << c.what << ", register " << r;
    }
}

TEST_F(ConstantShadowTest, RefusesRegistersPastTheFileAndSendsNothingWithoutADevice) {
    d3d9::ConstantShadows shadows;
    const std::array<float, 8> two{};
    // Two registers from the last one on would need one past the end, so the whole store is
    // refused rather than cut short.
    EXPECT_FALSE(shadows.pixel.Store(d3d9::kPixelConstants - 1, two.data(), 2));
    EXPECT_TRUE(shadows.vertex.Store(d3d9::kPixelConstants - 1, two.data(), 2)) << "the vertex file is larger";
    EXPECT_FALSE(shadows.vertex.Store(d3d9::kVertexConstants, two.data(), 1));
    EXPECT_FALSE(shadows.vertex.Store(0, nullptr, 1));
    EXPECT_FALSE(shadows.pixel.Store(0, nullptr, 1));
    // Reserve reports refusal with a null pointer and follows the same range rule; a count of zero
    // is refused too.
    EXPECT_EQ(shadows.pixel.Reserve(d3d9::kPixelConstants - 1, 2), nullptr);
    EXPECT_EQ(shadows.pixel.Reserve(0, 0), nullptr);
    EXPECT_FALSE(shadows.pixel.HasPending()) << "a refused store or reservation marks no register";
    const std::array<float, 4> one = Fill(3.0f);
    ASSERT_TRUE(shadows.vertex.Store(0, one.data(), 1));
    // The two vertex registers accepted further up are still pending here, so this upload has to
    // drop them along with register 0.
    EXPECT_EQ(shadows.Upload(nullptr), 0u);
    EXPECT_FALSE(shadows.vertex.HasPending()) << "what had no device to go to is dropped";
    m_Device->ClearCallLog();
    EXPECT_EQ(shadows.Upload(m_Device), 0u);
    EXPECT_TRUE(m_Device->CallLog().empty());
}

// Each run of pending registers, also one across the file's 64-register words, reaches the other
// shadow; registers between the runs stay unstored there.
TEST_F(ConstantShadowTest, CopiesEachPendingRunIntoAnotherShadow) {
    d3d9::ConstantShadows image;
    const std::vector<std::array<float, 4>> twos(70, Fill(2.0f));
    // The vertex runs are 1..2 and 62..131 (62 + 70 - 1); the second crosses the word boundaries
    // at 64 and at 128. The pixel run is 200..223.
    ASSERT_TRUE(image.vertex.Store(1, twos[0].data(), 2));
    ASSERT_TRUE(image.vertex.Store(62, twos[0].data(), 70));
    ASSERT_TRUE(image.pixel.Store(200, twos[0].data(), 24));
    d3d9::ConstantShadows target;
    image.CopyPendingTo(&target);
    EXPECT_TRUE(image.vertex.HasPending()) << "the image stays as it was";
    m_Device->ClearCallLog();
    target.Upload(m_Device);
    // One call spans both vertex runs, 131 registers from 1 to 131. The gap 3..61 goes along with
    // the device's zeros, as the checks of 3 and 61 show.
    EXPECT_EQ(m_Device->CallLog(), (std::vector<std::string>{"SetVertexShaderConstantF 1 131 0",
                                                             "SetPixelShaderConstantF 200 24 0"}));
    for (const auto& [r, value] : std::vector<std::pair<UINT, float>>{
             {0, 0.0f}, {1, 2.0f}, {2, 2.0f}, {3, 0.0f}, {61, 0.0f}, {62, 2.0f}, {131, 2.0f}, {132, 0.0f}})
        EXPECT_EQ(Held(false, r), Fill(value)) << "register " << r;
    EXPECT_EQ(Held(true, 223), Fill(2.0f));
}

// A constant table writes into the shadow of its own stage, laid out as it writes the device.
TEST_F(ConstantShadowTest, ConstantTablesStoreIntoTheShadowOfTheirStage) {
    const std::vector<d3d9::ShaderConstant> constants = {
        {"u_Colour", 3, 1, 1, 1, 4, false, false, false},
    };
    // The first argument picks the stage: false for vertex, true for pixel. Both tables use
    // register 3, so a value stored for the wrong stage would show in the colours read back.
    ID3DXConstantTable* vertexTable = new ID3DXConstantTable(false, constants);
    ID3DXConstantTable* pixelTable = new ID3DXConstantTable(true, constants);
    d3d9::ConstantShadows shadows;
    const D3DXVECTOR4 red{1, 0, 0, 1};
    const D3DXVECTOR4 blue{0, 0, 1, 1};
    EXPECT_EQ(vertexTable->SetVector(&shadows, "u_Colour", &red), D3D_OK);
    EXPECT_EQ(pixelTable->SetVector(&shadows, "u_Colour", &blue), D3D_OK);
    EXPECT_EQ(Held(false, 3), Fill(0.0f)) << "stored only";
    m_Device->ClearCallLog();
    EXPECT_EQ(shadows.Upload(m_Device), 2u);
    EXPECT_EQ(m_Device->CallLog(),
              (std::vector<std::string>{"SetVertexShaderConstantF 3 1 0", "SetPixelShaderConstantF 3 1 0"}));
    EXPECT_EQ(Held(false, 3), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(Held(true, 3), (std::array<float, 4>{0, 0, 1, 1}));
    vertexTable->Release();
    pixelTable->Release();
}

// A matrix array stores each matrix's columns in its own four registers, and a whole matrix or
// an element of the array its own; a 4 x 3 matrix its three columns.
TEST_F(ConstantShadowTest, MatrixArraysStoreEachMatrixsColumns) {
    // u_Bones takes 12 registers from 2 on, four per matrix: 2..5, 6..9 and 10..13. u_Skew takes
    // 20..22.
    const std::vector<d3d9::ShaderConstant> constants = {
        {"u_Bones", 2, 12, 3, 4, 4, false, true, false},
        {"u_Skew", 20, 3, 1, 3, 4, false, true, false},
    };
    ID3DXConstantTable* table = new ID3DXConstantTable(false, constants);
    D3DXMATRIX m[3];
    // Each element gets its own number, so a swapped row and column would show. For i = 22 the
    // matrix is 1, the row 6 / 4 = 1 and the column 2.
    for (int i = 0; i < 48; ++i) m[i / 16].m[(i % 16) / 4][i % 4] = static_cast<float>(i);
    // The register for column c holds that column from top to bottom; for m[0] and c = 1 it is {1,
    // 5, 9, 13}.
    const auto columnOf = [](const D3DXMATRIX& matrix, int c) {
        return std::array<float, 4>{matrix.m[0][c], matrix.m[1][c], matrix.m[2][c], matrix.m[3][c]};
    };
    d3d9::ConstantShadows shadows;
    ASSERT_EQ(table->SetMatrixArray(&shadows, "u_Bones", m, 3), D3D_OK);
    // Stores over the middle matrix, registers 6..9, before the upload, which is why m[0] and not
    // m[1] is expected there.
    ASSERT_EQ(table->SetMatrix(&shadows, "u_Bones[1]", &m[0]), D3D_OK);
    ASSERT_EQ(table->SetMatrix(&shadows, "u_Skew", &m[2]), D3D_OK);
    shadows.Upload(m_Device);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(Held(false, 2 + c), columnOf(m[0], c)) << "column " << c;
        EXPECT_EQ(Held(false, 6 + c), columnOf(m[0], c)) << "the second element, set again";
        EXPECT_EQ(Held(false, 10 + c), columnOf(m[2], c)) << "column " << c;
    }
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Held(false, 20 + c), columnOf(m[2], c)) << "column " << c;
    EXPECT_EQ(Held(false, 23), Fill(0.0f)) << "a 4 x 3 matrix takes three registers";
    table->Release();
}

}  // namespace
