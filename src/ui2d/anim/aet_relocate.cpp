/*
 * Validates an AET image and turns its file offsets into arena offsets in place. The check walks
 * from the header through scenes, compositions, layers, transforms and curves, only reading, and
 * lists the position of each nonzero offset field it reaches. Bytes change only after the complete
 * walk has passed, so a refused image is left as it was. Within the walk a record's bounds are
 * tested before its words are read, and the tests on composition nesting and parent chains rely on
 * the layer checks made before them.
 */
#include "ui2d/anim/aet_relocate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"

namespace {

// The walk steps through raw bytes with these sizes, so they must stay equal to the struct sizes
// asserted in aet_format.h.
constexpr uint64_t kAetSceneSize = 52;
constexpr uint64_t kAetCompositionSize = 8;
constexpr uint64_t kAetLayerSize = 52;
constexpr uint64_t kAetMarkerSize = 12;
constexpr uint64_t kAetTransformSize = 72;
constexpr uint64_t kAetTransform3DSize = 64;
constexpr uint64_t kAetVideoSize = 20;
constexpr uint64_t kAetSourceSize = 20;
constexpr uint64_t kAetCurveSize = 8;
constexpr uint32_t kAetSceneCurves = 13;
constexpr uint32_t kAetLayerCurves = 4;
// Layers one draw of a composition may visit, nested compositions expanded: compositions used
// by several layers multiply, and a short file could otherwise ask for billions of visits.
constexpr uint64_t kAetLayerVisitLimit = uint64_t{1} << 16;
// Nesting of compositions and length of a parent chain: the player follows both by recursion.
constexpr uint32_t kAetDepthLimit = 64;

// One pass over the image: validates what it reaches and lists the offset fields to relocate.
class AetImageCheck {
public:
    // One flag per 4-byte word, rounded up: 10 bytes need 3 flags. The image is not copied and
    // must outlive the checker.
    AetImageCheck(const uint8_t* image, uint64_t size)
        : m_Image(image), m_Size(size), m_Seen((size + 3) / 4), m_Counted((size + 3) / 4) {}

    bool Run();
    const std::vector<uint32_t>& Fields() const { return m_Fields; }
    const std::string& Error() const { return m_Error; }

private:
    struct SceneRange {
        uint32_t compositions, compositionCount, videos, videoCount;
    };

    // Does no bounds test of its own: the caller must have passed the enclosing record through
    // Record or Array first. The copy avoids reading the bytes through a pointer of another type.
    uint32_t U32(uint64_t at) const {
        uint32_t value;
        std::memcpy(&value, m_Image + at, 4);
        return value;
    }
    // Keeps the first message, the one closest to the cause, and returns false so that callers can
    // return the call directly.
    bool Fail(const std::string& what) {
        if (m_Error.empty()) m_Error = what;
        return false;
    }
    bool Record(uint32_t at, uint64_t bytes, const char* what);
    bool Array(uint32_t at, uint64_t count, uint64_t stride, const char* what);
    bool Field(uint64_t position, const char* what);
    // A word read as a count or as the layer's flags and type: relocation must not change it.
    void Counted(uint64_t position) { m_Counted[position / 4] = true; }
    bool CountsAndNamesKeptApart();
    bool String(uint64_t position, const char* what);
    bool Curve(uint64_t position);
    bool Curves(uint64_t position, uint32_t count, const char* what);
    bool Scene(uint32_t at);
    bool Layer(uint32_t at, const SceneRange& scene, const std::unordered_map<uint32_t, uint32_t>& layers);
    bool Transform(uint32_t at);
    bool CompositionsFormTree(const SceneRange& scene);
    bool ParentsFormChains(const std::unordered_map<uint32_t, uint32_t>& layers);

    const uint8_t* m_Image;
    uint64_t m_Size;
    std::vector<bool> m_Seen;     // per 4-byte word: an offset field already listed
    std::vector<bool> m_Counted;  // per 4-byte word: read as a count, flags or type
    std::vector<std::pair<uint32_t, uint64_t>> m_Names;  // offset and length with the NUL
    // Positions of the fields rather than their values; m_Seen keeps each position from being
    // listed twice.
    std::vector<uint32_t> m_Fields;
    std::string m_Error;
};

// The sum is taken in 64 bits, so an offset near the 32-bit limit cannot wrap round and appear to
// fit. Alignment to 4 lets the records be used in place and gives each of their words its own flag
// in m_Seen and m_Counted.
bool AetImageCheck::Record(uint32_t at, uint64_t bytes, const char* what) {
    if (at == 0 || at % 4 != 0 || uint64_t{at} + bytes > m_Size) {
        return Fail(std::string(what) + " at " + std::to_string(at) + " does not fit the file");
    }
    return true;
}

bool AetImageCheck::Array(uint32_t at, uint64_t count, uint64_t stride, const char* what) {
    // An empty array is not read, so its offset may be 0, unaligned or exactly the file's size. It
    // still has to lie within the file because Field will relocate it if it is nonzero.
    if (count == 0) return at <= m_Size || Fail(std::string(what) + " offset lies past the file");
    return Record(at, count * stride, what);
}

// Zero fields are left out of the list and so remain null after relocation. A field listed twice
// would have the base added twice, hence the refusal. As a result two owners may share plain key
// data, but not a record that holds nonzero offsets itself.
bool AetImageCheck::Field(uint64_t position, const char* what) {
    if (U32(position) == 0) return true;
    if (m_Seen[position / 4]) return Fail(std::string(what) + " field at " + std::to_string(position) + " is reached twice");
    m_Seen[position / 4] = true;
    m_Fields.push_back(static_cast<uint32_t>(position));
    return true;
}

// Names may start at any byte, so Record's alignment rule does not apply; what counts is a NUL
// before the end of the file. The span is kept for CountsAndNamesKeptApart: "abc" at 100 is stored
// with length 4 and covers bytes 100 to 103.
bool AetImageCheck::String(uint64_t position, const char* what) {
    const uint32_t at = U32(position);
    if (at == 0) return true;
    const void* nul = at < m_Size ? std::memchr(m_Image + at, 0, m_Size - at) : nullptr;
    if (nul == nullptr) return Fail(std::string(what) + " at " + std::to_string(at) + " runs past the file");
    m_Names.emplace_back(at, static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - (m_Image + at)) + 1);
    return Field(position, what);
}

bool AetImageCheck::Curve(uint64_t position) {
    const uint64_t keys = U32(position);
    const uint32_t data = U32(position + 4);
    Counted(position);
    if (keys == 0) return Array(data, 0, 0, "curve data") && Field(position + 4, "curve data");
    // A single key is one float without a frame. Otherwise each key takes 4 bytes of frame and 8
    // of value and slope, so 3 keys need 36 bytes. The count was widened to 64 bits, which keeps
    // the product from overflowing.
    const uint64_t bytes = keys == 1 ? 4 : keys * 12;
    if (!Record(data, bytes, "curve data")) return false;
    // Comparisons with a NaN frame are false, which would upset a search for the segment around a
    // given time.
    if (keys > 1) {
        for (uint64_t k = 0; k < keys; ++k) {
            float frame;
            std::memcpy(&frame, m_Image + data + 4 * k, 4);
            if (!std::isfinite(frame)) return Fail("curve key frame at " + std::to_string(data + 4 * k) + " is not a number");
        }
    }
    return Field(position + 4, "curve data");
}

// The curve array may be absent. When present, its bounds are proved before the loop reads any
// curve header.
bool AetImageCheck::Curves(uint64_t position, uint32_t count, const char* what) {
    const uint32_t at = U32(position);
    if (at == 0) return true;
    if (!Record(at, kAetCurveSize * count, what) || !Field(position, what)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!Curve(uint64_t{at} + kAetCurveSize * i)) return false;
    }
    return true;
}

bool AetImageCheck::Transform(uint32_t at) {
    if (!Record(at, kAetTransformSize, "transform")) return false;
    // The eight curves follow the 4 bytes of modes, from offset 4 to 68, where the 3D block's
    // offset sits.
    for (uint32_t i = 0; i < 8; ++i) {
        if (!Curve(uint64_t{at} + 4 + kAetCurveSize * i)) return false;
    }
    const uint32_t block = U32(uint64_t{at} + 68);
    if (block == 0) return true;
    if (!Record(block, kAetTransform3DSize, "3D transform") || !Field(uint64_t{at} + 68, "3D transform")) return false;
    for (uint32_t i = 0; i < 8; ++i) {
        if (!Curve(uint64_t{block} + kAetCurveSize * i)) return false;
    }
    return true;
}

// Scene has already proved that the layer's 52 bytes lie in the file. The map holds the layers of
// all the scene's compositions, so a parent may belong to a different composition.
bool AetImageCheck::Layer(uint32_t at, const SceneRange& scene, const std::unordered_map<uint32_t, uint32_t>& layers) {
    const uint8_t type = m_Image[uint64_t{at} + 27];
    const uint32_t source = U32(uint64_t{at} + 28);
    // This one word holds flags, quality and type together.
    Counted(uint64_t{at} + 24);
    Counted(uint64_t{at} + 36);
    // A source has to hit the start of a record. With 3 videos at 400, the offsets 400, 420 and
    // 440 pass, 410 fails the remainder test and 460 the range test. A zero source is allowed and
    // skips these tests.
    if (source != 0) {
        // A source must be one of the scene's own records: only those are relocated inside.
        const bool video = type == 1 && source >= scene.videos &&
                           uint64_t{source} < scene.videos + scene.videoCount * kAetVideoSize &&
                           (source - scene.videos) % kAetVideoSize == 0;
        const bool composition = type == 3 && source >= scene.compositions &&
                                 uint64_t{source} < scene.compositions + scene.compositionCount * kAetCompositionSize &&
                                 (source - scene.compositions) % kAetCompositionSize == 0;
        if ((type == 1 || type == 3) && !video && !composition) {
            return Fail("layer at " + std::to_string(at) + " names a source outside its scene");
        }
        // This matters for the other layer types, whose source is relocated as well but is not
        // tied to a table.
        if (source >= m_Size) return Fail("layer at " + std::to_string(at) + " has a source past the file");
    }
    const uint32_t parent = U32(uint64_t{at} + 32);
    if (parent != 0 && layers.find(parent) == layers.end()) {
        return Fail("layer at " + std::to_string(at) + " names a parent that is no layer of its scene");
    }
    const uint32_t markerCount = U32(uint64_t{at} + 36);
    const uint32_t markers = U32(uint64_t{at} + 40);
    if (!String(at, "layer name") || !Field(uint64_t{at} + 28, "layer source") ||
        !Field(uint64_t{at} + 32, "layer parent") || !Array(markers, markerCount, kAetMarkerSize, "markers") ||
        !Field(uint64_t{at} + 40, "markers")) {
        return false;
    }
    // The Array call above bounded the marker records, so their name fields can be read here.
    for (uint32_t m = 0; m < markerCount; ++m) {
        if (!String(uint64_t{markers} + kAetMarkerSize * m + 4, "marker name")) return false;
    }
    const uint32_t transform = U32(uint64_t{at} + 44);
    if (transform != 0 && (!Transform(transform) || !Field(uint64_t{at} + 44, "transform"))) return false;
    return Curves(uint64_t{at} + 48, kAetLayerCurves, "layer curves");
}

// Must run after Layer has passed for the scene's layers, since it turns sources into indices
// without testing them again.
bool AetImageCheck::CompositionsFormTree(const SceneRange& scene) {
    // Kahn's order over the composition layers' edges: a composition left over lies on a cycle.
    std::vector<uint32_t> incoming(scene.compositionCount, 0);
    std::vector<std::vector<uint32_t>> children(scene.compositionCount);
    for (uint32_t c = 0; c < scene.compositionCount; ++c) {
        const uint64_t composition = scene.compositions + kAetCompositionSize * c;
        const uint32_t count = U32(composition);
        const uint32_t layers = U32(composition + 4);
        for (uint32_t l = 0; l < count; ++l) {
            const uint64_t layer = layers + kAetLayerSize * l;
            const uint32_t source = U32(layer + 28);
            if (m_Image[layer + 27] != 3 || source == 0) continue;
            // Exact because Layer accepted only record starts: with compositions at 200, source
            // 216 gives index 2.
            const uint32_t child = (source - scene.compositions) / kAetCompositionSize;
            // A child used by two layers is entered twice and counted twice in incoming. Both
            // edges must be taken off before it becomes ready, and both add to the visits below.
            children[c].push_back(child);
            ++incoming[child];
        }
    }
    std::vector<uint32_t> ready;
    for (uint32_t c = 0; c < scene.compositionCount; ++c) {
        if (incoming[c] == 0) ready.push_back(c);
    }
    std::vector<uint32_t> order;  // parents before children
    while (!ready.empty()) {
        const uint32_t c = ready.back();
        ready.pop_back();
        order.push_back(c);
        for (uint32_t child : children[c]) {
            if (--incoming[child] == 0) ready.push_back(child);
        }
    }
    if (order.size() != scene.compositionCount) return Fail("a composition contains itself");
    // Children first: a composition's visits are its layers plus its nested compositions' visits.
    std::vector<uint64_t> visits(scene.compositionCount, 0);
    std::vector<uint32_t> depth(scene.compositionCount, 1);
    // A composition of 3 layers, two of which nest one that costs 10 visits, costs 3 + 10 + 10 =
    // 23. Going backwards through the order means the children's totals and depths are final when
    // they are read. Testing the limit at each composition also keeps the sums small, as no child
    // can contribute more than the limit.
    for (auto c = order.rbegin(); c != order.rend(); ++c) {
        uint64_t total = U32(scene.compositions + kAetCompositionSize * *c);
        for (uint32_t child : children[*c]) {
            total += visits[child];
            depth[*c] = std::max(depth[*c], depth[child] + 1);
        }
        if (total > kAetLayerVisitLimit) {
            return Fail("composition " + std::to_string(*c) + " expands to more than " +
                        std::to_string(kAetLayerVisitLimit) + " layers");
        }
        if (depth[*c] > kAetDepthLimit) {
            return Fail("compositions nest deeper than " + std::to_string(kAetDepthLimit) + " levels");
        }
        visits[*c] = total;
    }
    return true;
}

// Follows each layer's parents until it meets a root, a finished layer or the current chain again.
// Finished lengths are reused, so each layer is put on a chain once however many layers share its
// ancestors. It needs the parent test in Layer first, because layers.at throws for an unknown
// offset.
bool AetImageCheck::ParentsFormChains(const std::unordered_map<uint32_t, uint32_t>& layers) {
    std::vector<uint8_t> state(layers.size(), 0);  // 0 unseen, 1 on the current chain, 2 done
    std::vector<uint32_t> length(layers.size(), 0);  // of a done layer's chain, itself included
    std::vector<uint32_t> chain;
    for (const auto& [start, startIndex] : layers) {
        uint32_t at = start;
        uint32_t index = startIndex;
        uint32_t tail = 0;  // length of the done chain the walk ran into
        chain.clear();
        while (state[index] == 0) {
            state[index] = 1;
            chain.push_back(index);
            at = U32(uint64_t{at} + 32);
            if (at == 0) break;
            index = layers.at(at);
            if (state[index] == 1) return Fail("a layer's parent chain returns to itself");
            if (state[index] == 2) tail = length[index];
        }
        // Lengths are filled in from the far end. If A has parent B and B has parent C, already
        // done with length 1, tail starts at 1, B gets 2 and A gets 3. A start that is already
        // done leaves the chain empty and changes nothing.
        for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
            length[*i] = ++tail;
            state[*i] = 2;
        }
        // A chain of 64 layers passes and one of 65 is refused.
        if (tail > kAetDepthLimit) {
            return Fail("a layer's parent chain is longer than " + std::to_string(kAetDepthLimit) + " layers");
        }
    }
    return true;
}

// The order of the steps matters: tables are bounded first, then all layers are collected, then
// each is checked, and only then are nesting and parent chains followed.
bool AetImageCheck::Scene(uint32_t at) {
    if (!Record(at, kAetSceneSize, "scene") || !Curves(uint64_t{at} + 24, kAetSceneCurves, "scene curves")) return false;
    const SceneRange scene{U32(uint64_t{at} + 32), U32(uint64_t{at} + 28), U32(uint64_t{at} + 40), U32(uint64_t{at} + 36)};
    Counted(uint64_t{at} + 28);
    Counted(uint64_t{at} + 36);
    if (!Array(scene.compositions, scene.compositionCount, kAetCompositionSize, "compositions") ||
        !Field(uint64_t{at} + 32, "compositions") || !Array(scene.videos, scene.videoCount, kAetVideoSize, "videos") ||
        !Field(uint64_t{at} + 40, "videos")) {
        return false;
    }
    std::unordered_map<uint32_t, uint32_t> layers;  // layer record offset -> index in the scene
    for (uint32_t c = 0; c < scene.compositionCount; ++c) {
        const uint64_t composition = scene.compositions + kAetCompositionSize * c;
        const uint32_t count = U32(composition);
        const uint32_t first = U32(composition + 4);
        Counted(composition);
        if (!Array(first, count, kAetLayerSize, "layers") || !Field(composition + 4, "layers")) return false;
        for (uint32_t l = 0; l < count; ++l) {
            const uint32_t layer = static_cast<uint32_t>(first + kAetLayerSize * l);
            // The index is the map's size before the insertion, so indices run from 0 without gaps
            // and ParentsFormChains can use them for its vectors. Sharing a layer record is
            // refused because its fields would be visited twice.
            if (!layers.emplace(layer, static_cast<uint32_t>(layers.size())).second) {
                return Fail("layer at " + std::to_string(layer) + " belongs to two compositions");
            }
        }
    }
    // A separate pass, since a layer may name a parent that is collected after it. The map has no
    // fixed order, so if several layers are invalid, which one gets reported may vary.
    for (const auto& entry : layers) {
        if (!Layer(entry.first, scene, layers)) return false;
    }
    if (!CompositionsFormTree(scene) || !ParentsFormChains(layers)) return false;
    for (uint32_t v = 0; v < scene.videoCount; ++v) {
        const uint64_t video = scene.videos + kAetVideoSize * v;
        Counted(video + 12);
        // The sources hold no offsets, so bounding the array is enough.
        if (!Array(U32(video + 16), U32(video + 12), kAetSourceSize, "video sources") ||
            !Field(video + 16, "video sources")) {
            return false;
        }
    }
    // Only the table's offset is tested and relocated; its contents are not looked at. Zero passes
    // and stays 0.
    const uint32_t further = U32(uint64_t{at} + 48);
    if (further >= m_Size) return Fail("scene at " + std::to_string(at) + " has a table past the file");
    return Field(uint64_t{at} + 48, "scene table");
}

// The size test covers the two header words read straight after it.
bool AetImageCheck::Run() {
    if (m_Size < 8) return Fail("the file has no header");
    const uint32_t count = U32(0);
    const uint32_t table = U32(4);
    Counted(0);
    if (!Array(table, count, 4, "scene table") || !Field(4, "scene table")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = uint64_t{table} + 4 * uint64_t{i};
        if (U32(entry) == 0) continue;  // a scene that is not there answers null
        if (!Scene(U32(entry)) || !Field(entry, "scene")) return false;
    }
    // Has to come last, because it compares the marks left by the whole walk.
    return CountsAndNamesKeptApart();
}

// Counts and names were checked with the bytes as they are in the file, and adding the base to a
// shared word would invalidate that. A count of 3 would become 4099 with a base of 4096, and a
// name could lose its closing NUL.
bool AetImageCheck::CountsAndNamesKeptApart() {
    for (size_t word = 0; word < m_Seen.size(); ++word) {
        if (m_Seen[word] && m_Counted[word]) {
            return Fail("the count at " + std::to_string(word * 4) + " is also an offset field");
        }
    }
    for (const auto& [at, length] : m_Names) {
        // Marks the words a name touches, even partly: 7 bytes at 10 end at byte 16 and cover
        // words 2 to 4.
        for (uint64_t word = at / 4; word <= (at + length - 1) / 4; ++word) {
            if (m_Seen[word]) return Fail("the name at " + std::to_string(at) + " overlaps an offset field");
        }
    }
    return true;
}

}  // namespace

// The image must already lie at its final place in the arena, since the base is taken from its
// address. Call it once per image: a second run would take arena offsets for file offsets.
bool AetImage_Relocate(uint8_t* image, uint64_t size, const char* label) {
    AetImageCheck check(image, size);
    if (!check.Run()) {
        VoPrintError("a2d: set %s is refused: %s\n", label != nullptr ? label : "?", check.Error().c_str());
        return false;
    }
    const uint32_t base = arena::OffsetOf(image);
    // With the image at arena offset 4096, a field holding 52 becomes 4148.
    for (uint32_t position : check.Fields()) {
        uint32_t value;
        std::memcpy(&value, image + position, 4);
        value += base;
        std::memcpy(image + position, &value, 4);
    }
    return true;
}
