#include <gtest/gtest.h>

#include <array>

#include "xw/shader/xw_upload_images.h"

namespace {

// What an upload stores is made once per variant, tables and inputs, and copied as it was made.
TEST(UploadImages, StoresOnceForEachVariantTablesAndInputs) {
    xwshader::UploadImages images;
    XwShaderProgram first{};
    first.m_Key.m_Bytes[0] = 1;
    first.m_VertexConstants = reinterpret_cast<ID3DXConstantTable*>(0x1000);
    XwShaderProgram second = first;
    second.m_Key.m_Bytes[0] = 2;
    XwShaderProgram refiled = first;
    refiled.m_VertexConstants = reinterpret_cast<ID3DXConstantTable*>(0x2000);
    int stores = 0;
    float stored = 0.0f;
    const auto upload = [&](const XwShaderProgram& program, float input, d3d9::ConstantShadows* target) {
        images.Upload(&program, &input, sizeof input, target, [&](d3d9::ConstantShadows* image) {
            ++stores;
            const std::array<float, 8> values{input, 0, 0, 0, input, 1, 1, 1};
            image->vertex.Store(3, values.data(), 2);
            image->pixel.Store(70, values.data(), 1);
            stored = input;
        });
    };
    struct Step {
        const XwShaderProgram* program;
        float input;
        int stores;  // after the step
    };
    const Step steps[] = {{&first, 1.0f, 1},   {&first, 1.0f, 1},   {&first, 2.0f, 2}, {&first, 1.0f, 2},
                          {&second, 1.0f, 3},  {&refiled, 1.0f, 4}, {&first, 2.0f, 4}};
    for (const Step& step : steps) {
        d3d9::ConstantShadows target;
        upload(*step.program, step.input, &target);
        EXPECT_EQ(stores, step.stores) << "input " << step.input;
        uint32_t start = 0;
        uint32_t count = 0;
        ASSERT_TRUE(target.vertex.NextPendingRun(0, &start, &count));
        EXPECT_EQ(start, 3u);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(target.vertex.Values(4)[0], step.input) << "the copy holds what this input stored";
        EXPECT_FLOAT_EQ(target.pixel.Values(70)[0], step.input);
        EXPECT_FALSE(target.vertex.NextPendingRun(5, &start, &count));
    }
    images.Forget();
    d3d9::ConstantShadows target;
    upload(first, 1.0f, &target);
    EXPECT_EQ(stores, 5) << "forgotten images are made again";
    EXPECT_EQ(stored, 1.0f);
}

}  // namespace
