// Fixture writer for the graphics library's chunked containers (models, motions, cameras, lights,
// light lists, morph target sets): any chunk of any tag, with pointer fields that become
// relocation entries relative to the data base. Canned uses build a one-cube model and a motion.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

class XwContainerWriter {
public:
    // "XZIF" for models and motions, "XLIF" for light lists; any tag for damaged cases.
    explicit XwContainerWriter(const std::string& infoTag = "XZIF");

    // Opens a data chunk at the current position. Its payload starts right after the chunk's
    // payload-offset word, or at payloadLabel (anywhere in the data part) when one is given.
    void BeginChunk(const std::string& tag, const std::string& payloadLabel = "");
    // Closes it: its size word covers everything written since its size word.
    void EndChunk();

    // Emitters at the current position of the data part (inside a chunk or between chunks).
    void U8(uint8_t v);
    void U16(uint16_t v);
    void I16(int16_t v);
    void U32(uint32_t v);
    void I32(int32_t v);
    void F32(float v);
    void Zeros(uint32_t count);
    void Align(uint32_t alignment);
    // A pointer slot to a label (resolved at Build, listed for relocation).
    void Ptr(const std::string& label);
    // A null pointer slot (zero, not listed).
    void Null() { U32(0); }
    // Names the current position.
    void Label(const std::string& name);

    // Key layouts of the motions: one character per field, 'f' f32, 'i' i32, 'u' u32, 'h' i16,
    // '_' two unread bytes.
    void Key(const char* layout, std::initializer_list<double> fields);

    // Data-base offset of a label, or of the current position.
    uint32_t OffsetOf(const std::string& label) const;
    uint32_t Position() const { return static_cast<uint32_t>(m_Data.size()); }
    // Adds a raw relocation entry (the low two bits may be set) for damaged or edge cases.
    void RawRelocation(uint32_t entry) { m_Raw.push_back(entry); }
    // Overrides the info chunk's chunk count (default: the chunks begun).
    void SetChunkCount(int32_t count) {
        m_CountOverride = count;
        m_HasCount = true;
    }

    // info chunk, data part, relocation chunk, "XEND". The data base is at byte 24.
    std::vector<uint8_t> Build() const;

private:
    struct Pointer {
        uint32_t at;
        std::string label;
    };
    uint32_t m_InfoTag;
    std::vector<uint8_t> m_Data;
    std::map<std::string, uint32_t> m_Labels;
    std::vector<Pointer> m_Pointers;
    std::vector<Pointer> m_PayloadWords;  // chunk payload-offset words to patch
    std::vector<uint32_t> m_Raw;
    std::vector<uint32_t> m_OpenChunks;  // positions of open chunks' size words
    int32_t m_Chunks = 0;
    int32_t m_CountOverride = 0;
    bool m_HasCount = false;
    int m_Anonymous = 0;
};

inline constexpr const char* kKeyFloat = "ff";
inline constexpr const char* kKeyFloatBezier = "ffffff";
inline constexpr const char* kKeyFloatHermite = "ffff";
inline constexpr const char* kKeyAngle32 = "fi";
inline constexpr const char* kKeyAngle32Bezier = "fiffff";
inline constexpr const char* kKeyAngle32Hermite = "fiff";
inline constexpr const char* kKeyAngle16 = "hh";
inline constexpr const char* kKeyAngle16Hermite = "hhff";
inline constexpr const char* kKeyAngles16 = "hhhh";
inline constexpr const char* kKeyAngles32 = "fiii";
inline constexpr const char* kKeyQuaternion = "fffff";
inline constexpr const char* kKeyVector = "ffff";
inline constexpr const char* kKeyVisibility = "h_i";
inline constexpr const char* kKeyUnsigned = "fu";
inline constexpr const char* kKeyInteger = "fi";
inline constexpr const char* kKeyTwoFloats = "fff";
inline constexpr const char* kKeyTwoWords = "fuu";

// A copy of container bytes in arena pages of its own, ending at the last page, freed with the
// object.
class XwImage {
public:
    explicit XwImage(const std::vector<uint8_t>& bytes);
    ~XwImage();
    XwImage(const XwImage&) = delete;
    XwImage& operator=(const XwImage&) = delete;
    uint8_t* data() const { return m_Data; }
    uint32_t size() const { return m_Size; }

private:
    uint8_t* m_Range = nullptr;
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};

// The one-cube model: an "XZTL" chunk (two textures) before the "XZOB" chunk. The object has one
// standard material with a colour block, a blend block and a base-map stage; one vertex array of
// 8 vertices (position, packed normal, colour 0, one UV set: format 0x1000D, stride 28) whose
// palette table is {0, 1}; one strip set of 14 indices; three nodes (root, two children); palette
// size 2; two mesh groups (passes 0x1 and 0x2) of one sub-mesh each.
inline constexpr uint32_t kCubeFormat = 0x1000D;
inline constexpr int32_t kCubeStride = 28;
inline constexpr int32_t kCubeVertices = 8;
inline constexpr int32_t kCubeIndices = 14;
extern const uint16_t kCubeStrip[14];
// objectFlags goes into the object's flags word (its low three bits are the material kinds the
// model entries draw by pass: kCubeMaterialKinds draws both groups, 0 draws in no pass);
// baseMapTexture is the texture-list index the base-map stage samples.
inline constexpr uint32_t kCubeMaterialKinds = 0x3;
// The opaque pass's group alone.
inline constexpr uint32_t kPlainBoxMaterialKinds = 0x1;
std::vector<uint8_t> MakeCubeModel(uint32_t objectFlags = 0, int32_t baseMapTexture = 0);
// The cube's chunks without the container, written into w (for containers with more chunks);
// childOffset: how far along x the two child nodes sit (+ for node 1, - for node 2).
void WriteCubeChunks(XwContainerWriter& w, uint32_t objectFlags = 0, int32_t baseMapTexture = 0,
                     float childOffset = 2.0f);
// The same with `nodeCount` nodes (at least 3): nodes 3 and on are further children of the root,
// node k at x = k x nodeSpacing.
// A nonzero plainColour (A8R8G8B8) gives every vertex that colour and the material no texture stage,
// and the second sub-mesh the palette index of its node (1) for matrix index (else -1).
void WriteCubeChunks(XwContainerWriter& w, uint32_t objectFlags, int32_t baseMapTexture, float childOffset,
                     int32_t nodeCount, float nodeSpacing = 1.0f, uint32_t plainColour = 0);
std::vector<uint8_t> MakeManyNodeCubeModel(int32_t nodeCount, float nodeSpacing = 1.0f);
// A cube of one colour that draws in both environment passes, with `nodeCount` nodes as above; the
// colour is also its material's ambient and diffuse colour.
std::vector<uint8_t> MakePlainCubeModel(uint32_t colour, int32_t nodeCount = 3, float nodeSpacing = 1.0f);
// A box of the plain cube's kind of the given half extents, centred on the model's origin, one
// sub-mesh drawn in the opaque pass without blending, with bounding spheres that enclose it and vertex normals along
// y (up on the top face), for grounds, slabs and skies; its colour is its vertices' and its
// material's ambient and diffuse colour (what a lit model shows under the scene's ambient light and
// its lights).
struct PlainBoxOptions {
    uint32_t colour = 0xFFFFFFFFu;
    float halfExtents[3] = {1.0f, 1.0f, 1.0f};
};
std::vector<uint8_t> MakePlainBoxModel(const PlainBoxOptions& options);
// A figure of the plain cube's kind laid out node by node: each listed node at its place under the
// root, turned half a turn about z where asked (its y pointing down and its x to the other side)
// or hidden (scale 0); unlisted nodes stay at the root. Its box (of the half extents, in a material
// of its colour, ambient and diffuse) is drawn on nodes 1 and 2.
struct FigureNode {
    int32_t node = 0;
    float at[3] = {0.0f, 0.0f, 0.0f};
    bool turned = false;
    bool hidden = false;
};
struct FigureModelOptions {
    uint32_t colour = 0xFFFFFFFFu;
    int32_t nodeCount = 3;
    std::vector<FigureNode> nodes;
    float boxHalfExtents[3] = {1.0f, 1.0f, 1.0f};
    float boundRadius = 2.0f;  // of the bounding spheres, enclosing the figure from its root
};
std::vector<uint8_t> MakeFigureModel(const FigureModelOptions& options);
// The plain cube with its corners at +-halfSize (the plain cube's are at +-1) and bounding spheres
// that enclose it.
std::vector<uint8_t> MakeSizedPlainCubeModel(uint32_t colour, float halfSize, int32_t nodeCount = 3, float nodeSpacing = 1.0f);

// A model whose one vertex array is skinned on the processor (object flag 0x10): vertices of
// position, weights (three floats, or packed 10-bit fields with 0x800), blend indices (four bytes
// with 0x400) and a float normal; the palette table and the cube's three nodes (palette size 2);
// one instance mesh group (flags 0x201) whose sub-mesh sits on node 1. Fields give each vertex.
struct SkinnedVertex {
    float position[3];
    float weights[3];         // packed as round(w x 511) with packedWeights
    uint8_t indices[4];       // written only with blendIndices
    float normal[3];
};
struct SkinnedModelOptions {
    bool packedWeights = false;
    bool blendIndices = true;
    std::vector<uint32_t> table = {0, 1};
    std::vector<SkinnedVertex> vertices;
    uint32_t objectFlags = 0x11;
    int32_t paletteSize = 2;
};
uint32_t SkinnedFormat(const SkinnedModelOptions& options);
std::vector<uint8_t> MakeSkinnedModel(const SkinnedModelOptions& options);

// Small chunks in the given tag order, each with a four-byte payload numbering it (1, 2, 3, ...).
std::vector<uint8_t> MakeTaggedChunks(const std::vector<std::string>& tags, const std::string& info = "XZIF");

// A copy of a valid image for the seeded mutation tests: cut to a random length when truncate is
// set, else with one to four bytes overwritten (a third of them with 0xFF).
std::vector<uint8_t> DamagedImage(const std::vector<uint8_t>& good, std::mt19937& random, bool truncate);

// A camera or light motion chunk's header: the motion word kind | clamp over frames 0 to 10 and
// the channel count, its channels to follow at the label "channels".
void WriteClampedMotionHeader(XwContainerWriter& w, uint32_t kind, int32_t channels);
// One channel of the given target with float keys (0, a), (10, b), linear, clamped over frames
// 0 to 10; its keys at the label "keys".
void WriteFloatChannel(XwContainerWriter& w, uint32_t target, float a, float b);
// A light motion container ("XZLI" light of the type with its fields, "XZML" motion over frames 0
// to 10): light data of 68 bytes, word 0, colour (0.5, 0.25, 1, 0.75), intensity 2, then the
// type's fields from byte 24. A nonzero intensityChannel adds intensity keys (0, 2), (10, 4).
std::vector<uint8_t> LightMotionContainer(uint32_t type, const std::vector<uint32_t>& fields,
                                          uint32_t intensityChannel = 0);

// A node motion ("XZMO", motion word 0x1 | repeat 0x40000, frames 0 to 30) with three channels:
// translation (vector keys, linear), rotation (three 16-bit angles, linear) and scale (float
// keys, Hermite), each with two keys at frames 0 and 30.
std::vector<uint8_t> MakeNodeMotion();

}  // namespace testsupport
