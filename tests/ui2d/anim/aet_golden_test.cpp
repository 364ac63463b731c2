// The 2D animation files laid out by hand, byte by byte (little-endian): aetdb.bin with its set
// table behind the strings and scenes listed against their id order, and a set's aet.bin with its
// records in reverse of the writer's order; then the writer's bytes for the same content.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datakit/aet_writer.h"
#include "game/memory_category.h"
#include "support/golden_bytes.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/anim/aet_format.h"
#include "ui2d/anim/aet_relocate.h"

namespace aet_golden {

using Bytes = std::vector<uint8_t>;

Bytes DatabaseGolden() {
    Bytes db(112, 0);
    golden::Le32(db, 0, 2);   // setCount
    golden::Le32(db, 4, 40);  // set table
    golden::Text(db, 8, "Title");
    golden::Text(db, 14, "ttl");
    golden::Text(db, 18, "S_A");
    golden::Text(db, 22, "S_B");
    golden::Text(db, 26, "Menu");
    golden::Text(db, 31, "mnu");
    // 40: {set id, name, file name, value, scene list}
    golden::Le32(db, 40, 300);
    golden::Le32(db, 44, 8);
    golden::Le32(db, 48, 14);
    golden::Le32(db, 52, 0xFFFFFFFFu);
    golden::Le32(db, 56, 80);
    golden::Le32(db, 60, 12);
    golden::Le32(db, 64, 26);
    golden::Le32(db, 68, 31);
    golden::Le32(db, 72, 7);
    golden::Le32(db, 76, 104);
    golden::Le32(db, 80, 2);  // set 300: scenes 9 "S_B" then 1 "S_A"
    golden::Le32(db, 84, 88);
    golden::Le32(db, 88, 9);
    golden::Le32(db, 92, 22);
    golden::Le32(db, 96, 1);
    golden::Le32(db, 100, 18);
    golden::Le32(db, 104, 0);  // set 12: no scenes
    golden::Le32(db, 108, 0);
    return db;
}

TEST(AetGolden, DatabaseSetsAndScenesInBothIndexes) {
    const Bytes bytes = DatabaseGolden();
    a2d::AetDatabase db;
    ASSERT_TRUE(db.Parse(bytes.data(), bytes.size()));
    ASSERT_EQ(db.ById().size(), 2u);
    EXPECT_EQ(db.ById()[0].key, 12u);
    EXPECT_EQ(db.ById()[1].key, 300u);
    const a2d::AetSetInfo* title = db.FindSet(300);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->key, 0u);  // its ordinal
    EXPECT_EQ(title->name, "Title");
    EXPECT_EQ(title->fileName, "ttl");
    EXPECT_EQ(title->value, 0xFFFFFFFFu);
    ASSERT_EQ(title->scenes.size(), 2u);
    EXPECT_EQ(title->scenes[0].key, 1u);
    EXPECT_EQ(title->scenes[0].value, 1u);
    EXPECT_EQ(title->scenes[0].name, "S_A");
    EXPECT_EQ(title->scenes[1].key, 9u);
    EXPECT_EQ(title->scenes[1].value, 0u);
    EXPECT_EQ(title->scenes[1].name, "S_B");
    const uint32_t* ordinal = db.FindScene(300, 9);
    ASSERT_NE(ordinal, nullptr);
    EXPECT_EQ(*ordinal, 0u);
    EXPECT_EQ(db.FindScene(300, 2), nullptr);
    const a2d::AetSetInfo* menu = db.FindSet(12);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->key, 1u);
    EXPECT_EQ(menu->value, 7u);
    EXPECT_TRUE(menu->scenes.empty());
    const a2d::AetSetInfo* second = db.FindSetByOrdinal(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->key, 12u);
    EXPECT_EQ(second->name, "Menu");
    EXPECT_EQ(db.FindSet(13), nullptr);
}

// One scene: a root composition with one video layer carrying a marker and a transform. The
// records lie behind the things that point at them reversed: names first, the scene table last.
Bytes AetBinGolden() {
    Bytes bin(296, 0);
    golden::Le32(bin, 0, 1);    // sceneCount
    golden::Le32(bin, 4, 292);  // scene table
    golden::Text(bin, 8, "Lay");
    golden::Text(bin, 12, "Mk");
    // 16: AetMarker {frame 5, name, id 77}
    golden::Le32(bin, 16, 0x40A00000u);
    golden::Le32(bin, 20, 12);
    golden::Le32(bin, 24, 77);
    // 28: AetLayer
    golden::Le32(bin, 28, 8);            // name
    golden::Le32(bin, 32, 42);           // id
    golden::Le32(bin, 36, 0x00000000u);  // start frame 0
    golden::Le32(bin, 40, 0x41F00000u);  // end frame 30
    golden::Le32(bin, 44, 0x00000000u);  // offset frame 0
    golden::Le32(bin, 48, 0x3F800000u);  // rate 1
    bin[52] = 0x03;                      // flags: visible, stepped
    bin[54] = 3;                         // quality: filtered
    bin[55] = 1;                         // type: video
    golden::Le32(bin, 56, 192);          // source: the video
    golden::Le32(bin, 60, 0);            // no parent
    golden::Le32(bin, 64, 1);            // markerCount
    golden::Le32(bin, 68, 16);           // markers
    golden::Le32(bin, 72, 80);           // transform
    golden::Le32(bin, 76, 0);            // no curve block
    // 80: AetTransform
    bin[80] = 5;                // blend mode
    bin[82] = 1;                // mask mode
    golden::Le32(bin, 100, 1);  // position x: one key, 12.5
    golden::Le32(bin, 104, 152);
    golden::Le32(bin, 108, 2);  // position y: keys at 0 and 10
    golden::Le32(bin, 112, 156);
    golden::Le32(bin, 124, 1);  // scale x
    golden::Le32(bin, 128, 180);
    golden::Le32(bin, 132, 1);  // scale y
    golden::Le32(bin, 136, 184);
    golden::Le32(bin, 140, 1);  // opacity
    golden::Le32(bin, 144, 188);
    golden::Le32(bin, 152, 0x41480000u);  // 12.5
    golden::Le32(bin, 156, 0x00000000u);  // frames 0, 10; then (value, slope) (0, 0), (100, 0)
    golden::Le32(bin, 160, 0x41200000u);
    golden::Le32(bin, 172, 0x42C80000u);
    golden::Le32(bin, 180, 0x3F800000u);  // 1
    golden::Le32(bin, 184, 0x40000000u);  // 2
    golden::Le32(bin, 188, 0x3F000000u);  // 0.5
    // 192: AetVideo {colour, width 64, height 32, rate 1, one source}
    bin[192] = 0xFF;
    bin[193] = 0x80;
    bin[196] = 64;
    bin[198] = 32;
    golden::Le32(bin, 200, 0x3F800000u);
    golden::Le32(bin, 204, 1);
    golden::Le32(bin, 208, 212);
    golden::Le32(bin, 212, 0x00120005u);  // 212: AetVideoSource: sprite id, then 16 bytes not read
    // 232: AetComposition {1 layer at 28}
    golden::Le32(bin, 232, 1);
    golden::Le32(bin, 236, 28);
    // 240: AetScene
    golden::Le32(bin, 240, 0x00000000u);  // start frame 0
    golden::Le32(bin, 244, 0x42700000u);  // end frame 60
    golden::Le32(bin, 248, 0x42700000u);  // 60 frames a second
    golden::Le32(bin, 256, 1280);
    golden::Le32(bin, 260, 720);
    golden::Le32(bin, 268, 1);  // compositionCount
    golden::Le32(bin, 272, 232);
    golden::Le32(bin, 276, 1);  // videoCount
    golden::Le32(bin, 280, 192);
    golden::Le32(bin, 292, 240);  // 292: the scene table
    return bin;
}

// A copy in an arena block, where relocation turns offsets into arena offsets.
class AetArenaCopy {
public:
    explicit AetArenaCopy(const Bytes& bytes) : m_Size(bytes.size()) {
        m_Block =
            static_cast<uint8_t*>(MemCat_Alloc(MEMC_SYS, static_cast<uint32_t>(bytes.size()), "golden"));
        if (m_Block != nullptr) std::memcpy(m_Block, bytes.data(), bytes.size());
    }
    ~AetArenaCopy() { MemCat_Free(MEMC_SYS, m_Block); }
    AetArenaCopy(const AetArenaCopy&) = delete;
    AetArenaCopy& operator=(const AetArenaCopy&) = delete;
    uint8_t* data() const { return m_Block; }
    size_t size() const { return m_Size; }

private:
    uint8_t* m_Block;
    size_t m_Size;
};

TEST(AetGolden, SceneLayerMarkerAndTransformFieldByField) {
    AetArenaCopy image(AetBinGolden());
    ASSERT_NE(image.data(), nullptr);
    ASSERT_TRUE(AetImage_Relocate(image.data(), image.size(), "GOLDEN"));
    const auto* scene = reinterpret_cast<const AetScene*>(image.data() + 240);
    EXPECT_EQ(scene->startFrame, 0.0f);
    EXPECT_EQ(scene->endFrame, 60.0f);
    EXPECT_EQ(scene->frameRate, 60.0f);
    EXPECT_EQ(scene->width, 1280u);
    EXPECT_EQ(scene->height, 720u);
    EXPECT_EQ(scene->curves.get(), nullptr);
    ASSERT_EQ(scene->compositionCount, 1u);
    const AetComposition* root = AetScene_GetRootComposition(scene);
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(root), image.data() + 232);
    ASSERT_EQ(root->layerCount, 1u);
    const AetLayer* layer = AetScene_FindLayer(scene, 42);
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(layer), image.data() + 28);
    EXPECT_STREQ(layer->name.get(), "Lay");
    EXPECT_EQ(layer->endFrame, 30.0f);
    EXPECT_EQ(layer->rate, 1.0f);
    EXPECT_EQ(layer->flags, kAetLayerVisible | kAetLayerStepped);
    EXPECT_EQ(layer->quality, kAetQualityFiltered);
    EXPECT_EQ(layer->type, kAetLayerVideo);
    EXPECT_EQ(layer->parent.get(), nullptr);
    const AetVideo* video = AetLayer_GetVideo(layer);
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(video), image.data() + 192);
    EXPECT_EQ(video->colour[0], 0xFF);
    EXPECT_EQ(video->colour[1], 0x80);
    EXPECT_EQ(video->width, 64);
    EXPECT_EQ(video->height, 32);
    ASSERT_EQ(video->sourceCount, 1u);
    EXPECT_EQ(video->sources.get()->spriteId, 0x00120005u);
    const AetMarker* marker = AetLayer_FindMarker(layer, 77);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->frame, 5.0f);
    EXPECT_STREQ(marker->name.get(), "Mk");
    EXPECT_EQ(AetLayer_FindMarker(layer, 78), nullptr);
    const AetTransform* transform = layer->transform.get();
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(transform), image.data() + 80);
    EXPECT_EQ(transform->blendMode, 5);
    EXPECT_EQ(transform->maskMode, 1);
    EXPECT_EQ(AetCurve_Evaluate(&transform->anchorX, 3.0f), 0.0f);
    EXPECT_EQ(AetCurve_Evaluate(&transform->positionX, 3.0f), 12.5f);
    EXPECT_FLOAT_EQ(AetCurve_Evaluate(&transform->positionY, 5.0f), 50.0f);
    EXPECT_FLOAT_EQ(AetCurve_Evaluate(&transform->positionY, 20.0f), 100.0f);
    EXPECT_EQ(AetCurve_Evaluate(&transform->scaleY, 0.0f), 2.0f);
    EXPECT_EQ(AetCurve_Evaluate(&transform->opacity, 0.0f), 0.5f);
    EXPECT_EQ(transform->transform3D.get(), nullptr);
}

TEST(AetGolden, TheWriterLaysOutTheHandLaidBytes) {
    // aetdb.bin: the set table behind the header, then per set its strings, list and scenes, each
    // record on a multiple of 4.
    Bytes db(54, 0);
    golden::Le32(db, 0, 1);
    golden::Le32(db, 4, 8);
    golden::Le32(db, 8, 4);
    golden::Le32(db, 12, 28);
    golden::Le32(db, 16, 32);
    golden::Le32(db, 20, 9);
    golden::Le32(db, 24, 36);
    golden::Text(db, 28, "A");
    golden::Text(db, 32, "f");
    golden::Le32(db, 36, 1);
    golden::Le32(db, 40, 44);
    golden::Le32(db, 44, 2);
    golden::Le32(db, 48, 52);
    golden::Text(db, 52, "s");
    EXPECT_EQ(golden::FromString(testsupport::BuildAetDatabase({{4, "A", "f", 9, {{2, "s"}}}})), db);

    // aet.bin: header, scene table, the scene, its thirteen curves (the first a constant 0.5), the
    // compositions, and the further table of 16 bytes.
    Bytes bin(196, 0);
    golden::Le32(bin, 0, 1);
    golden::Le32(bin, 4, 8);
    golden::Le32(bin, 8, 12);
    golden::Le32(bin, 12, 0x00000000u);
    golden::Le32(bin, 16, 0x42700000u);
    golden::Le32(bin, 20, 0x42700000u);
    golden::Le32(bin, 28, 1280);
    golden::Le32(bin, 32, 720);
    golden::Le32(bin, 36, 64);   // curves
    golden::Le32(bin, 40, 1);    // compositionCount
    golden::Le32(bin, 44, 172);  // compositions
    golden::Le32(bin, 60, 180);  // further table
    golden::Le32(bin, 64, 1);    // curve 0: one key
    golden::Le32(bin, 68, 168);
    golden::Le32(bin, 168, 0x3F000000u);
    testsupport::AetSceneSpec scene;
    scene.width = 1280;
    scene.height = 720;
    scene.compositions.resize(1);
    EXPECT_EQ(golden::FromString(testsupport::BuildAetBin({scene}).bytes), bin);
}

}  // namespace aet_golden
