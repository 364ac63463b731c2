/*
 * Builds chunked container images in memory, together with canned models, motions and light data
 * made from them. The emitters append to one data vector, and labels and pointer slots are
 * recorded as offsets into it, so a pointer can be written before its target exists. Build turns
 * the labels into offsets on a copy of the data and wraps it in an info header, a relocation table
 * and an end chunk. The model and motion writers use fixed label names within a shared namespace
 * per writer, so running one twice on the same writer throws. XwImage then places finished bytes
 * against a guard page.
 */
#include "datakit/xw_container_writer.h"

#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "framework/memory/arena.h"
#include "xw/motion/xw_motion_data.h"

namespace testsupport {

namespace {
// Size of the info chunk that Build writes ahead of the data: six 32-bit words. Labels and pointer
// values count from here, not from the start of the image.
constexpr uint32_t kDataBase = 24;

uint32_t TagWord(const std::string& tag) {
    if (tag.size() != 4) throw std::invalid_argument("chunk tags have four characters");
    uint32_t w;
    // Copying the bytes keeps the characters in reading order in the image, whatever the byte
    // order of the machine.
    std::memcpy(&w, tag.data(), 4);
    return w;
}

// The type of the argument fixes the number of bytes written, so callers cast or brace literals to
// the exact width. Bytes go out in the machine's own order.
template <class T>
void Append(std::vector<uint8_t>& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// Overwrites a word reserved earlier; all four bytes at that offset must already exist, since
// nothing grows here.
void Put(std::vector<uint8_t>& out, uint32_t at, uint32_t value) {
    std::memcpy(&out[at], &value, 4);
}
}  // namespace

XwContainerWriter::XwContainerWriter(const std::string& infoTag) : m_InfoTag(TagWord(infoTag)) {}

// Writes three words: tag, size and payload offset. The size stays zero until EndChunk and the
// payload offset until Build.
void XwContainerWriter::BeginChunk(const std::string& tag, const std::string& payloadLabel) {
    U32(TagWord(tag));
    // Taken after the tag and before the placeholder, so the stack holds the address of the size
    // word itself.
    m_OpenChunks.push_back(Position());
    U32(0);
    std::string label = payloadLabel;
    // The running number keeps these generated labels distinct, so unlabelled chunks can repeat a
    // tag freely.
    if (label.empty()) label = "#payload" + std::to_string(m_Anonymous++);
    m_PayloadWords.push_back({Position(), label});
    U32(0);
    // Has to come after the placeholder word: for a chunk opened at offset 0 the tag is at 0, the
    // size at 4, the payload word at 8, and the label lands on 12. A label given by the caller
    // must be defined by the caller before Build.
    if (payloadLabel.empty()) Label(label);
    ++m_Chunks;
}

// Closes the chunk opened last, so chunks nest like brackets.
void XwContainerWriter::EndChunk() {
    if (m_OpenChunks.empty()) throw std::logic_error("no chunk is open");
    const uint32_t sizeWord = m_OpenChunks.back();
    m_OpenChunks.pop_back();
    // The size leaves out the tag and the size word but counts the payload-offset word. A chunk at
    // offset 0 with one U32 of payload ends at 16, its size word is at 4, and the result is 16 - 4
    // - 4 = 8.
    Put(m_Data, sizeWord, Position() - sizeWord - 4);
}

void XwContainerWriter::U8(uint8_t v) {
    Append(m_Data, v);
}
void XwContainerWriter::U16(uint16_t v) {
    Append(m_Data, v);
}
void XwContainerWriter::I16(int16_t v) {
    Append(m_Data, v);
}
void XwContainerWriter::U32(uint32_t v) {
    Append(m_Data, v);
}
void XwContainerWriter::I32(int32_t v) {
    Append(m_Data, v);
}
void XwContainerWriter::F32(float v) {
    Append(m_Data, v);
}
void XwContainerWriter::Zeros(uint32_t count) {
    m_Data.insert(m_Data.end(), count, 0);
}

// Alignment is measured within the data part. As the data base is 24, an alignment of 4 or 8 also
// holds in the built image, but 16 does not. The alignment must not be zero.
void XwContainerWriter::Align(uint32_t alignment) {
    while (m_Data.size() % alignment != 0) m_Data.push_back(0);
}

// Records where the slot is, not where it points; the label may be defined before or after this
// call.
void XwContainerWriter::Ptr(const std::string& label) {
    m_Pointers.push_back({Position(), label});
    U32(0);
}

void XwContainerWriter::Label(const std::string& name) {
    // emplace leaves an existing entry alone and reports it through second, so a repeated name
    // throws instead of moving earlier pointers.
    if (!m_Labels.emplace(name, Position()).second)
        throw std::invalid_argument("label defined twice: " + name);
}

// Walks the layout and takes one number per letter, converting it to the width the letter asks
// for. The values must fit that type. Bytes written before a mismatch is found stay in the data.
void XwContainerWriter::Key(const char* layout, std::initializer_list<double> fields) {
    auto field = fields.begin();
    for (const char* c = layout; *c != '\0'; ++c) {
        // Padding takes no number from the list: layout "h_i" with {5, 1} writes 2 + 2 + 4 bytes
        // from two fields.
        if (*c == '_') {
            U16(0);
            continue;
        }
        if (field == fields.end()) throw std::invalid_argument("too few key fields");
        const double v = *field++;
        switch (*c) {
            case 'f':
                F32(static_cast<float>(v));
                break;
            case 'i':
                I32(static_cast<int32_t>(v));
                break;
            case 'u':
                // Going through int64_t lets a negative number wrap to its 32-bit pattern, -1
                // becoming 0xFFFFFFFF; converting a negative double straight to an unsigned type
                // is undefined.
                U32(static_cast<uint32_t>(static_cast<int64_t>(v)));
                break;
            case 'h':
                I16(static_cast<int16_t>(v));
                break;
            default:
                throw std::invalid_argument("unknown key field type");
        }
    }
    // Leftover numbers mean that layout and list disagree, so they are rejected like missing ones.
    if (field != fields.end()) throw std::invalid_argument("too many key fields");
}

// Throws for an undefined name, which is how Build refuses a pointer whose target was never
// labelled.
uint32_t XwContainerWriter::OffsetOf(const std::string& label) const {
    auto it = m_Labels.find(label);
    if (it == m_Labels.end()) throw std::invalid_argument("unknown label: " + label);
    return it->second;
}

std::vector<uint8_t> XwContainerWriter::Build() const {
    if (!m_OpenChunks.empty()) throw std::logic_error("a chunk is still open");
    // Padding and patching happen on a copy, so the writer is unchanged and Build can be called
    // again, also after more chunks.
    std::vector<uint8_t> data = m_Data;
    while (data.size() % 4 != 0) data.push_back(0);
    // Payload offsets are patched like pointers but get no relocation entry; they stay relative to
    // the data base.
    for (const Pointer& p : m_PayloadWords) Put(data, p.at, OffsetOf(p.label));
    std::vector<uint32_t> entries;
    for (const Pointer& p : m_Pointers) {
        Put(data, p.at, OffsetOf(p.label));
        // An entry is the position of the slot, not of its target. Entries follow the order of the
        // Ptr calls.
        entries.push_back(p.at);
    }
    // Raw entries go in unchecked after the real ones and are counted with them.
    entries.insert(entries.end(), m_Raw.begin(), m_Raw.end());

    std::vector<uint8_t> out;
    // Image offset of the relocation chunk, taken after the padding so that it starts on a word.
    // With 16 data bytes it is 24 + 16 = 40.
    const uint32_t table = kDataBase + static_cast<uint32_t>(data.size());
    Append(out, m_InfoTag);
    Append(out, uint32_t{16});
    Append(out, m_HasCount ? static_cast<uint32_t>(m_CountOverride) : static_cast<uint32_t>(m_Chunks));
    Append(out, kDataBase);
    Append(out, uint32_t{0});
    Append(out, table);
    out.insert(out.end(), data.begin(), data.end());
    Append(out, TagWord("RELO"));
    // Counts the two words that follow plus four bytes per entry: three entries give 8 + 12 = 20.
    Append(out, static_cast<uint32_t>(8 + entries.size() * 4));
    Append(out, static_cast<uint32_t>(entries.size()));
    Append(out, uint32_t{0});
    for (uint32_t e : entries) Append(out, e);
    Append(out, TagWord("XEND"));
    Append(out, uint32_t{8});
    Append(out, uint32_t{0});
    Append(out, uint32_t{0});
    return out;
}

XwImage::XwImage(const std::vector<uint8_t>& bytes) : m_Size(static_cast<uint32_t>(bytes.size())) {
    // The image ends (up to 3 alignment bytes) right before an inaccessible guard page, so a read
    // past it faults.
    const size_t rounded = bytes.empty() ? 4 : (bytes.size() + 3) & ~size_t{3};
    // Rounds up to whole pages. Empty input still takes four bytes, so m_Data stays in front of
    // the guard page.
    const size_t pages = (rounded + arena::kPageSize - 1) / arena::kPageSize * arena::kPageSize;
    // One page more than the image needs, to serve as the guard.
    m_Range = static_cast<uint8_t*>(arena::AllocatePages(pages + arena::kPageSize));
    if (m_Range == nullptr) throw std::runtime_error("no arena pages for a container image");
    mprotect(m_Range + pages, arena::kPageSize, PROT_NONE);
    // Pushes the image to the end of the writable pages. For 10 bytes, rounded is 12, so the copy
    // starts 12 bytes before the guard page and leaves 2 spare bytes. The start is a multiple of
    // four, with no larger alignment promised.
    m_Data = m_Range + pages - rounded;
    if (!bytes.empty()) std::memcpy(m_Data, bytes.data(), bytes.size());
}

XwImage::~XwImage() {
    // Frees from the start of the allocation; m_Data points somewhere inside it. Copying is
    // deleted because two owners would free the same pages.
    arena::FreePages(m_Range);
}

// One strip over the cube's twelve face triangles (vertex v at x, y, z = the signs of its bits 0,
// 1, 2), every triangle wound the same way seen from outside, so that back-face culling keeps
// exactly the faces turned to the eye.
const uint16_t kCubeStrip[14] = {3, 2, 0, 4, 1, 5, 7, 4, 6, 2, 7, 3, 1, 0};

namespace {

// A node's place under its parent: a translation, a turn about x (16-bit angle units) and one scale.
struct NodePlace {
    float at[3] = {0.0f, 0.0f, 0.0f};
    int32_t turnX = 0;
    float scale = 1.0f;
};

// Writes one node record of 144 bytes. Parent, child and sibling are indices into the node table,
// with -1 for none, so the records must be written back to back in index order. A negative palette
// marks the root.
void WriteNode(XwContainerWriter& w, int16_t palette, int16_t parent, int16_t child, int16_t sibling,
               const NodePlace& place, float radius) {
    // The root has no transform; the others move, and turn or scale where their place says so.
    uint32_t flags = palette < 0 ? 0x7 : 0x6;
    // A set bit stands for a part that is left out, so a turn clears 0x2 and a scale other than 1
    // clears 0x4. A node that is turned but not scaled gets 0x4; one with both gets 0.
    if (palette >= 0 && place.turnX != 0) flags &= ~0x2u;
    if (palette >= 0 && place.scale != 1.0f) flags &= ~0x4u;
    w.U32(flags);
    w.I16(palette);
    w.I16(parent);
    w.I16(child);
    w.I16(sibling);
    for (float v : place.at) w.F32(v);
    w.I32(place.turnX);
    w.I32(0);
    w.I32(0);
    for (int i = 0; i < 3; ++i) w.F32(place.scale);
    // Every fifth of the sixteen values is 1 (0, 5, 10 and 15), which makes a 4x4 identity matrix.
    for (int i = 0; i < 16; ++i) w.F32(i % 5 == 0 ? 1.0f : 0.0f);
    for (int i = 0; i < 3; ++i) w.F32(0);
    w.F32(radius);
    w.U32(0);
    for (int i = 0; i < 3; ++i) w.F32(1);
}

// Shorthand for a node that is only moved. The default radius is the square root of 3, the
// distance from the centre of the unit cube to a corner.
void WriteNode(XwContainerWriter& w, int16_t palette, int16_t parent, int16_t child, int16_t sibling,
               float x, float radius = 1.7320508f, float y = 0.0f) {
    NodePlace place;
    place.at[0] = x;
    place.at[1] = y;
    WriteNode(w, palette, parent, child, sibling, place, radius);
}

// Writes one 40-byte sub-mesh record: a bounding sphere at the origin, the node it hangs on, the
// matrix index and zeros.
void WriteSubMesh(XwContainerWriter& w, int32_t node, int32_t matrix, float radius = 1.7320508f) {
    for (int i = 0; i < 3; ++i) w.F32(0);
    w.F32(radius);
    w.I32(node);
    w.I32(matrix);
    w.I32(0);
    w.I32(0);
    w.I32(0);
    w.U32(0);
}

}  // namespace

// Passing the node count selects the longer overload, whose defaults supply the spacing and the
// absence of a plain colour.
void WriteCubeChunks(XwContainerWriter& w, uint32_t objectFlags, int32_t baseMapTexture, float childOffset) {
    WriteCubeChunks(w, objectFlags, baseMapTexture, childOffset, 3);
}

namespace {

// How the cube's eight vertices are laid out: the unit cube scaled by its half extents, the packed
// normal along the sign of one axis.
struct CubeGeometry {
    float halfExtents[3] = {1.0f, 1.0f, 1.0f};
    int32_t normalAxis = 0;
    // Borrowed, not owned: the list has to outlive the WriteCubeGeometry call that reads it.
    const std::vector<FigureNode>* figure = nullptr;  // places of single nodes, over the above
    float boundRadius = 0.0f;  // the bounding spheres' radius when set, else the half extents' length
    // The material's ambient and diffuse colour (A8R8G8B8) when nonzero: the colour the model shows
    // under the scene's ambient light and its lights alike (else a dark ambient and a warm diffuse).
    uint32_t diffuse = 0;
    // 2: the first sub-mesh drawn in the opaque pass, the second in the translucent one; 1: the
    // first alone.
    int32_t meshGroups = 2;
    // The material blends with what is under it (source alpha over it); a box drawn in the opaque
    // pass alone does not, so a software rasteriser never reads back the target under it.
    bool blended = true;
    // Without a set radius this is half the box's diagonal, so the sphere reaches the corners:
    // half extents 3, 4 and 12 give 13.
    float Radius() const {
        if (boundRadius > 0.0f) return boundRadius;
        return std::sqrt(halfExtents[0] * halfExtents[0] + halfExtents[1] * halfExtents[1] +
                         halfExtents[2] * halfExtents[2]);
    }
};

// Declared ahead of its definition because the public overload below calls it.
void WriteCubeGeometry(XwContainerWriter& w, uint32_t objectFlags, int32_t baseMapTexture, float childOffset,
                       int32_t nodeCount, float nodeSpacing, uint32_t plainColour, const CubeGeometry& shape);

}  // namespace

void WriteCubeChunks(XwContainerWriter& w, uint32_t objectFlags, int32_t baseMapTexture, float childOffset,
                     int32_t nodeCount, float nodeSpacing, uint32_t plainColour) {
    WriteCubeGeometry(w, objectFlags, baseMapTexture, childOffset, nodeCount, nodeSpacing, plainColour, CubeGeometry{});
}

namespace {

void WriteCubeGeometry(XwContainerWriter& w, uint32_t objectFlags, int32_t baseMapTexture, float childOffset,
                       int32_t nodeCount, float nodeSpacing, uint32_t plainColour, const CubeGeometry& shape) {
    // Nodes 0, 1 and 2 are written in any case, so a smaller count would disagree with the table.
    nodeCount = nodeCount < 3 ? 3 : nodeCount;
    const float radius = shape.Radius();
    w.BeginChunk("XZTL");
    w.I32(2);
    w.Ptr("tl.entries");
    w.Label("tl.entries");
    // Entry 0 carries both user values and modes (5, 1); entry 1 has no modes.
    w.U32(0xC00);
    w.U32(0);
    w.I16(5);
    w.I16(1);
    w.U32(0x11);
    w.U32(0x22);
    w.U32(0x200);
    w.U32(1);
    w.I16(7);
    w.I16(7);
    w.U32(0x33);
    w.U32(0x44);
    w.EndChunk();

    w.BeginChunk("XZOB");
    // Object header.
    for (int i = 0; i < 3; ++i) w.F32(0);
    w.F32(radius);
    // The header lists counts, each with a pointer to its table further down. A count here and the
    // number of records written at the label must change together.
    w.I32(1);
    w.Ptr("ob.materials");
    w.I32(1);
    w.Ptr("ob.arrays");
    w.I32(1);
    w.Ptr("ob.sets");
    w.I32(nodeCount);
    w.U32(0);
    w.Ptr("ob.nodes");
    // Palette size: nodes 1 and 2 use entries 0 and 1, and further nodes reuse entry 1, so it does
    // not grow with nodeCount.
    w.I32(2);
    w.I32(shape.meshGroups);
    w.Ptr("ob.groups");
    w.I32(1);
    w.U32(objectFlags);
    w.I32(nodeCount);
    w.Zeros(12);

    w.Label("ob.materials");
    w.U32(0x10000000);
    w.Ptr("ob.material0");
    w.Label("ob.arrays");
    w.U32(0x1);
    w.Ptr("ob.array0");
    w.Label("ob.sets");
    w.U32(0x1);
    w.Ptr("ob.set0");

    w.Label("ob.material0");
    w.U32(0x1);  // two-sided
    w.U32(0);
    w.Ptr("ob.colors");
    w.Ptr("ob.blend");
    // A plain cube has no texture stage: its vertex colour is its colour.
    w.U32(plainColour != 0 ? 0x0 : 0x2);
    // With a stage count of 0 the stage record is still written below, so the pointer after this
    // has a label to resolve to.
    w.I32(plainColour != 0 ? 0 : 1);
    w.Ptr("ob.stages");
    w.Label("ob.colors");
    w.U8(0x2);
    // Fills the single byte up to a word, which keeps the floats after it on word offsets.
    w.Zeros(3);
    const float colours[4][4] = {{0.2f, 0.2f, 0.2f, 1}, {0.8f, 0.6f, 0.4f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}};
    const auto channel = [](uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f; };
    // Red, green and blue come from the packed colour and its alpha is ignored: 0x80 in bits 16 to
    // 23 gives 128 / 255, about 0.502.
    const float own[4] = {channel(shape.diffuse, 16), channel(shape.diffuse, 8), channel(shape.diffuse, 0), 1.0f};
    // Replaces the first two rows, ambient and diffuse, when a colour is set. Zero means unset,
    // while opaque black, 0xFF000000, still counts as a colour.
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 4; ++i) w.F32(row <= 1 && shape.diffuse != 0 ? own[i] : colours[row][i]);
    w.F32(20);
    w.F32(0.5f);
    w.Label("ob.blend");
    w.U32(shape.blended ? 0x11 : 0x10);
    w.U16(5);
    w.U16(6);
    w.U16(2);
    w.U16(1);
    w.U32(0xFFFFFFFF);
    w.U16(1);
    w.U16(0);
    w.U16(7);
    w.U16(4);
    w.U8(0x80);
    w.Zeros(3);
    w.Label("ob.stages");
    w.U32(0x2);
    w.I32(baseMapTexture);
    w.I32(0);
    w.F32(1);
    w.F32(0);
    w.F32(0);
    w.F32(1);
    w.F32(1);
    w.U16(1);
    w.U16(1);
    w.U32(0);
    w.Ptr("ob.filter");
    w.Null();
    w.Null();
    w.Zeros(12);
    w.Label("ob.filter");
    w.U16(2);
    w.U16(2);
    w.U16(2);
    w.U16(1);

    w.Label("ob.array0");
    w.U32(kCubeFormat);
    w.U32(0);
    // The stride must equal what the vertex loop writes: position 12, normal 4, colour 4 and UV 8
    // make 28.
    w.I32(kCubeStride);
    w.I32(kCubeVertices);
    w.Ptr("ob.vertices");
    w.I32(2);
    w.Ptr("ob.palette");
    w.Zeros(20);
    w.Label("ob.palette");
    w.U32(0);
    w.U32(1);
    w.Label("ob.vertices");
    for (int v = 0; v < kCubeVertices; ++v) {
        // Vertex 5 has bits 0 and 2 set, so it sits at (+, -, +). kCubeStrip relies on this
        // numbering.
        const float x = (v & 1) ? 1.0f : -1.0f, y = (v & 2) ? 1.0f : -1.0f, z = (v & 4) ? 1.0f : -1.0f;
        const float signs[3] = {x, y, z};
        w.F32(x * shape.halfExtents[0]);
        w.F32(y * shape.halfExtents[1]);
        w.F32(z * shape.halfExtents[2]);
        // Packed normal along the sign of the vertex on the normal axis: 511 or -511 (0x201) in
        // that axis's ten bits (x in bits 0..9, y in 10..19, z in 20..29).
        w.U32((signs[shape.normalAxis] > 0 ? 0x1FFu : 0x201u) << (10 * shape.normalAxis));
        // Without a plain colour the vertices differ in blue alone, from 0xFF000000 for vertex 0
        // to 0xFF000070 for vertex 7.
        w.U32(plainColour != 0 ? plainColour : 0xFF000000u | static_cast<uint32_t>(v) * 0x10);
        w.F32(x > 0 ? 1.0f : 0.0f);
        w.F32(y > 0 ? 1.0f : 0.0f);
    }

    w.Label("ob.set0");
    w.U32(0);
    w.I32(kCubeIndices);
    w.I32(1);
    w.Ptr("ob.lengths");
    w.Ptr("ob.indices");
    w.Zeros(12);
    w.Label("ob.lengths");
    w.U16(kCubeIndices);
    // The single 16-bit length leaves the position two bytes past a word, so this adds two zero
    // bytes before the indices.
    w.Align(4);
    w.Label("ob.indices");
    for (uint16_t i : kCubeStrip) w.U16(i);
    w.Align(4);

    w.Label("ob.nodes");
    // Gives a node its place: x from the caller, unless the figure lists the node, in which case
    // all three coordinates are replaced. If a node is listed twice, the later entry wins. The
    // root does not come through here, so an entry for node 0 has no effect.
    const auto place = [&](int32_t node, float x) {
        NodePlace at;
        at.at[0] = x;
        if (shape.figure != nullptr)
            for (const FigureNode& f : *shape.figure) {
                if (f.node != node) continue;
                for (int axis = 0; axis < 3; ++axis) at.at[axis] = f.at[axis];
                // Half of the 65536 units that make a full turn.
                at.turnX = f.turned ? 32768 : 0;
                at.scale = f.hidden ? 0.0f : 1.0f;
            }
        return at;
    };
    // The root points to node 1, and the children are chained by their sibling index. Five nodes
    // give 1, 2, 3, 4 and then -1.
    WriteNode(w, -1, -1, 1, -1, NodePlace{}, radius);
    WriteNode(w, 0, 0, -1, 2, place(1, childOffset), radius);
    WriteNode(w, 1, 0, -1, nodeCount > 3 ? 3 : -1, place(2, -childOffset), radius);
    // Further children of the root, node k at x = k x nodeSpacing.
    for (int32_t k = 3; k < nodeCount; ++k)
        WriteNode(w, 1, 0, -1, static_cast<int16_t>(k + 1 < nodeCount ? k + 1 : -1),
                  place(k, static_cast<float>(k) * nodeSpacing), radius);

    // The header's group count is meshGroups itself, while one or two records are written here, so
    // the value has to be 1 or 2.
    w.Label("ob.groups");
    w.U32(0x101);
    w.I32(1);
    w.Ptr("ob.sub0");
    w.I32(0);
    w.Null();
    if (shape.meshGroups > 1) {
        w.U32(0x102);
        w.I32(1);
        w.Ptr("ob.sub1");
        w.I32(1);
        // The label is defined under the same condition further down; a pointer written without it
        // would make Build throw.
        w.Ptr("ob.words");
    }
    w.Label("ob.sub0");
    // Matrix 0 is the palette entry of node 1, the node this sub-mesh hangs on.
    WriteSubMesh(w, 1, 0, radius);
    if (shape.meshGroups > 1) {
        w.Label("ob.sub1");
        // Matrix -1 is the identity: over an array that is not skinned it leaves the vertices in
        // view space, around the eye. The plain cube places the sub-mesh by its node's palette entry.
        WriteSubMesh(w, 2, plainColour != 0 ? 1 : -1, radius);
        w.Label("ob.words");
        w.U32(0xABCD);
    }
    w.EndChunk();
}

}  // namespace

std::vector<uint8_t> MakeCubeModel(uint32_t objectFlags, int32_t baseMapTexture) {
    XwContainerWriter w;
    WriteCubeChunks(w, objectFlags, baseMapTexture);
    return w.Build();
}

// The extra nodes enlarge the hierarchy without drawing anything, as the sub-meshes stay on nodes
// 1 and 2. With five nodes and a spacing of 1.5, nodes 3 and 4 sit at x = 4.5 and 6.
std::vector<uint8_t> MakeManyNodeCubeModel(int32_t nodeCount, float nodeSpacing) {
    XwContainerWriter w;
    WriteCubeChunks(w, 0, 0, 2.0f, nodeCount, nodeSpacing);
    return w.Build();
}

std::vector<uint8_t> MakePlainCubeModel(uint32_t colour, int32_t nodeCount, float nodeSpacing) {
    return MakeSizedPlainCubeModel(colour, 1.0f, nodeCount, nodeSpacing);
}

// The two cubes stay at x = 2 and -2 whatever their size, so they overlap once halfSize exceeds 2.
// A colour of 0 counts as unset and yields the textured material.
std::vector<uint8_t> MakeSizedPlainCubeModel(uint32_t colour, float halfSize, int32_t nodeCount, float nodeSpacing) {
    CubeGeometry shape;
    for (float& extent : shape.halfExtents) extent = halfSize;
    // The scene's ambient light falls on the material's ambient colour: a grey one would leave the
    // faces turned from the lights near black whatever the cube's colour.
    shape.diffuse = colour;
    XwContainerWriter w;
    WriteCubeGeometry(w, kCubeMaterialKinds, 0, 2.0f, nodeCount, nodeSpacing, colour, shape);
    return w.Build();
}

// Must stay in step with the stride and the vertex loop in MakeSkinnedModel, which test the same
// two options. The defaults give 0x7403; packed weights with blend indices give 0x7C03.
uint32_t SkinnedFormat(const SkinnedModelOptions& o) {
    return 0x1u | 0x7000u | 0x2u | (o.packedWeights ? 0x800u : 0u) | (o.blendIndices ? 0x400u : 0u);
}

std::vector<uint8_t> MakeSkinnedModel(const SkinnedModelOptions& o) {
    XwContainerWriter w;
    const int32_t count = static_cast<int32_t>(o.vertices.size());
    // Position, weights, optional indices and normal: 40 bytes with the default options, 32 with
    // packed weights.
    const int32_t stride = 12 + (o.packedWeights ? 4 : 12) + (o.blendIndices ? 4 : 0) + 12;
    // Three strip indices per vertex triple (at least one strip of three).
    std::vector<uint16_t> strip;
    // Wraps around when there are fewer than three vertices: two give 0, 1, 0, and none gives
    // three zeros.
    for (int32_t i = 0; i < 3; ++i) strip.push_back(static_cast<uint16_t>(count > 0 ? i % count : 0));
    w.BeginChunk("XZOB");
    for (int i = 0; i < 3; ++i) w.F32(0);
    w.F32(2.0f);
    w.I32(1);
    w.Ptr("sk.materials");
    w.I32(1);
    w.Ptr("sk.arrays");
    w.I32(1);
    w.Ptr("sk.sets");
    w.I32(3);
    w.U32(0);
    w.Ptr("sk.nodes");
    // Taken from the options as it is; the nodes below use palette entries 0 and 1 whatever it
    // says.
    w.I32(o.paletteSize);
    w.I32(1);
    w.Ptr("sk.groups");
    w.I32(1);
    w.U32(o.objectFlags);
    w.I32(3);
    w.Zeros(12);

    w.Label("sk.materials");
    w.U32(0x10000000);
    w.Ptr("sk.material0");
    w.Label("sk.arrays");
    w.U32(0x1);
    w.Ptr("sk.array0");
    w.Label("sk.sets");
    w.U32(0x1);
    w.Ptr("sk.set0");
    w.Label("sk.material0");
    w.U32(0);
    w.U32(0);
    w.Ptr("sk.colors");
    w.Null();
    w.U32(0);
    w.I32(0);
    w.Null();
    w.Label("sk.colors");
    w.Zeros(4);
    for (int i = 0; i < 16; ++i) w.F32(1.0f);
    w.F32(0);
    w.F32(0);

    w.Label("sk.array0");
    w.U32(SkinnedFormat(o));
    w.U32(0);
    w.I32(stride);
    w.I32(count);
    w.Ptr("sk.vertices");
    w.I32(static_cast<int32_t>(o.table.size()));
    w.Ptr("sk.table");
    w.Zeros(20);
    w.Label("sk.table");
    for (uint32_t t : o.table) w.U32(t);
    // An empty table keeps its count of 0 but still gets one word, so its label does not coincide
    // with that of the vertices.
    if (o.table.empty()) w.U32(0);
    w.Label("sk.vertices");
    for (const SkinnedVertex& v : o.vertices) {
        for (float f : v.position) w.F32(f);
        if (o.packedWeights) {
            uint32_t packed = 0;
            // Each weight is scaled to 511, rounded by adding a half and cut to ten bits. Weights
            // (0.5, 0.5, 0) become 256, 256 and 0, packed as 0x40100. The rounding suits weights
            // from 0 to 1.
            for (int k = 0; k < 3; ++k)
                packed |= (static_cast<uint32_t>(static_cast<int32_t>(v.weights[k] * 511.0f + 0.5f)) & 0x3FFu) << (10 * k);
            w.U32(packed);
        } else {
            for (float f : v.weights) w.F32(f);
        }
        if (o.blendIndices)
            for (uint8_t b : v.indices) w.U8(b);
        for (float f : v.normal) w.F32(f);
    }

    w.Label("sk.set0");
    w.U32(0);
    w.I32(static_cast<int32_t>(strip.size()));
    w.I32(1);
    w.Ptr("sk.lengths");
    w.Ptr("sk.indices");
    w.Zeros(12);
    w.Label("sk.lengths");
    w.U16(static_cast<uint16_t>(strip.size()));
    w.Align(4);
    w.Label("sk.indices");
    for (uint16_t i : strip) w.U16(i);
    // Three 16-bit indices take six bytes, so two zero bytes follow and the node table starts on a
    // word.
    w.Align(4);

    w.Label("sk.nodes");
    WriteNode(w, -1, -1, 1, -1, 0);
    WriteNode(w, 0, 0, -1, 2, 2);
    WriteNode(w, 1, 0, -1, -1, -2);

    w.Label("sk.groups");
    w.U32(0x201);
    w.I32(1);
    w.Ptr("sk.sub0");
    w.I32(0);
    w.Null();
    w.Label("sk.sub0");
    WriteSubMesh(w, 1, -1);
    w.EndChunk();
    return w.Build();
}

std::vector<uint8_t> MakeNodeMotion() {
    XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(0x1 | 0x40000);
    w.F32(0);
    w.F32(30);
    w.I32(3);
    w.Ptr("mo.channels");
    w.Label("mo.channels");
    struct Channel {
        uint32_t target, keyWord;
        const char* keys;
    };
    // Target word, key type and key label of each channel. The type has to match the layout used
    // for the keys below: 2 for linear, 32 for Hermite.
    const Channel channels[3] = {
        {0x700, 2, "mo.translation"}, {0x10 | 0x3800, 2, "mo.rotation"}, {0x38000, 32, "mo.scale"}};
    for (const Channel& c : channels) {
        w.U32(c.target);
        w.U32(c.keyWord | 0x40000);  // the channel's own wrap: repeat
        w.I32(1);
        w.F32(0);
        w.F32(30);
        w.F32(0);
        w.F32(30);
        // The key count, which must match the number of Key calls under the channel's label.
        w.U32(2);
        w.U32(0);
        w.Ptr(c.keys);
    }
    w.Label("mo.translation");
    w.Key(kKeyVector, {0, 0, 0, 0});
    w.Key(kKeyVector, {30, 3, 0, -3});
    w.Label("mo.rotation");
    w.Key(kKeyAngles16, {0, 0, 0, 0});
    // The frame is a 16-bit integer in this layout too. The second angle goes from 0 to 16384, a
    // quarter turn.
    w.Key(kKeyAngles16, {30, 0, 16384, 0});
    w.Label("mo.scale");
    w.Key(kKeyFloatHermite, {0, 1, 0, 0});
    w.Key(kKeyFloatHermite, {30, 2, 0, 0});
    w.EndChunk();
    return w.Build();
}

// Ends on the "channels" label, so the channel records must be the next thing written.
void WriteClampedMotionHeader(XwContainerWriter& w, uint32_t kind, int32_t channels) {
    w.U32(kind | 0x20000u);  // clamped wrap
    w.F32(0.0f);
    w.F32(10.0f);
    w.I32(channels);
    w.Ptr("channels");
    w.Label("channels");
}

// The keys follow the record directly, so a second channel could not sit next to the first, and
// its "keys" label would throw as a duplicate. One call per writer is the limit.
void WriteFloatChannel(XwContainerWriter& w, uint32_t target, float a, float b) {
    w.U32(target);
    w.U32(2u | 0x20000u);  // linear keys, clamped
    w.I32(0);
    for (float f : {0.0f, 10.0f, 0.0f, 10.0f}) w.F32(f);
    w.U32(2);
    w.U32(0);
    w.Ptr("keys");
    w.Label("keys");
    w.Key(kKeyFloat, {0.0, a});
    w.Key(kKeyFloat, {10.0, b});
}

std::vector<uint8_t> LightMotionContainer(uint32_t type, const std::vector<uint32_t>& fields,
                                          uint32_t intensityChannel) {
    XwContainerWriter w;
    w.BeginChunk("XZLI");
    w.U32(type);
    w.Ptr("light");
    w.Label("light");
    w.U32(0);
    for (float f : {0.5f, 0.25f, 1.0f, 0.75f, 2.0f}) w.F32(f);
    for (uint32_t word : fields) w.U32(word);
    // Pads the light data to 68 bytes. The zero word and five floats take 24, which leaves room
    // for at most eleven fields; three fields are followed by 32 zero bytes.
    w.Zeros(68 - 24 - 4 * static_cast<uint32_t>(fields.size()));
    w.EndChunk();
    w.BeginChunk("XZML");
    // With no channel the label is still defined, so the header's pointer resolves and its count
    // of 0 says there is nothing to read.
    WriteClampedMotionHeader(w, XW_MOTION_LIGHT, intensityChannel != 0 ? 1 : 0);
    // Intensity keys (0, 2) and (10, 4).
    if (intensityChannel != 0) WriteFloatChannel(w, intensityChannel, 2.0f, 4.0f);
    w.EndChunk();
    return w.Build();
}

// Each chunk takes 16 bytes and has a size word of 8. Tags may repeat, but one without exactly
// four characters throws.
std::vector<uint8_t> MakeTaggedChunks(const std::vector<std::string>& tags, const std::string& info) {
    XwContainerWriter w(info);
    uint32_t n = 0;
    for (const std::string& tag : tags) {
        w.BeginChunk(tag);
        w.U32(++n);
        w.EndChunk();
    }
    return w.Build();
}

// All choices come from the caller's generator, so the same seed and the same sequence of calls
// give the same damage. The input must not be empty, as its size is used as a divisor.
std::vector<uint8_t> DamagedImage(const std::vector<uint8_t>& good, std::mt19937& random, bool truncate) {
    std::vector<uint8_t> bytes = good;
    if (truncate) {
        // The remainder is below the full size, so the copy always loses at least one byte and may
        // end up empty.
        bytes.resize(random() % good.size());
    } else {
        // One to four writes, which may hit the same byte twice or store the value already there,
        // so the copy can differ in fewer places or none.
        const int damages = 1 + static_cast<int>(random() % 4);
        for (int d = 0; d < damages; ++d)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random() % 3 == 0 ? 0xFF : random());
    }
    return bytes;
}

std::vector<uint8_t> MakePlainBoxModel(const PlainBoxOptions& options) {
    CubeGeometry shape;
    for (int axis = 0; axis < 3; ++axis) shape.halfExtents[axis] = options.halfExtents[axis];
    shape.normalAxis = 1;
    shape.diffuse = options.colour;
    // One sub-mesh, drawn in the opaque pass: a second one would be the same box in the same place,
    // and a sky or a ground covering the screen would be shaded twice a frame.
    shape.meshGroups = 1;
    shape.blended = false;
    XwContainerWriter w;
    // A child offset of 0 puts both child nodes on the origin, which centres the box there. The
    // flags name the opaque pass alone, in line with the single mesh group.
    WriteCubeGeometry(w, kPlainBoxMaterialKinds, 0, 0.0f, 3, 1.0f, options.colour, shape);
    return w.Build();
}

std::vector<uint8_t> MakeFigureModel(const FigureModelOptions& options) {
    CubeGeometry shape;
    for (int axis = 0; axis < 3; ++axis) shape.halfExtents[axis] = options.boxHalfExtents[axis];
    // Points into the caller's options, which live until this function returns.
    shape.figure = &options.nodes;
    shape.diffuse = options.colour;
    shape.boundRadius = options.boundRadius;
    XwContainerWriter w;
    // Offset and spacing are both 0, so a node missing from the list stays at the root. The shape
    // keeps its two mesh groups, which draw the box on node 1 and on node 2.
    WriteCubeGeometry(w, kCubeMaterialKinds, 0, 0.0f, options.nodeCount, 0.0f, options.colour, shape);
    return w.Build();
}

}  // namespace testsupport
