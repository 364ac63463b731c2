/*
 * Checks AetImage_Relocate, which adds the block's arena offset to the offset fields of a 2D
 * animation image in place, or refuses the image with a printed message. The tests build image
 * bytes from scene specs, copy them into an arena block and relocate the copy, keeping the
 * original bytes for comparison. An accepted image may differ from its original only in the offset
 * fields, and the images broken on purpose must be refused with their bytes unchanged. Randomly
 * damaged images may go either way, but the records of an accepted one must stay in its block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "framework/memory/arena.h"
#include "game/memory_category.h"
#include "support/framework/print_capture.h"
#include "datakit/aet_writer.h"
#include "support/ui2d/seeded_mutator.h"
#include "ui2d/anim/aet_format.h"
#include "ui2d/anim/aet_relocate.h"

using namespace testsupport;

namespace {

// Copies the word with memcpy, so p + at needs no alignment. There is no bounds check: the caller
// keeps at + 4 within the buffer.
uint32_t WordAt(const uint8_t* p, size_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}

// A copy of an image in an arena block, as a set load makes it.
class ArenaImage {
public:
    // Asks for one byte more than the image, so that even an empty image requests a block of some
    // size. The extra byte is left unset and is not counted in m_Size, so Relocate is not told of
    // it.
    explicit ArenaImage(const std::string& bytes) : m_Size(bytes.size()) {
        m_Block = static_cast<uint8_t*>(MemCat_Alloc(MEMC_SYS, static_cast<uint32_t>(bytes.size() + 1), "test"));
        if (m_Block != nullptr) std::memcpy(m_Block, bytes.data(), bytes.size());
    }
    ~ArenaImage() { MemCat_Free(MEMC_SYS, m_Block); }
    ArenaImage(const ArenaImage&) = delete;
    ArenaImage& operator=(const ArenaImage&) = delete;
    uint8_t* data() const { return m_Block; }
    size_t size() const { return m_Size; }
    // SET_TEST is the name that the malformed image test looks for in the printed message.
    bool Relocate() const { return AetImage_Relocate(m_Block, m_Size, "SET_TEST"); }

private:
    uint8_t* m_Block;
    size_t m_Size;
};

// Two scenes with every kind of record: nested compositions, a video with several sources, a
// placeholder, markers, a 3D block, curves of 0, 1 and n keys and a parent chain.
std::vector<AetSceneSpec> RichScenes() {
    // Tests edit this scene by index. Composition 0 holds layer 30 alone; composition 1, the root,
    // holds layers 20, 21 and 22 at indices 0, 1 and 2. Keep that order when adding layers.
    AetSceneSpec scene;
    AetVideoSpec video;
    video.sprites = {1, 2, 3};
    AetVideoSpec placeholder;
    scene.videos = {video, placeholder};
    AetLayerSpec inner;
    inner.id = 30, inner.source = 0;
    inner.transform.positionX = Keys({0, 10, 20}, {0, 5, 10}, {0.5f, 0.5f, 0.5f});
    // Source 1 is the placeholder, a video without sprites, so this layer leads to a video whose
    // source count is 0.
    AetLayerSpec parent;
    parent.id = 20, parent.source = 1;
    parent.transform.with3D = true;
    parent.transform.positionZ = Const(4);
    AetLayerSpec child;
    // Parent {1, 0} means composition 1, layer 0, which makes layer 20 the parent of layer 21.
    child.id = 21, child.source = 0, child.parent = {1, 0};
    child.markers = {{3, "M1", 1}, {9, "M2", 2}};
    AetLayerSpec nested;
    // With type 3 the source indexes a composition instead of a video, so this layer shows
    // composition 0.
    nested.id = 22, nested.type = 3, nested.source = 0, nested.flags = 3;
    scene.compositions = {{{inner}}, {{parent, child, nested}}};
    // The second scene differs only in layer 21 having no markers, which gives the relocation test
    // a zero offset to look at.
    AetSceneSpec plain = scene;
    plain.compositions[1].layers[1].markers.clear();
    return {scene, plain};
}

// Every record an accepted image leads to lies inside its block.
bool WalkStaysInside(const ArenaImage& block) {
    // Needs a block that Relocate has accepted: before that, the pointers still hold file offsets
    // and would resolve to unrelated arena memory.
    const uint8_t* begin = block.data();
    const uint8_t* end = begin + block.size();
    // A null pointer passes because an absent record is allowed. Ending exactly at the end of the
    // block also passes.
    auto inside = [&](const void* p, size_t bytes) {
        const auto* b = static_cast<const uint8_t*>(p);
        return p == nullptr || (b >= begin && b + bytes <= end);
    };
    // A curve of one key stores a single 4-byte value, while longer ones take 12 bytes per key, so
    // 3 keys need 36 bytes. The count is widened to size_t first so that a huge one cannot wrap to
    // a small size.
    auto curve = [&](const AetCurve& c) { return inside(c.keys.get(), c.keyCount == 1 ? 4 : 12 * size_t{c.keyCount}); };
    const uint32_t count = WordAt(begin, 0);
    // The word at 4 was itself relocated, so it is an arena offset here and not a position in the
    // file.
    const auto* table = static_cast<const Ptr32<AetScene>*>(arena::AtOffset(WordAt(begin, 4)));
    for (uint32_t i = 0; i < count; ++i) {
        const AetScene* scene = table[i].get();
        if (!inside(scene, sizeof(AetScene))) return false;
        if (scene == nullptr) continue;
        for (uint32_t c = 0; c < scene->compositionCount; ++c) {
            const AetComposition& composition = scene->compositions.get()[c];
            if (!inside(composition.layers.get(), sizeof(AetLayer) * size_t{composition.layerCount})) return false;
            for (uint32_t l = 0; l < composition.layerCount; ++l) {
                const AetLayer& layer = composition.layers.get()[l];
                const AetTransform* t = layer.transform.get();
                if (!inside(t, sizeof(AetTransform))) return false;
                // Three of the transform's curves stand in for the rest: opacity, positionX and
                // scaleY.
                if (t != nullptr && (!curve(t->opacity) || !curve(t->positionX) || !curve(t->scaleY))) return false;
                if (!inside(layer.markers.get(), sizeof(AetMarker) * size_t{layer.markerCount})) return false;
            }
        }
        for (uint32_t v = 0; v < scene->videoCount; ++v) {
            const AetVideo& video = scene->videos.get()[v];
            if (!inside(video.sources.get(), sizeof(AetVideoSource) * size_t{video.sourceCount})) return false;
        }
    }
    return true;
}

class AetRelocateTest : public testing::Test {
protected:
    // ArenaImage allocates from the arena, so it must be up before a test body makes a block.
    void SetUp() override { ASSERT_TRUE(arena::Init()); }
};

TEST_F(AetRelocateTest, EveryListedFieldMovesByTheBaseAndNothingElseChanges) {
    const AetBinImage image = BuildAetBin(RichScenes());
    ArenaImage block(image.bytes);
    ASSERT_NE(block.data(), nullptr);
    ASSERT_TRUE(block.Relocate());
    // Every moved field should have grown by this amount: with a base of 0x1000, a stored 0x20
    // becomes 0x1020.
    const uint32_t base = arena::OffsetOf(block.data());
    const auto* original = reinterpret_cast<const uint8_t*>(image.bytes.data());
    // One flag per 4-byte word, with one spare so that an image whose size is not a multiple of 4
    // still has an entry for its tail.
    std::vector<bool> listed(image.bytes.size() / 4 + 1, false);
    for (uint32_t field : image.offsetFields) {
        listed[field / 4] = true;
        EXPECT_EQ(WordAt(block.data(), field), WordAt(original, field) + base) << "field at " << field;
    }
    // The other half of the check: a word the writer did not list as an offset must come through
    // unchanged, which catches a relocation that touches counts, ids or key values.
    for (size_t at = 0; at + 4 <= image.bytes.size(); at += 4) {
        if (!listed[at / 4]) {
            EXPECT_EQ(WordAt(block.data(), at), WordAt(original, at)) << "word at " << at;
        }
    }
    // Without this assertion an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(image.sourceTails.empty());
    for (uint32_t tail : image.sourceTails) EXPECT_EQ(WordAt(block.data(), tail), 0x40u);
    // The relocated records read in place.
    const auto* table = static_cast<const Ptr32<AetScene>*>(arena::AtOffset(WordAt(block.data(), 4)));
    // The second scene is used because its layer 21 has no markers. Adding the base to that zero
    // offset would turn "none" into a pointer to the start of the image.
    const AetScene* scene = table[1].get();
    ASSERT_NE(scene, nullptr);
    const AetLayer* child = AetScene_FindLayer(scene, 21);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent.get(), AetScene_FindLayer(scene, 20));
    EXPECT_FALSE(child->markers);  // zero stays zero
    // The root is the last of the two compositions, and layer 22 shows the first.
    EXPECT_EQ(AetScene_GetRootComposition(scene), scene->compositions.get() + 1);
    EXPECT_EQ(AetLayer_GetComposition(AetScene_FindLayer(scene, 22)), scene->compositions.get());
    EXPECT_EQ(AetLayer_GetVideo(AetScene_FindLayer(scene, 20))->sourceCount, 0u);
    EXPECT_FALSE(AetScene_FindLayer(scene, 21)->transform->transform3D);
    EXPECT_TRUE(AetScene_FindLayer(scene, 20)->transform->transform3D);
}

TEST_F(AetRelocateTest, MalformedImagesAreRefusedUntouched) {
    struct Case {
        const char* name;
        const char* message;
        // A plain function pointer, so the lambdas stored here cannot capture anything. Each edit
        // works on a fresh RichScenes.
        void (*edit)(std::vector<AetSceneSpec>*);
        AetBinOptions options = {};
    };
    auto none = [](std::vector<AetSceneSpec>*) {};
    // The options for the first eight entries are filled in below by index, so a case inserted
    // among them shifts every later assignment. The cycle cases need only their edit: for example,
    // composition 0 is made to show composition 1, which already shows composition 0 through layer
    // 22.
    std::vector<Case> cases = {
        {"shared transform", "reached twice", none},
        {"shared scene", "reached twice", none},
        {"scene count", "does not fit", none},
        {"layer count", "does not fit", none},
        {"source outside the scene", "outside its scene", none},
        {"curve keys past the file", "does not fit", none},
        {"misaligned transform", "does not fit", none},
        {"unterminated name", "runs past", none},
        {"composition cycle", "contains itself", [](std::vector<AetSceneSpec>* s) { (*s)[0].compositions[0].layers[0] = {}, (*s)[0].compositions[0].layers[0].type = 3, (*s)[0].compositions[0].layers[0].source = 1; }},
        {"composition contains itself", "contains itself", [](std::vector<AetSceneSpec>* s) { (*s)[0].compositions[1].layers[2].source = 1; }},
        {"parent cycle", "returns to itself", [](std::vector<AetSceneSpec>* s) { (*s)[0].compositions[1].layers[0].parent = {1, 1}; }},
        {"own parent", "returns to itself", [](std::vector<AetSceneSpec>* s) { (*s)[1].compositions[0].layers[0].parent = {0, 0}; }},
    };
    cases[0].options.shareTransform = true;
    // The layer is duplicated so that composition 0 has two layers that can point at the one
    // shared transform.
    cases[0].edit = [](std::vector<AetSceneSpec>* s) { (*s)[0].compositions[0].layers.push_back((*s)[0].compositions[0].layers[0]); };
    cases[1].options.repeatFirstScene = true;
    // At 4 bytes per table entry this count needs 0x100000000 bytes, which wraps to 0 in 32 bits,
    // so a size check done in 32 bits would let it through.
    cases[2].options.sceneCountOverride = 0x40000000;
    cases[3].options.firstLayerCountOverride = 5000;
    cases[4].options.firstSourceOverride = 8;
    // At 12 bytes per key this is 25769803764 bytes, again more than 32 bits can hold.
    cases[5].options.firstOpacityKeysOverride = 0x7FFFFFFF;
    cases[6].options.misalignFirstTransform = true;
    cases[7].options.unterminatedLastName = true;
    for (const Case& c : cases) {
        std::vector<AetSceneSpec> scenes = RichScenes();
        c.edit(&scenes);
        const AetBinImage image = BuildAetBin(scenes, c.options);
        ArenaImage block(image.bytes);
        // The capture has to exist before Relocate runs, or the message would not be caught.
        PrintCapture capture;
        EXPECT_FALSE(block.Relocate()) << c.name;
        // Proves that checking is finished before the first write: a refusal halfway through
        // patching would leave some fields moved.
        EXPECT_EQ(std::memcmp(block.data(), image.bytes.data(), image.bytes.size()), 0) << c.name;
        EXPECT_NE(capture.Text().find("SET_TEST"), std::string::npos) << c.name;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.name << ": " << capture.Text();
    }
}

// Overwrites four existing bytes and never lengthens the string, so at + 4 must lie within it.
void SetWordAt(std::string* bytes, size_t at, uint32_t value) {
    std::memcpy(bytes->data() + at, &value, 4);
}

// One scene: a video of two sources and one video layer with two markers.
AetBinImage MarkedVideoImage() {
    AetSceneSpec scene;
    AetVideoSpec video;
    video.sprites = {1, 2};
    scene.videos = {video};
    AetLayerSpec layer;
    layer.source = 0;
    layer.markers = {{1, "A", 1}, {2, "B", 2}};
    scene.compositions = {{{layer}}};
    return BuildAetBin({scene});
}

// Compositions 1..n-1 each hold `uses` layers showing the composition before them.
std::vector<AetSceneSpec> NestedScene(int compositions, int uses) {
    // Composition 0 is a single plain layer. With two uses per level the leaf layers double each
    // time: 12 compositions give 2^11 = 2048 of them, 18 give 2^17 = 131072, though the file
    // itself stays small.
    AetSceneSpec scene;
    scene.compositions.push_back({{AetLayerSpec{}}});
    for (int c = 1; c < compositions; ++c) {
        AetLayerSpec nested;
        nested.type = 3, nested.source = c - 1;
        scene.compositions.push_back({std::vector<AetLayerSpec>(static_cast<size_t>(uses), nested)});
    }
    return {scene};
}

TEST_F(AetRelocateTest, ImagesThatRelocationWouldChangeOrThatExpandWithoutBoundAreRefused) {
    struct Case {
        const char* name;
        const char* message;
        std::string (*build)();
    };
    const Case cases[] = {
        {"a video's source count on a marker's name field", "is also an offset field",
         [] {
             // Lays a video record over the markers, so that one word is both a count and an
             // offset. Relocation would add the base to the marker's name offset and thereby
             // change a source count that had already been checked.
             AetBinImage image = MarkedVideoImage();
             std::string& b = image.bytes;
             const uint32_t scene = WordAt(reinterpret_cast<const uint8_t*>(b.data()), WordAt(reinterpret_cast<const uint8_t*>(b.data()), 4));
             const auto* p = reinterpret_cast<const uint8_t*>(b.data());
             // Offsets are still relative to the file here, so they can be followed with WordAt:
             // scene + 32 leads to the compositions, and the word at 4 of a composition leads to
             // its layers.
             const uint32_t layer = WordAt(p, WordAt(p, scene + 32) + 4);
             const uint32_t second = WordAt(p, layer + 40) + 12;
             // The video's source count is at 12 and its sources offset at 16, which land on the
             // second marker's name at 4 and id at 8.
             const uint32_t video = second - 8;  // its count is the second marker's name offset
             const uint32_t nameAt = WordAt(p, second + 4);
             SetWordAt(&b, scene + 40, video);
             SetWordAt(&b, layer + 28, video);
             SetWordAt(&b, second + 8, 8);  // the marker's id: the sources' offset
             // Makes room for the huge source count, so the size check does not refuse the image
             // first. It comes last because growing the string can move its buffer and leave p
             // dangling.
             b.append(size_t{20} * nameAt + 64, '\0');
             return b;
         }},
        {"a layer name over an offset field", "overlaps an offset field",
         [] {
             AetBinImage image = MarkedVideoImage();
             std::string& b = image.bytes;
             const auto* p = reinterpret_cast<const uint8_t*>(b.data());
             const uint32_t scene = WordAt(p, WordAt(p, 4));
             const uint32_t layer = WordAt(p, WordAt(p, scene + 32) + 4);
             // The layer's first word is its name offset. Pointed at the scene's composition
             // offset, the name would change its text once that field is relocated.
             SetWordAt(&b, layer, scene + 32);
             return b;
         }},
        {"a key frame that is not a number", "is not a number",
         [] {
             std::vector<AetSceneSpec> scenes = RichScenes();
             // Comparisons with NaN are false, so a check that only looks for keys out of order
             // could miss it.
             scenes[0].compositions[0].layers[0].transform.positionX.frames[2] = std::nanf("");
             return BuildAetBin(scenes).bytes;
         }},
        {"an infinite key frame", "is not a number",
         [] {
             std::vector<AetSceneSpec> scenes = RichScenes();
             // An infinite first key keeps the frames in ascending order, so only a test for
             // finite values refuses it.
             scenes[0].compositions[0].layers[0].transform.positionX.frames[0] = -INFINITY;
             return BuildAetBin(scenes).bytes;
         }},
        {"a composition shown twice at each of 18 levels", "expands to more than", [] { return BuildAetBin(NestedScene(18, 2)).bytes; }},
        {"compositions nested 70 deep", "nest deeper", [] { return BuildAetBin(NestedScene(70, 1)).bytes; }},
        {"a parent chain of 70 layers", "chain is longer",
         [] {
             AetSceneSpec scene;
             scene.compositions.resize(1);
             for (int l = 0; l < 70; ++l) {
                 AetLayerSpec layer;
                 // Each layer hangs on the one before it, so the last has 69 ancestors. There is
                 // no cycle, and the length alone is the reason for refusal.
                 if (l > 0) layer.parent = {0, l - 1};
                 scene.compositions[0].layers.push_back(layer);
             }
             return BuildAetBin({scene}).bytes;
         }},
    };
    for (const Case& c : cases) {
        const std::string bytes = c.build();
        ArenaImage block(bytes);
        PrintCapture capture;
        EXPECT_FALSE(block.Relocate()) << c.name;
        EXPECT_EQ(std::memcmp(block.data(), bytes.data(), bytes.size()), 0) << c.name;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.name << ": " << capture.Text();
    }
    // Within the bounds the same shapes are accepted.
    for (const std::string& bytes : {BuildAetBin(NestedScene(12, 2)).bytes, BuildAetBin(NestedScene(60, 1)).bytes}) {
        // Together with the refused cases these bracket the limits: nesting 60 deep passes and 70
        // does not, doubling over 12 levels passes and over 18 does not.
        ArenaImage block(bytes);
        EXPECT_TRUE(block.Relocate());
    }
}

TEST_F(AetRelocateTest, DamagedImagesAreRelocatedOrRefusedWithoutHarm) {
    const std::string valid = BuildAetBin(RichScenes()).bytes;
    // The fixed seed makes each run damage the image in the same way, so a failing round can be
    // repeated.
    SeededMutator mutator(0xAE7B1);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        const std::string damaged = mutator.Damage(valid, 3, 0, round % 4 == 0);
        // WalkStaysInside reads the count at 0 and the table offset at 4, so a shorter image has
        // no header to walk.
        if (damaged.size() < 8) continue;
        ArenaImage block(damaged);
        PrintCapture capture;
        if (!block.Relocate()) {
            ++refused;
            EXPECT_FALSE(capture.Text().empty());
        } else {
            // Acceptance is a valid outcome, since damage may hit a value that relocation has no
            // reason to reject. What matters then is where the pointers lead.
            EXPECT_TRUE(WalkStaysInside(block)) << "round " << round;
        }
    }
    // Guards against a mutator or a validator that has stopped doing anything, in which case every
    // round would be accepted.
    EXPECT_GT(refused, 0);
}

}  // namespace
