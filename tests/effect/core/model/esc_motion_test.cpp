/*
 * Checks the objects that play motions, cameras and sounds from an effect's data, and the
 * functions that create and release their data. A scene is built from essence records and a list
 * of named data blocks; each object takes the control and one record and looks up its data through
 * them. The registry with the dispatcher and the essence types must exist before a scene is built
 * and must outlive it. The last test needs no scene and calls the create and release functions
 * directly on raw bytes.
 */
#include "effect/core/model/esc_motion.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/model/qm_motion.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "support/effect/effect_heap.h"
#include "support/effect/essence_scene.h"
#include "support/effect/log_capture.h"
#include "datakit/camera_motion_writer.h"
#include "datakit/xw_container_writer.h"

namespace {

using testsupport::EssenceScene;
using testsupport::XwContainerWriter;

// The heap member is ready before the constructor body runs and goes away after the destructor
// body, so the dispatcher lives entirely inside its lifetime. The types are registered only once
// the dispatcher exists. Declare this first in a test, so that scenes and objects are destroyed
// before it.
struct EscMotionRegistry {
    testsupport::EffectHeap heap{8u << 20};
    EscMotionRegistry() {
        QmxCreateEscDispatcher();
        QmxRegisterEssenceTypes();
    }
    ~EscMotionRegistry() { QmxDestroyEscDispatcher(); }
};

// One motion chunk of the tag with the flag word and frame count.
std::vector<uint8_t> EscOneMotion(const char* tag, uint32_t flags, float count) {
    XwContainerWriter w;
    w.BeginChunk(tag);
    // The flag word changes how the end frame follows from the count. With 0x40000 it equals the
    // count, so 10 ends at 10; with 0 or 0x10000 it is one less, so 30 ends at 29.
    w.U32(flags);
    w.F32(0.0f);
    w.F32(count);
    w.I32(0);
    w.Null();
    w.EndChunk();
    return w.Build();
}

// Only the four magic bytes are set and the other 60 are zero, which is enough to test what a
// creator accepts but describes no motion.
std::vector<uint8_t> EscMagic(const char* magic) {
    std::vector<uint8_t> bytes(64, 0);
    std::copy(magic, magic + 4, bytes.begin());
    return bytes;
}

TEST(EscMotion, SelectTakesOnlyIndicesBelowTheCountAndKeepsThePreviousItem) {
    EscMotionRegistry r;
    // The first number of each pair is an index into the data list, so item 0 plays a and item 1
    // plays b.
    EssenceScene s({{400, {{0, 1}, {1, 2}}}}, nullptr,
                   {{"a", "a.zxm", EscOneMotion("XZMO", 0x40000, 10.0f)}, {"b", "b.zxm", EscOneMotion("XZMC", 0, 30.0f)}});
    ASSERT_FALSE(s.Control()->IsFailed());
    EscMotion motion(s.Control(), s.Record(0));
    EXPECT_EQ(motion.GetTag(), ESC_TAG_MOTION);
    EXPECT_EQ(motion.GetCurrent(), 0u);
    EXPECT_EQ(motion.GetSelectArgument(), -1);
    void* first = motion.GetMotionAt(0);
    void* second = motion.GetMotionAt(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(motion.GetMotion(), first);
    // An index of -1 stands for the current motion here, while an index at or past the count gives
    // null. Select treats -1 differently and refuses it.
    EXPECT_EQ(motion.GetMotionAt(-1), first);
    EXPECT_EQ(motion.GetMotionAt(2), nullptr);
    EXPECT_EQ(motion.GetEndFrame(), 10.0f);
    EXPECT_EQ(motion.GetMotionCount(), 2u);

    // Out of range, negative included: nothing selected, the argument kept.
    for (int32_t index : {3, -1, 2}) {
        motion.Select(index, 7);
        EXPECT_EQ(motion.GetCurrent(), 0u) << index;
        EXPECT_EQ(motion.GetPreviousItem(), 0) << index;
        EXPECT_EQ(motion.GetSelectArgument(), 7);
    }
    // A valid index makes the old current item the previous one, and both stay readable: b ends at
    // 29 because its flags are 0, while a still ends at 10.
    motion.Select(1, 0);
    EXPECT_EQ(motion.GetCurrent(), 1u);
    EXPECT_EQ(motion.GetPreviousItem(), 0);
    EXPECT_EQ(motion.GetPreviousMotion(), first);
    EXPECT_EQ(motion.GetEndFrame(), 29.0f);
    EXPECT_EQ(motion.GetPreviousEndFrame(), 10.0f);
    EXPECT_EQ(motion.SelectItem(0, 99), 2u);
    // Item 1 was current before the call, so it becomes the previous item. The select argument
    // goes to -1 instead of keeping the 0 from the last Select.
    EXPECT_EQ(motion.GetPreviousItem(), 1);
    EXPECT_EQ(motion.GetSelectArgument(), -1);
    motion.SetFrame(4.5f);
    EXPECT_EQ(motion.GetFrame(), 4.5f);
}

// Types 400, 401 and 402 are node, morph and material motions, each given a chunk with its own
// tag. A record without items, or with data its creator refuses, leaves a null motion, and the end
// frame queries then answer 0 instead of reading through it.
TEST(EscMotion, EachMotionClassReadsItsOwnChunkAndEndsAtZeroWithoutAnObject) {
    EscMotionRegistry r;
    testsupport::LogCapture log;
    EssenceScene s({{401, {{0, 1}}}, {402, {{1, 2}}}, {400, {{2, 3}}}, {400, {}}}, nullptr,
                   {{"m", "m.zxm", EscOneMotion("XZMM", 0x40000, 6.0f)},
                    {"t", "t.zxm", EscOneMotion("XZMA", 0x10000, 6.0f)},
                    {"x", "x.zxm", EscMagic("XMDM")}});
    EscMorphMotion morph(s.Control(), s.Record(0));
    EscMaterialMotion material(s.Control(), s.Record(1));
    EscMotion refused(s.Control(), s.Record(2));
    EscMotion empty(s.Control(), s.Record(3));
    EXPECT_EQ(morph.GetType(), 401u);
    EXPECT_EQ(material.GetTag(), VoMakeTag("EMMT"));
    EXPECT_EQ(morph.GetEndFrame(), 6.0f);
    // The same count of 6 gives 5 here and 6 for the morph motion, because only the morph's flag
    // word is 0x40000.
    EXPECT_EQ(material.GetEndFrame(), 5.0f);
    EXPECT_EQ(refused.GetMotion(), nullptr) << "a node motion needs an \"XZIF\" container";
    EXPECT_EQ(refused.GetEndFrame(), 0.0f);
    EXPECT_EQ(empty.GetMotion(), nullptr);
    EXPECT_EQ(empty.GetEndFrame(), 0.0f);
    EXPECT_EQ(empty.GetPreviousEndFrame(), 0.0f);
}

// A camera accepts the magic that a node motion refuses. That object exists but has an end frame
// of 0, so a non-null camera motion does not mean there are frames to play. The sliding camera of
// 20 frames ends at 19.
TEST(EscCamera, CameraMotionsAcceptBothMagicsAndGiveTheirEndFrame) {
    EscMotionRegistry r;
    EssenceScene s({{600, {{0, 1}}}, {600, {{1, 2}}}}, nullptr,
                   {{"c", "c.zxm", testsupport::MakeSlidingCameraMotion(20.0f, 0.0f, 1.0f)},
                    {"x", "x.zxm", EscMagic("XMDM")}});
    EscCamera camera(s.Control(), s.Record(0));
    EscCamera other(s.Control(), s.Record(1));
    EXPECT_EQ(camera.GetTag(), ESC_TAG_CAMERA);
    ASSERT_NE(camera.GetCameraMotion(), nullptr);
    EXPECT_EQ(camera.GetEndFrame(), 19.0f);
    ASSERT_NE(other.GetCameraMotion(), nullptr) << "\"XMDM\" makes an object for cameras";
    EXPECT_EQ(other.GetEndFrame(), 0.0f);
    camera.SetFrame(3.0f);
    EXPECT_EQ(camera.GetFrame(), 3.0f);
}

// A sound id of -1 is no sign of failure, since a sound with valid data reports it too. Only
// IsFailed tells the cases apart: it is set when the record has no items or when there is no
// control.
TEST(EscSound, IdsAreAlwaysInvalidAndAnEssenceWithoutAnObjectFails) {
    EscMotionRegistry r;
    EssenceScene s({{500, {{0, 1}}}, {500, {}}}, nullptr, {{"s", "s.wav", {1, 2, 3, 4}}});
    EscSound sound(s.Control(), s.Record(0));
    EscSound none(s.Control(), s.Record(1));
    EXPECT_EQ(sound.GetTag(), ESC_TAG_SOUND);
    EXPECT_EQ(sound.GetSoundId(), -1);
    EXPECT_FALSE(sound.IsFailed());
    EXPECT_EQ(none.GetSoundId(), -1);
    EXPECT_TRUE(none.IsFailed());
    EscSound noControl(nullptr, s.Record(0));
    EXPECT_TRUE(noControl.IsFailed());
}

TEST(EscMotionCreators, WrongMagicIsRefusedAndReleasesCheckTheData) {
    testsupport::EffectHeap heap;
    testsupport::XwImage motion(EscOneMotion("XZMO", 0, 5.0f));
    std::vector<uint8_t> xmdm = EscMagic("XMDM");
    std::vector<uint8_t> other = EscMagic("ABCD");
    // The four creators share one signature, so one loop can run them all; the flag marks the one
    // that also takes the \"XMDM\" magic.
    struct Creator {
        void* (*create)(void*, uint32_t, const char*);
        int32_t (*release)(void*, void*, uint32_t, const char*);
        bool takesXmdm;
    };
    const Creator creators[] = {{EscMotionCreateData, EscMotionReleaseData, false},
                                {EscMorphMotionCreateData, EscMorphMotionReleaseData, false},
                                {EscMaterialMotionCreateData, EscMaterialMotionReleaseData, false},
                                {EscCameraCreateData, EscCameraReleaseData, true}};
    for (const Creator& c : creators) {
        // Null data, an unknown magic and a size of 0 must each give null, so a caller has to
        // check the result before using it.
        EXPECT_EQ(c.create(nullptr, 0, "n"), nullptr);
        EXPECT_EQ(c.create(other.data(), 64, "n"), nullptr);
        EXPECT_EQ(c.create(motion.data(), 0, "n"), nullptr);
        void* fromXmdm = c.create(xmdm.data(), 64, "n");
        EXPECT_EQ(fromXmdm != nullptr, c.takesXmdm);
        if (fromXmdm != nullptr) {
            EXPECT_EQ(c.release(fromXmdm, xmdm.data(), 64, "n"), 1);
        }
        // All four creators take this container although its chunk is a node motion: they go by
        // the container and leave the chunk tag unchecked.
        void* object = c.create(motion.data(), motion.size(), "n");
        ASSERT_NE(object, nullptr);
        // A release with data of the wrong magic answers 0 and leaves the object alive, so the
        // next call with the right data still has something to release. Without that second call
        // the object would leak.
        EXPECT_EQ(c.release(object, other.data(), 64, "n"), 0) << "kept for the right data";
        EXPECT_EQ(c.release(object, motion.data(), motion.size(), "n"), 1);
    }
    // The \"XMDM\" magic counts as a motion container but not as a model container.
    EXPECT_EQ(QmxIsModelContainer(xmdm.data(), 64), false);
    EXPECT_EQ(QmxIsMotionContainer(xmdm.data(), 64), true);

    // The sound creator never looks for a magic: null data of size 0 still yields a record, which
    // holds the id -1. Its release answers 1 even for a null record.
    void* record = EscSoundCreateData(nullptr, 0, "s");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(record), -1);
    EXPECT_EQ(EscSoundReleaseData(record, nullptr, 0, "s"), 1);
    EXPECT_EQ(EscSoundReleaseData(nullptr, nullptr, 0, "s"), 1);
}

}  // namespace
