/*
 * Tests the table that finds compiled shader programs by key. Keys are first listed as pending,
 * beginning with 31 defaults. Filing a compile result moves its key into a sorted run at the
 * front, and lookups search that run only. A lookup that misses can call a compile hook and then
 * search once more. Each test builds its own table through the support class, which also resets
 * the shared sources and hooks, and the filed results carry null shaders, so no device is needed.
 */
#include <gtest/gtest.h>

#include "xw_shader_test_support.h"

namespace {

using xwtest::KeyOf;
using xwtest::ShaderTable;

// Only the user profile differs between these records, so each number gives a key of its own as
// long as it fits the field's bits.
XwShaderFeatures Record(int32_t userProfile) {
    XwShaderFeatures f;
    xwClearShaderFeatures(&f);
    f[XW_SF_USER_PROFILE] = userProfile;
    return f;
}

void FileEmpty(const XwShaderFeatures& f) {
    // Reports success without any shader objects, which is enough to test order and lookup.
    const XwShaderCompileResult ok{1, nullptr, nullptr, nullptr, nullptr};
    xwStoreCompiledShader(&ok, &f);
}

TEST(ShaderTable, DefaultsEndWithTheAllZeroKey) {
    ShaderTable table(64);
    EXPECT_EQ(xwGetShaderCount(), 31) << "24 switch-built, 6 vertex-mode and the all-zero fallback";
    const XwShaderKey* keys = xwGetShaderKeyList();
    XwShaderFeatures f;
    for (int32_t i = 0; i < 24; ++i) {
        EXPECT_NE(keys[i], XwShaderKey{}) << i;
        xwUnpackListedShader(&f, i);
        EXPECT_EQ(f[XW_SF_SPECULAR], 1) << i;
    }
    // The vertex-mode defaults take entries 24 to 29, and this is the first of them.
    xwUnpackListedShader(&f, 24);
    EXPECT_EQ(f[XW_SF_VTX_COLOR], 0);
    EXPECT_EQ(f[XW_SF_VTX_TFM_MODE], 0);
    EXPECT_EQ(f[XW_SF_TEXCOORD0], 0) << "a cleared record, which is not the zero key";
    // The zero key stands for coordinate sources at their base, below the 0 of a cleared record,
    // so clearing a record and packing it does not give this key.
    EXPECT_EQ(keys[30], XwShaderKey{});
    EXPECT_EQ(*xwGetFallbackShaderKey(), XwShaderKey{});
    // Dropping the pending list queues the same defaults again.
    xwRequestShaderFeatures(&(f = Record(9)));
    xwRequestDefaultShaders();
    EXPECT_EQ(xwGetShaderCount(), 31);
}

TEST(ShaderTable, RequestsFindListedKeysAndStopWhenFull) {
    // The 31 defaults leave two free entries, at indices 31 and 32. The third new key gets -1 and
    // the count stays at 33.
    ShaderTable table(33);
    const XwShaderFeatures a = Record(1), b = Record(2), c = Record(3);
    EXPECT_EQ(xwRequestShaderFeatures(&a), 31);
    EXPECT_EQ(xwRequestShaderFeatures(&a), 31) << "a listed key keeps its entry";
    EXPECT_EQ(xwRequestShaderFeatures(&b), 32);
    EXPECT_EQ(xwRequestShaderFeatures(&c), -1);
    EXPECT_EQ(xwGetShaderCount(), 33);
    XwShaderFeatures pending;
    // The return value is the number of entries still pending, and the record receives the first
    // of them.
    EXPECT_EQ(xwPreparePendingShader(&pending), 33);
    EXPECT_EQ(pending[XW_SF_LIGHTING], 0) << "the first pending entry is the first default";
    EXPECT_EQ(pending[XW_SF_SPECULAR], 1);
}

TEST(ShaderTable, FilingSortsAndAFirstSortingKeyMovesToTheFront) {
    ShaderTable table(64);
    // The zero key is the last default; file the thirty before it in request order.
    XwShaderFeatures f;
    for (int32_t i = 0; i < 30; ++i) {
        // Filing the entry just prepared takes it off the pending list, so the next round gets the
        // following one.
        ASSERT_GT(xwPreparePendingShader(&f), 0);
        FileEmpty(f);
    }
    const XwShaderKey* keys = xwGetShaderKeyList();
    for (int32_t i = 1; i < 30; ++i) EXPECT_LT(xwCompareShaderKeys(&keys[i - 1], &keys[i]), 0) << i;
    // Copied by value, because filing the zero key shifts the entries of the list itself.
    const XwShaderKey formerFirst = keys[0];
    const XwShaderKey formerLast = keys[29];
    ASSERT_EQ(xwPreparePendingShader(&f), 1);
    EXPECT_EQ(KeyOf(f), XwShaderKey{});
    FileEmpty(f);
    keys = xwGetShaderKeyList();
    EXPECT_EQ(keys[0], XwShaderKey{}) << "filed last, sorted to index 0";
    EXPECT_EQ(keys[1], formerFirst) << "the others shift up by one";
    EXPECT_EQ(keys[30], formerLast);
    for (int32_t i = 0; i < 31; ++i) ASSERT_EQ(xwFindShader(&keys[i])->m_Key, keys[i]) << "records moved with keys";
    EXPECT_EQ(xwPreparePendingShader(&f), 0);
}

// Keys found just before a filing moves their entries are found at their new places.
TEST(ShaderTable, KeysFoundBeforeAFilingAreFoundWhereTheyMoved) {
    ShaderTable table(64);
    // These keys were never requested. Filing lists and sorts them in one step, while the defaults
    // stay pending behind them.
    for (int32_t p = 20; p < 26; ++p) FileEmpty(Record(p));
    const XwShaderKey found[] = {KeyOf(Record(21)), KeyOf(Record(24)), KeyOf(Record(25))};
    for (const XwShaderKey& k : found) ASSERT_EQ(xwFindShader(&k)->m_Key, k);
    // Lower profiles sort first: each filing moves every entry found above.
    for (int32_t p = 19; p > 14; --p) {
        FileEmpty(Record(p));
        for (const XwShaderKey& k : found) ASSERT_EQ(xwFindShader(&k)->m_Key, k) << "after filing " << p;
        const XwShaderKey filed = KeyOf(Record(p));
        EXPECT_EQ(xwFindShader(&filed)->m_Key, filed);
    }
    const XwShaderKey missing = KeyOf(Record(30));
    EXPECT_EQ(xwFindShader(&missing), nullptr);
}

TEST(ShaderTable, LookupBisectsCompiledEntriesOnly) {
    // Room is needed for the 31 pending defaults and the seven profiles 5 to 11, which makes 38
    // entries.
    ShaderTable table(40);
    const XwShaderKey zero{};
    EXPECT_EQ(xwFindShader(&zero), nullptr) << "nothing compiled";
    FileEmpty(Record(5));
    const XwShaderKey five = KeyOf(Record(5));
    ASSERT_NE(xwFindShader(&five), nullptr) << "one compiled entry is compared directly";
    EXPECT_EQ(xwFindShader(&zero), nullptr) << "a pending key is not found";
    for (int32_t p = 6; p < 12; ++p) FileEmpty(Record(p));
    for (int32_t p = 5; p < 12; ++p) {
        const XwShaderKey k = KeyOf(Record(p));
        ASSERT_NE(xwFindShader(&k), nullptr) << p;
        EXPECT_EQ(xwFindShader(&k)->m_Key, k);
    }
    const XwShaderKey missing = KeyOf(Record(13));
    EXPECT_EQ(xwFindShader(&missing), nullptr);
}

// Kept global because the hook is a plain function pointer and has no argument that could carry
// test state.
int g_HookCalls = 0;
int32_t CountingHook(const uint32_t key[4], const char*, uint32_t, const char*, uint32_t) {
    ++g_HookCalls;
    const XwShaderKey k = XwShaderKey::FromWords(key);
    XwShaderFeatures f;
    xwUnpackShaderKey(&f, &k);
    // Files the key when the table has room, as a compile would.
    if (xwRequestShaderKey(&k) >= 0) FileEmpty(f);
    return 0;
}

TEST(ShaderTable, OnDemandCompilesMissesThroughTheHook) {
    struct Case {
        // With capacity 31 the defaults fill the table. The hook then cannot list the key, and the
        // repeated search misses as well.
        int32_t capacity;
        bool found;
    } cases[] = {{40, true}, {31, false}};
    for (const Case& c : cases) {
        ShaderTable table(c.capacity);
        static const char kText[] = "x";
        // Building the table clears sources and hook, so both are set after it. The leading 1
        // turns on-demand compiling on, and the text is only a filler, as CountingHook takes the
        // place of the compile.
        xwSetStdShaderSources(1, kText, 1, kText, 1);
        xwSetShaderCompileHook(CountingHook);
        EXPECT_EQ(xwGetShaderCompileHook(), &CountingHook);
        g_HookCalls = 0;
        const XwShaderKey k = KeyOf(Record(20));
        XwShaderProgram* p = xwFindShader(&k);
        EXPECT_EQ(p != nullptr, c.found) << "capacity " << c.capacity;
        EXPECT_EQ(g_HookCalls, 1) << "the hook runs once, the search repeats once";
        xwSetStdShaderSources(0, kText, 1, kText, 1);
        // A different key is needed, because the first one may be filed by now and would be found
        // without a miss.
        const XwShaderKey other = KeyOf(Record(21));
        EXPECT_EQ(xwFindShader(&other), nullptr);
        EXPECT_EQ(g_HookCalls, 1) << "with on-demand compiling off no hook runs";
    }
}

TEST(ShaderTable, BuiltInHookOnAFullTableCompilesNothingNew) {
    ShaderTable table(31);
    static const char kText[] = "void main() {}";
    // The sizes leave out the null character that ends the string.
    xwSetStdShaderSources(1, kText, sizeof kText - 1, kText, sizeof kText - 1);
    EXPECT_EQ(xwGetShaderCompileHook(), nullptr);
    // Without a device the built-in hook's compile stops at the first vertex shader creation.
    const XwShaderKey k = KeyOf(Record(20));
    EXPECT_EQ(xwFindShader(&k), nullptr);
    EXPECT_EQ(xwGetShaderCount(), 31) << "the full table did not list the key";
}

TEST(ShaderTable, FilingUnlistedKeyIntoAFullTableDropsIt) {
    ShaderTable table(31);
    FileEmpty(Record(40));
    // No default has been filed either, so a count of 0 shows that the record was not stored in
    // place of a pending one.
    EXPECT_EQ(xwGetCompiledShaderCount(), 0);
    const XwShaderKey k = KeyOf(Record(40));
    EXPECT_EQ(xwFindShader(&k), nullptr);
}

TEST(ShaderTable, FailedResultIsFiledWithoutShaders) {
    ShaderTable table(40);
    // A failed compile still gets an entry, so the key is found from then on. Finding a program
    // therefore does not mean that it can be used, and m_Compiled tells the two cases apart.
    const XwShaderCompileResult failed{0, nullptr, nullptr, nullptr, nullptr};
    const XwShaderFeatures f = Record(7);
    xwStoreCompiledShader(&failed, &f);
    const XwShaderKey k = KeyOf(f);
    ASSERT_NE(xwFindShader(&k), nullptr);
    EXPECT_EQ(xwFindShader(&k)->m_Compiled, 0);
}

}  // namespace
