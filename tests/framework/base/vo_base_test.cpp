/*
 * Checks the object header that VoBase writes: a tag, flag bits and two words that start at zero.
 * A small subclass exposes the members so that their raw values can be read.
 */
#include <gtest/gtest.h>

#include <new>

#include "framework/base/vo_base.h"

namespace {

class Probe : public VoBase {
public:
    const uint32_t* TagAddress() const { return &m_Tag; }
    int32_t LastError() const { return m_LastError; }
    int32_t Reserved() const { return m_Reserved; }
};

}  // namespace

TEST(VoBase, ConstructionWritesBaseTagZeroFlagsAndWords) {
    Probe probe;
    // In memory the bytes 42 41 53 45 spell BASE; as a little-endian word they read 0x45534142,
    // and VoGetTagValue reverses that.
    EXPECT_EQ(probe.GetTag(), 0x45534142u);
    EXPECT_EQ(probe.GetFlags(), 0u);
    EXPECT_EQ(probe.LastError(), 0);
    EXPECT_EQ(probe.Reserved(), 0);
    EXPECT_EQ(VoGetTagValue(&probe), 0x42415345u);
}

TEST(VoBase, DestructionLeavesTheDeadTag) {
    // Separate storage stays valid after the destructor call, so the tag can still be looked at:
    // bytes 44 45 41 44, DEAD.
    alignas(Probe) unsigned char storage[sizeof(Probe)];
    Probe* probe = new (storage) Probe;
    const volatile uint32_t* tag = probe->TagAddress();
    probe->~Probe();
    EXPECT_EQ(*tag, 0x44414544u);
}

TEST(VoBase, FlagBits) {
    Probe probe;
    probe.AddFlags(VO_FLAG_READY | 0x5);
    EXPECT_TRUE(probe.IsReady());
    EXPECT_FALSE(probe.IsFailed());
    probe.AddFlags(VO_FLAG_FAILED | VO_FLAG_BUSY);
    EXPECT_TRUE(probe.IsFailed());
    EXPECT_TRUE(probe.IsBusy());
    probe.ClearFlags(VO_FLAG_BUSY);
    EXPECT_EQ(probe.GetFlags(), 0x60000005u);
}

TEST(VoBase, TagValueReadsCharactersLeftToRight) {
    Probe probe;
    probe.SetTag(VoMakeTag("TASK"));
    EXPECT_EQ(probe.GetTag(), 0x4B534154u);
    EXPECT_EQ(VoGetTagValue(&probe), 0x5441534Bu);
}
