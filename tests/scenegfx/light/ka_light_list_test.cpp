/*
 * Reads light list containers built in memory and checks the payload they return or the error they
 * store. Each test wraps the same small target set in a container whose info tag is right or
 * wrong, then compares the pairs recorded by the error hook.
 */
#include "scenegfx/light/ka_light_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "framework/memory/ptr32.h"
#include "scenegfx/store_error_hooks.h"
#include "support/framework/print_capture.h"
#include "datakit/xw_container_writer.h"

namespace {

// The hook is a plain function and cannot capture anything, so it records into this list, which
// SetUp empties for each test.
std::vector<std::pair<int32_t, int32_t>> g_stored;
void Record(int32_t module, int32_t code) {
    g_stored.emplace_back(module, code);
}

class LightList : public ::testing::Test {
protected:
    void SetUp() override {
        KaStoreErrorBuildTable();
        KaStoreErrorSetHook(&Record);
        g_stored.clear();
    }
    // Without this, later tests in the same process would go on recording here.
    void TearDown() override { KaStoreErrorSetHook(nullptr); }
};

std::vector<uint8_t> TargetSet(const std::string& info) {
    testsupport::XwContainerWriter w(info);
    w.BeginChunk("XZMT");
    w.I32(1);
    w.Ptr("targets");
    w.Label("targets");
    w.U32(0x5151);
    w.EndChunk();
    return w.Build();
}

// Steps over the four-byte count to the 32-bit pointer slot and follows it, which works only after
// the reader has resolved the container's pointers.
uint32_t FirstTargetWord(void* payload) {
    const auto* slot =
        static_cast<const Ptr32<uint32_t>*>(static_cast<void*>(static_cast<uint8_t*>(payload) + 4));
    return *slot->get();
}

TEST_F(LightList, ReadsLightListContainersOnly) {
    testsupport::XwImage list(TargetSet("XLIF"));
    void* first = KaReadLightList(list.data());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FirstTargetWord(first), 0x5151u);
    EXPECT_TRUE(g_stored.empty());

    testsupport::XwImage model(TargetSet("XZIF"));
    EXPECT_EQ(KaReadLightList(model.data()), nullptr);
    EXPECT_EQ(g_stored, (std::vector<std::pair<int32_t, int32_t>>{{3, 55}}));
}

TEST_F(LightList, CheckedReadRefusesDamagedContainers) {
    testsupport::XwImage good(TargetSet("XLIF"));
    void* first = KaReadLightListChecked(good.data(), good.size());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FirstTargetWord(first), 0x5151u);

    std::vector<uint8_t> truncated = TargetSet("XLIF");
    testsupport::XwImage cut(truncated);
    testsupport::PrintCapture capture;
    EXPECT_EQ(KaReadLightListChecked(cut.data(), cut.size() - 8), nullptr);
    // The bytes must be unchanged after a refusal, so the size check has to come before any
    // patching of the image in place.
    EXPECT_EQ(std::memcmp(cut.data(), truncated.data(), truncated.size()), 0);
    testsupport::XwImage model(TargetSet("XZIF"));
    EXPECT_EQ(KaReadLightListChecked(model.data(), model.size()), nullptr);
    // Two refusals, the cut container and the wrong tag, store the same pair once each.
    EXPECT_EQ(g_stored, (std::vector<std::pair<int32_t, int32_t>>{{3, 55}, {3, 55}}));
}

}  // namespace
