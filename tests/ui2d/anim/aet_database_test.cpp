/*
 * Checks the animation database, which maps set and scene ids to positions in its file, and the
 * loading of the sets it lists. Parsing builds one index sorted by set id and one by file
 * position, and in each the scenes carry the other kind of key as their value. Resolving a scene
 * id gives an internal id made of both positions. Loads are counted by set and advance by repeated
 * updates. Broken input must leave the database empty with a message, and unknown ids answer fixed
 * defaults.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "anim_fixture.h"
#include "support/framework/print_capture.h"
#include "datakit/farc_writer.h"
#include "support/ui2d/seeded_mutator.h"
#include "ui2d/anim/aet_database.h"

using namespace testsupport;

namespace {

// Five sets in file order; set 3 is the fifth and lists scene 7 second.
std::vector<AetDbSet> FiveSets() {
    // The ids are out of order so that sorting has work to do, SET_B has no scenes, and 0x1234
    // needs more than the twelve bits a scene id has for its set.
    return {
        {40, "SET_D", "aet_d.farc", 11, {{2, "D_TWO"}}},
        {9, "SET_B", "aet_b.farc", 12, {}},
        {0x1234, "SET_WIDE", "aet_wide.farc", 13, {{5, "WIDE_FIVE"}}},
        {1, "SET_A", "aet_a.farc", 14, {{4, "A_FOUR"}, {1, "A_ONE"}}},
        {3, "SET_C", "aet_c.farc", 15, {{9, "C_NINE"}, {7, "C_SEVEN"}, {8, "C_EIGHT"}}},
    };
}

// Forty sets whose scene lists are all the first set's list of 200 scenes: 8000 entries read from
// a file that could hold about a tenth of them.
std::string SharedSceneListDatabase() {
    std::vector<AetDbSet> sets(40);
    for (uint32_t i = 0; i < sets.size(); ++i) sets[i] = {i, "S", "a.farc", 0, {}};
    for (uint32_t i = 0; i < 200; ++i) sets[0].scenes.push_back({i, "N"});
    std::string bytes = BuildAetDatabase(sets);
    // The set table's offset stands at byte 4 of the file. A set record takes 20 bytes and holds
    // the offset of its scene list at byte 16.
    uint32_t table = 0, list = 0;
    std::memcpy(&table, bytes.data() + 4, 4);
    std::memcpy(&list, bytes.data() + table + 16, 4);
    // Points the other 39 records at the first list; record 2, for example, is changed at table +
    // 56. The file does not grow, while the entries to be read rise to 40 * 200 = 8000.
    for (uint32_t i = 1; i < sets.size(); ++i) std::memcpy(bytes.data() + table + 20 * i + 16, &list, 4);
    return bytes;
}

class AetDatabaseTest : public animtest::AnimTest {};

TEST_F(AetDatabaseTest, BothIndexesAreSortedAndAnswerTheirKeys) {
    WriteDatabase(FiveSets());
    a2d::InitDatabase();
    const a2d::AetDatabase& db = a2d::GetDatabase();
    ASSERT_TRUE(db.IsLoaded());
    ASSERT_EQ(a2d::GetSetCount(), 5u);
    std::vector<uint32_t> ids, ordinals;
    for (const auto& record : db.ById()) ids.push_back(record.key);
    for (const auto& record : db.ByOrdinal()) ordinals.push_back(record.key);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 9, 40, 0x1234}));
    EXPECT_EQ(ordinals, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    // byId: scenes keyed by id with their ordinal; byOrdinal: keyed by ordinal with their id.
    const a2d::AetSetInfo* c = db.FindSet(3);
    ASSERT_NE(c, nullptr);
    // In the index by id a set's key is its position in the file, here 4 for the fifth set.
    EXPECT_EQ(c->key, 4u);
    ASSERT_EQ(c->scenes.size(), 3u);
    // The file lists the scenes as 9, 7, 8. Sorted by id, 7 comes first and keeps its file
    // position 1 as the value.
    EXPECT_EQ(c->scenes[0].key, 7u);
    EXPECT_EQ(c->scenes[0].value, 1u);
    const a2d::AetSetInfo* byOrdinal = db.FindSetByOrdinal(4);
    ASSERT_NE(byOrdinal, nullptr);
    EXPECT_EQ(byOrdinal->key, 3u);
    EXPECT_EQ(byOrdinal->scenes[1].value, 7u);
    EXPECT_STREQ(a2d::GetSetName(3), "SET_C");
    EXPECT_STREQ(a2d::GetSetFileName(9), "aet_b.farc");
    EXPECT_EQ(a2d::GetSetValue(1), 14);
    EXPECT_EQ(a2d::GetSetOrdinal(40), 0);
    EXPECT_EQ(a2d::GetSceneCount(3), 3u);
    EXPECT_STREQ(a2d::GetSceneName((3 << 16) | 8), "C_EIGHT");
    // By position the whole set id is returned, not the twelve bits that fit in a scene id.
    EXPECT_EQ(a2d::GetSetIdByOrdinal(2), 0x1234);
    EXPECT_STREQ(a2d::GetSetNameByOrdinal(3), "SET_A");
    EXPECT_STREQ(a2d::GetSetFileNameByOrdinal(0), "aet_d.farc");
    EXPECT_EQ(a2d::GetSetValueByOrdinal(1), 12);
    EXPECT_EQ(a2d::GetSceneCountByOrdinal(3), 2u);
    // An internal id holds the set's position and then the scene's: position 3 is SET_A, and its
    // scene at position 1 is A_ONE.
    EXPECT_STREQ(a2d::GetSceneNameByInternalId((3 << 16) | 1), "A_ONE");
    ASSERT_NE(db.FindScene(1, 4), nullptr);
    // A pointer is returned so that position 0, a valid answer, can be told from an absent scene,
    // which gives null.
    EXPECT_EQ(*db.FindScene(1, 4), 0u);
}

TEST_F(AetDatabaseTest, SceneIdsResolveWithBits16To27AsTheSet) {
    WriteDatabase(FiveSets());
    a2d::InitDatabase();
    struct Case {
        int32_t sceneId;
        int32_t internal;
    };
    // Scene (3 << 16) | 7 is set 3, fifth in the file, and its second listed scene, hence (4 <<
    // 16) | 1. The refused ones lack either the scene, as 6 in set 3, or the set, as 2.
    const Case cases[] = {
        {(3 << 16) | 7, (4 << 16) | 1},
        {static_cast<int32_t>(0xF0030007u), (4 << 16) | 1},  // bits above 27 are not the set's
        {(0x234 << 16) | 5, -1},                             // 0x1234 cut to 12 bits is no set
        {(3 << 16) | 6, -1},
        {(2 << 16) | 7, -1},
        {(1 << 16) | 1, (3 << 16) | 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a2d::ResolveSceneId(c.sceneId), c.internal) << std::hex << c.sceneId;
        if (c.internal != -1) {
            // The way back restores the id without its top four bits, so 0xF0030007 returns as
            // 0x30007.
            EXPECT_EQ(a2d::ToSceneId(c.internal), (c.sceneId & 0x0FFF0000) | (c.sceneId & 0xFFFF));
        }
    }
    // Both are out of range: the file has five sets, so position 9 is none, and the set at
    // position 4 has three scenes, so 3 is one past its last.
    EXPECT_EQ(a2d::ToSceneId((9 << 16) | 0), -1);
    EXPECT_EQ(a2d::ToSceneId((4 << 16) | 3), -1);
}

TEST_F(AetDatabaseTest, AbsentIdsAnswerNullMinusOneZeroOrFalse) {
    WriteDatabase(FiveSets());
    a2d::InitDatabase();
    EXPECT_EQ(a2d::GetSetOrdinal(77), -1);
    EXPECT_EQ(a2d::GetSetName(77), nullptr);
    EXPECT_EQ(a2d::GetSetFileName(77), nullptr);
    EXPECT_EQ(a2d::GetSetValue(77), -1);
    EXPECT_EQ(a2d::GetSceneCount(77), 0u);
    EXPECT_EQ(a2d::GetSceneName((3 << 16) | 99), nullptr);
    EXPECT_EQ(a2d::GetSetIdByOrdinal(5), -1);
    EXPECT_EQ(a2d::GetSceneNameByInternalId((4 << 16) | 3), nullptr);
    EXPECT_EQ(a2d::GetDatabase().FindScene(3, 99), nullptr);
    EXPECT_FALSE(a2d::IsSetLoaded(77));
    EXPECT_FALSE(a2d::UpdateSetLoad(77));
    // Loading or releasing an unknown set has to return without effect; no load is started that
    // would need updates.
    a2d::LoadSet(77);
    a2d::ReleaseSet(77);
    EXPECT_EQ(a2d::GetScene((3 << 16) | 7), nullptr);  // known but not loaded
    EXPECT_EQ(a2d::GetSceneFirstFrame((3 << 16) | 7, 1), 0.0f);
    EXPECT_EQ(a2d::GetSceneLastFrame((77 << 16), 1), 0.0f);
    EXPECT_EQ(a2d::GetLayerName((3 << 16) | 7, 1), nullptr);
    EXPECT_EQ(a2d::GetMarkerFrame((3 << 16) | 7, 1, 1), 0.0f);
    std::vector<uint32_t> ids;
    // Collecting for a scene that is not loaded adds nothing to the list, so it is still empty
    // after both calls.
    a2d::CollectLayerIds((3 << 16) | 7, &ids);
    a2d::CollectMarkerIds((3 << 16) | 7, 1, &ids);
    EXPECT_TRUE(ids.empty());
}

TEST_F(AetDatabaseTest, WithoutTheFileTheDatabaseStaysEmpty) {
    PrintCapture capture;
    a2d::InitDatabase();
    EXPECT_FALSE(a2d::GetDatabase().IsLoaded());
    EXPECT_EQ(a2d::GetSetCount(), 0u);
    EXPECT_EQ(a2d::ResolveSceneId(0x10001), -1);
    // A missing file is reported by name, and the database then answers like an empty one.
    EXPECT_NE(capture.Text().find("aetdb.bin"), std::string::npos);
}

TEST_F(AetDatabaseTest, SetLoadsCountReferencesAndUnloadOnTheLastRelease) {
    AetSceneSpec scene = animtest::OneVideoScene();
    WriteDatabase({{1, "SET_ONE", "aet_one.farc", 0, {{1, "S1"}}}});
    WriteSet("aet_one.farc", BuildAetBin({scene}).bytes);
    a2d::InitDatabase();
    LoadSet(1);
    ASSERT_TRUE(a2d::IsSetLoaded(1));
    // The set is already there, so this load only adds a reference and leaves no work for
    // UpdateSetLoad.
    a2d::LoadSet(1);
    EXPECT_FALSE(a2d::UpdateSetLoad(1));
    // Datasets are found by the set's position in the file, here 0, not by its id 1.
    EXPECT_EQ(a2d::GetDataset(0)->GetRefCount(), 2);
    // The first of two releases only lowers the count, and the scene stays usable. The second
    // frees it, after which GetScene gives null.
    a2d::ReleaseSet(1);
    EXPECT_TRUE(a2d::IsSetLoaded(1));
    EXPECT_NE(a2d::GetScene(0x10001), nullptr);
    a2d::ReleaseSet(1);
    EXPECT_FALSE(a2d::IsSetLoaded(1));
    EXPECT_EQ(a2d::GetScene(0x10001), nullptr);
    EXPECT_EQ(a2d::GetDataset(0)->GetRefCount(), 0);
}

TEST_F(AetDatabaseTest, SetsWithoutScenesOrWithoutAetBinFinishUnloaded) {
    // The two sets fail for opposite reasons: the first has a good archive but no scenes in the
    // database, the second lists a scene but its archive has no aet.bin.
    WriteDatabase({{1, "SET_EMPTY", "aet_empty.farc", 0, {}}, {2, "SET_NOBIN", "aet_nobin.farc", 0, {{1, "S"}}}});
    m_Dir.Write("fs/auth2d/aet_empty.farc", BuildAetSetArchive(BuildAetBin({animtest::OneVideoScene()}).bytes));
    m_Dir.Write("fs/auth2d/aet_nobin.farc", BuildFarc({{"other.bin", "xxxx"}}));
    a2d::InitDatabase();
    for (uint32_t set : {1u, 2u}) {
        PrintCapture capture;
        // Fewer than 1000 rounds means the load came to an end by itself. One that never finished
        // would keep its callers waiting.
        EXPECT_LT(LoadSet(set), 1000) << set;
        EXPECT_FALSE(a2d::UpdateSetLoad(set));
        EXPECT_FALSE(a2d::IsSetLoaded(set)) << set;
        EXPECT_EQ(a2d::GetScene(static_cast<int32_t>(set << 16) | 1), nullptr);
    }
}

TEST_F(AetDatabaseTest, ScenesAnswerByOrdinalAndNullPastTheCount) {
    AetSceneSpec first = animtest::OneVideoScene();
    AetSceneSpec second = animtest::OneVideoScene();
    second.width = 1280, second.height = 720;
    // The database lists a third scene that aet.bin does not hold.
    WriteDatabase({{1, "SET", "aet.farc", 0, {{1, "A"}, {2, "B"}, {3, "C"}}}});
    WriteSet("aet.farc", BuildAetBin({first, second}).bytes);
    a2d::InitDatabase();
    LoadSet(1);
    ASSERT_TRUE(a2d::IsSetLoaded(1));
    ASSERT_NE(a2d::GetScene(0x10002), nullptr);
    // The width tells the two scenes apart, so this shows that scene 2 leads to the second scene
    // in the file.
    EXPECT_EQ(a2d::GetScene(0x10002)->width, 1280u);
    // Known to the database, so the id resolves to position 2, but the loaded set has only
    // positions 0 and 1.
    EXPECT_EQ(a2d::GetScene(0x10003), nullptr);
    EXPECT_EQ(a2d::GetDataset(0)->GetScene(2), nullptr);
}

TEST_F(AetDatabaseTest, SceneQueriesReadLayersAndMarkers) {
    AetLayerSpec layer;
    layer.id = 10, layer.name = "BUTTON", layer.startFrame = 5, layer.endFrame = 45;
    layer.markers = {{12, "IN", 1}, {30, "OUT", 2}};
    AetSceneSpec scene = animtest::OneVideoScene(layer);
    scene.startFrame = 2, scene.endFrame = 90;
    AetLayerSpec other;
    other.id = 11, other.source = 0;
    // Put in front of the existing composition, so layer 11 is met before layer 10 when the ids
    // are collected.
    scene.compositions.insert(scene.compositions.begin(), AetCompositionSpec{{other}});
    ASSERT_TRUE(InstallScene(scene));
    const int32_t id = animtest::kSceneId;
    EXPECT_EQ(a2d::GetSceneFirstFrame(id, 10), 5.0f);
    // End frames are exclusive: the layer ends at 45, so its last frame is 44, and the scene's end
    // of 90 gives 89.
    EXPECT_EQ(a2d::GetSceneLastFrame(id, 10), 44.0f);
    // A layer that is not in the scene, such as 99 or -1, falls back to the frames of the scene
    // itself.
    EXPECT_EQ(a2d::GetSceneFirstFrame(id, 99), 2.0f);
    EXPECT_EQ(a2d::GetSceneLastFrame(id, -1), 89.0f);
    std::vector<uint32_t> ids;
    a2d::CollectLayerIds(id, &ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{11, 10}));
    EXPECT_STREQ(a2d::GetLayerName(id, 10), "BUTTON");
    EXPECT_EQ(a2d::GetMarkerFrame(id, 10, 2), 30.0f);
    EXPECT_EQ(a2d::GetMarkerFrame(id, 10, 3), 0.0f);
    EXPECT_STREQ(a2d::GetMarkerName(id, 10, 1), "IN");
    EXPECT_EQ(a2d::GetMarkerName(id, 10, 5), nullptr);
    // Collecting adds to the list, so the layer ids must go before the marker ids are read.
    ids.clear();
    a2d::CollectMarkerIds(id, 10, &ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2}));
}

TEST_F(AetDatabaseTest, MalformedDatabasesStayEmptyWithAMessage) {
    struct Case {
        const char* name;
        AetDbOptions options;
    };
    std::vector<Case> cases(4);
    cases[0] = {"set count past the file", {}};
    cases[0].options.setCountOverride = 1000;
    cases[1] = {"scene count past the file", {}};
    cases[1].options.firstSceneCountOverride = 0x10000000;
    cases[2] = {"name offset past the file", {}};
    // So near the top of 32 bits that adding 16 wraps round to 0; a bounds check done in 32-bit
    // sums could take it for an offset inside the file.
    cases[2].options.firstSetNameOffsetOverride = 0xFFFFFFF0u;
    cases[3] = {"last string cut", {}};
    // Without its final zero the last string has no end inside the file, and reading it would run
    // past the data.
    cases[3].options.dropFinalNul = true;
    for (const Case& c : cases) {
        PrintCapture capture;
        WriteDatabase(FiveSets(), c.options);
        a2d::InitDatabase();
        EXPECT_EQ(a2d::GetSetCount(), 0u) << c.name;
        EXPECT_FALSE(a2d::GetDatabase().IsLoaded()) << c.name;
        EXPECT_NE(capture.Text().find("refused"), std::string::npos) << c.name;
        a2d::FreeDatabase();
    }
    PrintCapture capture;
    // Each list lies inside the file when looked at alone, so only a limit on the total number of
    // entries refuses this one.
    const std::string shared = SharedSceneListDatabase();
    EXPECT_FALSE(a2d::GetDatabase().Parse(reinterpret_cast<const uint8_t*>(shared.data()), shared.size()));
    EXPECT_EQ(a2d::GetSetCount(), 0u);
    EXPECT_NE(capture.Text().find("more entries than the file"), std::string::npos) << capture.Text();
}

TEST_F(AetDatabaseTest, DamagedDatabasesAreReadOrRefusedWithoutHarm) {
    const std::string valid = BuildAetDatabase(FiveSets());
    SeededMutator mutator(0xAE7DB);
    for (int round = 0; round < 300; ++round) {
        PrintCapture capture;
        const std::string damaged = mutator.Damage(valid, 4, 0, round % 3 == 0);
        const auto* bytes = reinterpret_cast<const uint8_t*>(damaged.data());
        // A new database in each round, so entries found after a refusal could not come from an
        // earlier round.
        a2d::AetDatabase db;
        if (!db.Parse(damaged.empty() ? nullptr : bytes, damaged.size())) {
            EXPECT_TRUE(db.ById().empty());
            EXPECT_FALSE(capture.Text().empty());
        }
        // Holds in both outcomes: the two indexes describe the same sets, and after a refusal both
        // are empty.
        EXPECT_EQ(db.ById().size(), db.ByOrdinal().size());
    }
}

}  // namespace
