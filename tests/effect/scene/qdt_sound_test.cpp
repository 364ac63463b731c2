// The sound node's request timing (nodes made straight from their records, which gives them
// their essences), seen through a recording play observer.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/model/qmx_sound_hooks.h"
#include "effect/scene/qdt_sound.h"
#include "quimbel_fixture.h"
#include "support/effect/log_capture.h"

namespace {

using scenetest::BoundSet;
using scenetest::WithCore;
using testsupport::FloatWord;
using testsupport::SceneNode;

// One request as the observer saw it, with the index of the update in which it came. The defaulted
// comparison lets a whole run be checked against an expected list at once.
struct SoundRequest {
    int32_t call;
    int32_t id;
    int32_t flag;
    bool operator==(const SoundRequest&) const = default;
};

// Registers its own address with the sound hook for as long as it lives, so it must not be copied
// or moved. The destructor clears the hook altogether, so two recorders should not be alive
// together.
struct SoundRecorder {
    std::vector<SoundRequest> requests;
    int32_t call = 0;
    SoundRecorder() { QmxSetSoundPlayObserver(&Record, this); }
    ~SoundRecorder() { QmxSetSoundPlayObserver(nullptr, nullptr); }
    // Static because the hook takes a plain function; the user pointer leads back to the recorder.
    static void Record(int32_t id, int32_t flag, void* user) {
        auto* self = static_cast<SoundRecorder*>(user);
        self->requests.push_back({self->call, id, flag});
    }
};

// The type data is three words: mode, value and the bit pattern of the interval. What value means
// depends on the mode: a request count in mode 0, a sound reference in mode 1.
SceneNode SoundRecord(int32_t mode, int32_t value, float interval, bool withEssence = true) {
    SceneNode node = WithCore(SceneNode{}, {});
    node.type = QMX_NODE_TYPE_SOUND;
    if (withEssence) node.essences = {{500, {{0, 9}}}};
    node.typeData = {static_cast<uint32_t>(mode), static_cast<uint32_t>(value), FloatWord(interval)};
    return node;
}

class SoundNodeTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        scenetest::SceneTest::SetUp();
        QmxRegisterEssenceTypes();
    }
};

struct SoundCase {
    const char* name;
    int32_t mode;
    int32_t value;
    float interval;
    float timeScale;
    std::vector<SoundRequest> expected;  // over 40 updates
};

// Mode 0 sends its requests with id -1, the first in update 0 and the rest one interval apart.
// Time scale 2 uses up the wait of 10 in 5 updates, giving 0, 5 and 10. Count 0 is a case of its
// own: one request, with flag 0.
TEST_F(SoundNodeTest, RequestsFollowModeCountAndInterval) {
    const SoundCase cases[] = {
        {"three at interval 10", 0, 3, 10.0f, 1.0f, {{0, -1, 1}, {10, -1, 1}, {20, -1, 1}}},
        {"time scale 2 halves the wait", 0, 3, 10.0f, 2.0f, {{0, -1, 1}, {5, -1, 1}, {10, -1, 1}}},
        {"interval 0 requests every update", 0, 2, 0.0f, 1.0f, {{0, -1, 1}, {1, -1, 1}}},
        {"count 0 requests once with flag 0", 0, 0, 10.0f, 1.0f, {{0, -1, 0}}},
        {"negative count requests nothing", 0, -2, 10.0f, 1.0f, {}},
        {"mode 1 uses the record's reference", 1, 42, 10.0f, 1.0f, {{0, 42, 1}}},
        {"other modes request nothing", 2, 5, 1.0f, 1.0f, {}},
    };
    for (const SoundCase& c : cases) {
        BoundSet set({SoundRecord(c.mode, c.value, c.interval)});
        // Declared after the set so that it is destroyed first, while the control and record it
        // was made from still exist.
        std::unique_ptr<QdtSound> node(new QdtSound(nullptr, set.control, set.Record(0), nullptr));
        ASSERT_FALSE(node->IsFailed()) << c.name;
        EXPECT_STREQ(node->GetName(), "Sound");
        EXPECT_EQ(node->GetType(), 500u);
        node->SetTimeScale(c.timeScale);
        SoundRecorder recorder;
        // The recorder's own counter drives the loop, so each request is stamped with the update
        // that caused it. Forty updates leave room to notice a request too many after the last
        // expected one.
        for (recorder.call = 0; recorder.call < 40; ++recorder.call) node->Update(nullptr);
        EXPECT_EQ(recorder.requests, c.expected) << c.name;
        EXPECT_EQ(node->GetRequestCount(), static_cast<int32_t>(c.expected.size()));
    }
}

// Mode 1 with interval 0 would make a sound request in its first update, so an empty list shows
// that the failed node held it back.
TEST_F(SoundNodeTest, WithoutEssenceOrRecordTheNodeFailsAndStaysQuiet) {
    SceneNode noRecord = SoundRecord(1, 5, 0.0f);
    // The node keeps its essence and loses only its type data, so each case lacks exactly one
    // thing.
    noRecord.typeData.clear();
    const std::pair<const char*, SceneNode> cases[] = {
        {"no sound essence", SoundRecord(1, 5, 0.0f, false)},
        {"no sound record", noRecord},
    };
    for (const auto& [name, record] : cases) {
        BoundSet set({record});
        std::unique_ptr<QdtSound> node(new QdtSound(nullptr, set.control, set.Record(0), nullptr));
        EXPECT_TRUE(node->IsFailed()) << name;
        SoundRecorder recorder;
        node->Update(nullptr);
        EXPECT_TRUE(recorder.requests.empty()) << name;
    }
}

// Damaged scene sets holding sound nodes: refused, failed or played, never read outside the data.
TEST_F(SoundNodeTest, DamagedSetsAreRefusedOrPlayedWithoutCrashing) {
    // The three nodes cover a repeated request, one by reference and one with count 0, so damage
    // can strike each kind of record.
    const std::vector<uint8_t> validBytes =
        scenetest::SceneSet({SoundRecord(0, 3, 2.0f), SoundRecord(1, 7, 0.0f), SoundRecord(0, 0, 0.0f)});
    testsupport::LogCapture capture;
    SoundRecorder recorder;
    const DamageCounts counts = PlayDamagedSets(validBytes, 6303, 300, 5);
    // Both counts must be above zero; otherwise the damage was all refused or all harmless, and
    // one of the two paths went untested.
    EXPECT_GT(counts.refused, 0);
    EXPECT_GT(counts.made, 0);
}

}  // namespace
