#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effect/core/qm_variant.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

class QmVariantTest : public testing::Test {
protected:
    EffectHeap m_Heap{1u << 20};
};

QmVariant Fixed(int32_t raw) {
    QmVariant v;
    v.SetFixed(raw);
    return v;
}

QmVariant Buffer(uint32_t size) {
    std::string bytes(size, 'b');
    return QmVariant(static_cast<const void*>(bytes.data()), size);
}

TEST_F(QmVariantTest, ConversionTable) {
    struct Case {
        const char* name;
        QmVariant value;
        int32_t asInt;
        uint32_t asUnsigned;
        float asFloat;
        int32_t asFixed;
        std::string text;
    };
    const Case cases[] = {
        {"SINT -3", QmVariant(-3), -3, 0xFFFFFFFDu, -3.0f, -3 * 4096, "-3"},
        {"UINT max", QmVariant(0xFFFFFFFFu), -1, 0xFFFFFFFFu, 4294967296.0f, -4096, "4294967295"},
        {"FLOAT 1.5", QmVariant(1.5f), 1, 1, 1.5f, 6144, "1.500000"},
        {"FLOAT -0.3", QmVariant(-0.3f), 0, 0, -0.3f, -1229, "-0.300000"},
        {"FLOAT -2.7", QmVariant(-2.7f), -2, 0xFFFFFFFEu, -2.7f, -11059, "-2.700000"},
        {"FLOAT 0", QmVariant(0.0f), 0, 0, 0.0f, 0, "0.000000"},
        {"FLOAT 5e9", QmVariant(5e9f), INT32_MIN, static_cast<uint32_t>(5000000000LL), 5e9f, INT32_MIN,
         "5000000000.000000"},
        {"STRING 0x10", QmVariant("0x10"), 0, 16, 16.0f, 65536, "0x10"},
        {"STRING -2.5", QmVariant("-2.5"), -2, static_cast<uint32_t>(-2), -2.5f, -10240, "-2.5"},
        {"BUF 12", Buffer(12), 12, 12, 0.0f, 0, "12"},
        {"FIXED -1", Fixed(-1), -1, 0xFFFFFFFFu, -1.0f / 4096.0f, -1, "-0.000244"},
        {"FIXED 6144", Fixed(6144), 1, 1, 1.5f, 6144, "1.500000"},
        {"FIXED -6144", Fixed(-6144), -2, 0xFFFFFFFEu, -1.5f, -6144, "-1.500000"},
    };
    for (const Case& c : cases) {
        QmVariant v(c.value);
        EXPECT_EQ(v.GetInt(), c.asInt) << c.name;
        EXPECT_EQ(v.GetUnsigned(), c.asUnsigned) << c.name;
        EXPECT_EQ(v.GetFloat(), c.asFloat) << c.name;
        EXPECT_EQ(v.GetFixed(), c.asFixed) << c.name;
        EXPECT_STREQ(v.GetString(), c.text.c_str()) << c.name;
    }
}

TEST_F(QmVariantTest, OtherTypeCodesReadTheWordOrZero) {
    QmVariant v(7);
    v.SetTextAs("", 9);
    v.SetRaw(0x1234);
    EXPECT_EQ(v.GetType(), 9);
    EXPECT_EQ(v.GetInt(), 0x1234);
    EXPECT_EQ(v.GetUnsigned(), 0x1234u);
    EXPECT_EQ(v.GetFloat(), 0.0f);
    EXPECT_EQ(v.GetFixed(), 0);
    EXPECT_EQ(v.TestBit(2), 0u);
    EXPECT_STREQ(v.GetString(), "");
    EXPECT_EQ(QmVariantTypeNameOf(&v), nullptr);
}

TEST_F(QmVariantTest, TestBitUsesTheConvertedOperand) {
    struct Case {
        QmVariant value;
        int32_t bit;
        uint32_t result;
    };
    const Case cases[] = {
        {QmVariant(5), 2, 4},        {QmVariant(5), 1, 0},
        {QmVariant(5), 34, 4},       {QmVariant(6.9f), 1, 2},
        {QmVariant("12"), 3, 8},     {Buffer(4), 2, 0},
        {Fixed(0x1000), 12, 0x1000}, {QmVariant(0x80000000u), 31, 0x80000000u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.TestBit(c.bit), c.result) << c.bit;
}

TEST_F(QmVariantTest, ParsingTextAsAType) {
    QmVariant v;
    v.SetTextAs("0x10", QM_VARIANT_UINT);
    EXPECT_EQ(v.GetRaw(), 16u);
    EXPECT_STREQ(v.GetString(), "0x10");  // the text stays as the cached form
    v.SetTextAs("0x10", QM_VARIANT_SINT);
    EXPECT_EQ(v.GetRaw(), 0u);
    v.SetTextAs("2.25", QM_VARIANT_FIXED);
    EXPECT_EQ(v.GetRaw(), 9216u);
    v.SetTextAs("-0.5", QM_VARIANT_FLOAT);
    EXPECT_EQ(v.GetFloat(), -0.5f);
    v.SetTextAs("abc", QM_VARIANT_BUF);
    ASSERT_NE(v.GetDataPtr(), nullptr);
    EXPECT_EQ(v.GetDataSize(), 4u);
    EXPECT_EQ(std::memcmp(v.GetDataPtr(), "abc", 4), 0);
    QmVariant constructed("017", QM_VARIANT_UINT);
    EXPECT_EQ(constructed.GetRaw(), 15u);  // octal
    QmVariant empty("", QM_VARIANT_SINT);
    EXPECT_EQ(empty.GetRaw(), 0u);
    QmVariant text(QmString("12"), QM_VARIANT_STRING);
    EXPECT_EQ(text.GetRaw(), 0u);
    EXPECT_EQ(text.GetStringLength(), 2);
}

TEST_F(QmVariantTest, TheCachedTextFollowsTheSetters) {
    QmVariant v;
    v.SetInt(5);
    EXPECT_STREQ(v.GetString(), "5");
    v.SetRaw(7);
    EXPECT_STREQ(v.GetString(), "5");
    EXPECT_EQ(v.GetInt(), 7);
    v.SetUnsigned(8);
    EXPECT_STREQ(v.GetString(), "8");
    v.SetMasked(0xC, 0x1);
    EXPECT_EQ(v.GetType(), QM_VARIANT_UINT);
    EXPECT_EQ(v.GetRaw(), 9u);
    EXPECT_STREQ(v.GetString(), "9");
    v.SetStringN("hello", 3);
    EXPECT_STREQ(v.GetString(), "hel");
    EXPECT_EQ(v.GetRaw(), 9u);
    v.SetStringN("hello", 0);
    EXPECT_EQ(v.GetStringLength(), 5);
    v.SetData("xy", 2);
    EXPECT_EQ(v.GetType(), QM_VARIANT_BUF);
    EXPECT_STREQ(v.GetString(), "hello");  // SetData leaves the text alone
}

TEST_F(QmVariantTest, BlocksAreOwnedAndCopiedByAssignmentOnly) {
    const char bytes[] = "block!";
    QmVariant a(bytes, 6);
    ASSERT_NE(a.GetDataPtr(), nullptr);
    QmVariant copied(a);
    EXPECT_EQ(copied.GetDataPtr(), nullptr);
    EXPECT_EQ(copied.GetDataSize(), 6u);
    QmVariant assigned;
    assigned = a;
    ASSERT_NE(assigned.GetDataPtr(), nullptr);
    EXPECT_NE(assigned.GetDataPtr(), a.GetDataPtr());
    EXPECT_EQ(std::memcmp(assigned.GetDataPtr(), bytes, 6), 0);
    assigned = QmVariant(3);
    EXPECT_EQ(assigned.GetDataPtr(), nullptr);

    QmVariant converted;
    converted.Assign(a);
    EXPECT_EQ(converted.GetType(), QM_VARIANT_BUF);
    EXPECT_EQ(std::memcmp(converted.GetDataPtr(), bytes, 6), 0);
    // A number set on a "BUF" variant keeps the block.
    a.SetInt(1000000);
    EXPECT_NE(a.GetDataPtr(), nullptr);
    EXPECT_EQ(a.GetDataSize(), 0u);
    QmVariant fromNumber;
    fromNumber = a;
    EXPECT_EQ(fromNumber.GetType(), QM_VARIANT_SINT);
    EXPECT_EQ(fromNumber.GetInt(), 1000000);
    ASSERT_NE(fromNumber.GetDataPtr(), nullptr);
    EXPECT_EQ(std::memcmp(fromNumber.GetDataPtr(), bytes, 6), 0);
    // A block replaced by a copy of itself.
    converted.SetData(converted.GetDataPtr(), 3);
    EXPECT_EQ(std::memcmp(converted.GetDataPtr(), "blo", 3), 0);
}

TEST_F(QmVariantTest, AssignConvertsByTheSourceType) {
    struct Case {
        QmVariant source;
        int32_t type;
        std::string text;
    };
    const Case cases[] = {
        {QmVariant(-4), QM_VARIANT_SINT, "-4"},
        {QmVariant(4u), QM_VARIANT_UINT, "4"},
        {QmVariant(0.25f), QM_VARIANT_FLOAT, "0.250000"},
        {QmVariant("txt"), QM_VARIANT_STRING, "txt"},
        {Fixed(4096), QM_VARIANT_SINT, "77"},  // no conversion: the target stays
    };
    for (const Case& c : cases) {
        QmVariant target(77);
        target.Assign(c.source);
        EXPECT_EQ(target.GetType(), c.type) << c.text;
        EXPECT_STREQ(target.GetString(), c.text.c_str());
    }
    QmVariant self("same");
    self.Assign(self);
    EXPECT_STREQ(self.GetString(), "same");
}

TEST_F(QmVariantTest, TextIsSharedNotCopied) {
    QmString text("shared text");
    QmVariant a(text);
    QmVariant b(a);
    QmVariant c;
    c.SetStringObject(text);
    EXPECT_EQ(a.GetStringObject().GetBuffer(), text.GetBuffer());
    EXPECT_EQ(b.GetStringObject().GetBuffer(), text.GetBuffer());
    EXPECT_EQ(c.GetStringObject().GetBuffer(), text.GetBuffer());
    EXPECT_EQ(text.GetBuffer()->refCount, 4);
}

TEST_F(QmVariantTest, TypeNames) {
    const char* names[] = {"SINT", "UINT", "FLOAT", "STRING", "BUF", "FIXED"};
    for (int32_t type = 0; type < 6; ++type) {
        EXPECT_STREQ(QmVariantTypeName(type), names[type]);
        EXPECT_EQ(QmVariantTypeFromName(names[type]), type);
    }
    EXPECT_EQ(QmVariantTypeName(6), nullptr);
    EXPECT_EQ(QmVariantTypeName(-1), nullptr);
    EXPECT_EQ(QmVariantTypeFromName("float"), -1);
    EXPECT_EQ(QmVariantTypeFromName("FLOATS"), -1);
    EXPECT_EQ(QmVariantTypeFromName(nullptr), -1);
    EXPECT_EQ(QmVariantTypeNameOf(nullptr), nullptr);
    QmVariant f(1.0f);
    EXPECT_STREQ(QmVariantTypeNameOf(&f), "FLOAT");
}

TEST_F(QmVariantTest, ArraysAndBlocksReturnEverything) {
    {
        QmVariant* array = new QmVariant[4];
        ASSERT_NE(array, nullptr);
        array[1].SetData("abcd", 4);
        array[2].SetString("x");
        array[3].SetInt(3);
        EXPECT_STREQ(array[3].GetString(), "3");
        delete[] array;
    }
    EXPECT_EQ(m_Heap.BytesInUse(), 0);
}

}  // namespace
