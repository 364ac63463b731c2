#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "xw/shader/xw_upload_images.h"

namespace {

// Uploads one number as register 0 of the vertex stage, counting the stores it takes, and checks
// that the register holds it.
void UploadNumber(xwshader::UploadImages* images, const XwShaderProgram& program, uint32_t input, int* stores) {
    d3d9::ConstantShadows target;
    images->Upload(&program, &input, sizeof input, &target, [&](d3d9::ConstantShadows* image) {
        ++*stores;
        const std::array<float, 4> values{static_cast<float>(input), 0, 0, 0};
        image->vertex.Store(0, values.data(), 1);
    });
    EXPECT_EQ(target.vertex.Values(0)[0], static_cast<float>(input)) << "input " << input;
}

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

// Past its limit the oldest image is replaced, one for one: the count stays at the limit and the
// images made since are all still kept, so memory does not fall and climb as the inputs cycle.
TEST(UploadImages, ReplacesTheOldestImagePastTheLimit) {
    using xwshader::UploadImages;
    UploadImages images;
    XwShaderProgram program{};
    program.m_Key.m_Bytes[0] = 1;
    int stores = 0;
    const auto upload = [&](uint32_t input) { UploadNumber(&images, program, input, &stores); };
    const uint32_t extra = 40;
    const uint32_t made = static_cast<uint32_t>(UploadImages::kMaxImages) + extra;
    for (uint32_t input = 0; input < made; ++input) {
        upload(input);
        EXPECT_EQ(images.Count(), std::min<size_t>(input + 1, UploadImages::kMaxImages)) << "input " << input;
    }
    ASSERT_EQ(stores, static_cast<int>(made));
    for (uint32_t input = extra; input < made; ++input) upload(input);
    EXPECT_EQ(stores, static_cast<int>(made)) << "the newest images are all kept";
    upload(0);
    EXPECT_EQ(stores, static_cast<int>(made) + 1) << "the oldest was replaced";
    EXPECT_EQ(images.Count(), UploadImages::kMaxImages);
    upload(0);
    EXPECT_EQ(stores, static_cast<int>(made) + 1);
}

// An image found lately and then replaced is made again, not copied from what was freed.
TEST(UploadImages, AReplacedImageFoundLatelyIsMadeAgain) {
    using xwshader::UploadImages;
    UploadImages images;
    XwShaderProgram program{};
    int stores = 0;
    const auto upload = [&](uint32_t input) { UploadNumber(&images, program, input, &stores); };
    const auto limit = static_cast<uint32_t>(UploadImages::kMaxImages);
    for (uint32_t input = 0; input < limit; ++input) upload(input);
    upload(0);  // found: the oldest image is now also one found lately
    ASSERT_EQ(stores, static_cast<int>(limit));
    upload(limit);  // replaces the image of input 0
    EXPECT_EQ(stores, static_cast<int>(limit) + 1);
    upload(0);
    EXPECT_EQ(stores, static_cast<int>(limit) + 2) << "input 0's image was replaced";
    upload(0);
    EXPECT_EQ(stores, static_cast<int>(limit) + 2);
}

}  // namespace
