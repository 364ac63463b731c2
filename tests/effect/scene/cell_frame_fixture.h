// Cell frame data sets for tests: a cell tree, flat and Gouraud units, crops, crop animations,
// hit rectangles and coordinate systems written with the chunk writer into one node's essences.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/core/essence/qmx_ref_id.h"
#include "effect/scene/qdt_cell_frame.h"
#include "effect_node_fixture.h"

namespace celltest {

using testsupport::ChunkBody;

// The kind takes the bits from QMX_REF_KIND_SHIFT up and n the bits below. n is not masked, so a
// number large enough to reach the shift would change the kind.
inline uint32_t Code(uint32_t kind, uint32_t n = 0) {
    return (kind << QMX_REF_KIND_SHIFT) | n;
}

struct CellDef {
    uint32_t kind = 3;
    int32_t index = 0;
    float x = 0, y = 0, z = 0, rotation = 0, scaleX = 1, scaleY = 1;
    std::vector<CellDef> children;
};

struct ElementDef {
    uint32_t kind = 3;  // 3 flat, 5 Gouraud
    uint32_t textureRef = 0;
    int32_t textureIndex = 0;
    int32_t flip = 0;
    int32_t renderState = 0;
    int32_t colourMode = 5;
    float width = 10, height = 10, x = 0, y = 0;
    uint32_t flags = 0;
    // A flat element writes colours[0] alone; kind 5 writes all four in this order.
    uint32_t colours[4] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
};

struct CropDef {
    int32_t textureItem = 0;
    float ul = 0, vt = 0, ur = 1, vb = 1;
};

struct FrameDef {
    int32_t crop;
    int32_t duration;
};

struct AnimDef {
    std::vector<FrameDef> frames;
    bool loop = false;
};

struct FrameData {
    _qdtCellFrameInfo info{0.0f, 8};
    std::vector<CellDef> cells;  // top level
    std::vector<std::vector<ElementDef>> flat, gouraud;
    // One crop spanning 0 to 1 both ways, so crop 0 exists unless a test replaces the list.
    std::vector<CropDef> crops{CropDef{}};
    std::vector<AnimDef> anims;
    std::vector<_qdtCellHitRect> rects;
    std::vector<_qdtCellCoordinates> coordinates;
    // Decides only whether FrameNode lists the shot, trans and rect essences. FrameBlocks writes
    // those three blocks either way.
    bool shootable = false;
    int32_t dataId = 0;
    int32_t blendMode = 0;
};

// Writes the cells depth first with labels cell0, cell1, ... in that order.
class CellWriter {
public:
    // Counts the whole tree up front, so Count() is right before Write has run. FrameBlocks
    // depends on this because the count goes out ahead of the cells. Write must be given the same
    // cells, or count and records disagree.
    explicit CellWriter(const std::vector<CellDef>& top) { Number(top); }
    void Write(ChunkBody& b, const std::vector<CellDef>& top) {
        m_Next = 0;
        WriteChain(b, top);
    }
    int Count() const { return m_Count; }

private:
    void Number(const std::vector<CellDef>& chain) {
        for (const CellDef& c : chain) {
            ++m_Count;
            Number(c.children);
        }
    }
    // Labels of a chain's cells given the first one's number.
    std::vector<int> Labels(const std::vector<CellDef>& chain, int first) const {
        std::vector<int> out;
        int n = first;
        for (const CellDef& c : chain) {
            out.push_back(n);
            // Depth-first numbering puts a cell's whole subtree before its next sibling. With
            // first = 0, a cell with two children is 0, the children are 1 and 2, and the next
            // cell of the chain is 3.
            n += 1 + Size(c.children);
        }
        return out;
    }
    static int Size(const std::vector<CellDef>& chain) {
        int n = 0;
        for (const CellDef& c : chain) n += 1 + Size(c.children);
        return n;
    }
    // Writes a link to another cell; a negative label stands for no such cell and becomes a zero
    // word.
    static void Slot(ChunkBody& b, int label) {
        if (label < 0)
            b.Word(0);
        else
            b.Pointer("cell" + std::to_string(label));
    }
    void WriteChain(ChunkBody& b, const std::vector<CellDef>& chain) {
        // Taken before the loop, because m_Next moves on through each subtree. When cell i and its
        // descendants are written, m_Next has reached labels[i + 1], so forward links match labels
        // that are placed later.
        const std::vector<int> labels = Labels(chain, m_Next);
        for (size_t i = 0; i < chain.size(); ++i) {
            const CellDef& c = chain[i];
            const int self = m_Next++;
            // The first child is written straight after its parent, hence self + 1. An empty list
            // leaves both child links zero.
            const std::vector<int> kids = Labels(c.children, self + 1);
            b.Label("cell" + std::to_string(self));
            b.Word(Code(7, uint32_t(self)));
            Slot(b, kids.empty() ? -1 : kids.front());
            Slot(b, kids.empty() ? -1 : kids.back());
            Slot(b, i + 1 < chain.size() ? labels[i + 1] : -1);
            Slot(b, i > 0 ? labels[i - 1] : -1);
            b.Word(Code(c.kind));
            b.Word(uint32_t(c.index));
            for (float f : {c.x, c.y, c.z, c.rotation, c.scaleX, c.scaleY}) b.Float(f);
            b.Word(0);
            b.Word(0xFFFFFFFFu);
            // The children come only after the parent's last word. Recursing any earlier would
            // split the parent's record with its children's records.
            WriteChain(b, c.children);
        }
    }
    int m_Count = 0;
    int m_Next = 0;
};

inline void WriteElements(ChunkBody& b, const std::string& prefix, const std::vector<std::vector<ElementDef>>& units) {
    b.Label(prefix);
    b.Pointer(prefix + "units");
    b.Word(uint32_t(units.size()));
    b.Label(prefix + "units");
    // All unit headers go out before any elements, so they form one unbroken array of three words
    // each: zero, pointer, count.
    for (size_t u = 0; u < units.size(); ++u) {
        b.Word(0);
        if (units[u].empty())
            b.Word(0);
        else
            b.Pointer(prefix + std::to_string(u));
        b.Word(uint32_t(units[u].size()));
    }
    for (size_t u = 0; u < units.size(); ++u) {
        b.Label(prefix + std::to_string(u));
        for (const ElementDef& e : units[u]) {
            b.Word(Code(e.kind));
            b.Word(e.textureRef);
            b.Word(uint32_t(e.textureIndex));
            b.Word(uint32_t(e.flip));
            b.Word(uint32_t(e.renderState));
            b.Word(uint32_t(e.colourMode));
            for (float f : {e.width, e.height, e.x, e.y}) b.Float(f);
            b.Word(e.flags);
            b.Word(0);
            // The record length depends on the kind: twelve words come before the colours, so a
            // flat element takes 13 words and a Gouraud one 16. A reader has to step by kind
            // within a unit.
            const int colours = e.kind == 5 ? 4 : 1;
            for (int k = 0; k < colours; ++k) b.Word(e.colours[k]);
        }
    }
}

inline testsupport::SceneNode FrameNode(const FrameData& d) {
    testsupport::SceneNode node;
    node.type = QMX_NODE_TYPE_CELL_FRAME;
    node.base.dataId = d.dataId;
    node.base.blendMode = d.blendMode;
    // Each string is a label that FrameBlocks must place; renaming one means changing both
    // functions.
    node.essences = {{300, {}, "tex"}, {101, {}, "mat"}, {1008, {}, "crop"}, {1009, {}, "arr"},
                     {1011, {}, "flat"}, {1012, {}, "gour"}, {1014, {}, "anim"}};
    if (d.shootable) {
        node.essences.push_back({1013, {}, "shot"});
        node.essences.push_back({1015, {}, "trans"});
        node.essences.push_back({1016, {}, "rect"});
    }
    node.essences.push_back({1020, {}, "coord"});
    // The size is counted in four-byte units, so the copy below fits only while the info struct's
    // size is a multiple of four.
    node.typeData.resize(sizeof(d.info) / 4);
    std::memcpy(node.typeData.data(), &d.info, sizeof(d.info));
    return node;
}

// Writes the data behind the labels that FrameNode names, so both need the same FrameData. Lists
// may be empty: their header then holds a zero count, and the label simply falls at whatever is
// written next.
inline void FrameBlocks(ChunkBody& b, const FrameData& d) {
    b.Label("tex");
    for (int i = 0; i < 13; ++i) b.Word(0);
    b.Label("mat");
    b.Word(0xFF808080u);
    b.Label("crop");
    b.Word(uint32_t(d.crops.size()));
    b.Pointer("crops");
    b.Label("crops");
    for (size_t i = 0; i < d.crops.size(); ++i) {
        b.Word(Code(1, uint32_t(i)));
        b.Word(uint32_t(d.crops[i].textureItem));
        for (float f : {d.crops[i].ul, d.crops[i].vt, d.crops[i].ur, d.crops[i].vb}) b.Float(f);
    }
    CellWriter cells(d.cells);
    b.Label("arr");
    // With no cells the label cell0 is never placed, so the link has to be zero rather than a
    // pointer.
    if (d.cells.empty())
        b.Word(0);
    else
        b.Pointer("cell0");
    b.Word(0);
    b.Word(uint32_t(cells.Count()));
    cells.Write(b, d.cells);
    WriteElements(b, "flat", d.flat);
    WriteElements(b, "gour", d.gouraud);
    b.Label("anim");
    // Here the pointer comes before the count, as in the element headers; the crop, rect and coord
    // headers put the count first.
    b.Pointer("anims");
    b.Word(uint32_t(d.anims.size()));
    b.Label("anims");
    for (size_t i = 0; i < d.anims.size(); ++i) {
        b.Word(Code(2, uint32_t(i)));
        b.Pointer("frames" + std::to_string(i));
        b.Word(uint32_t(d.anims[i].frames.size()));
        // Looping is stored as the value 2, not 1.
        b.Word(d.anims[i].loop ? 2u : 0u);
    }
    for (size_t i = 0; i < d.anims.size(); ++i) {
        b.Label("frames" + std::to_string(i));
        for (const FrameDef& f : d.anims[i].frames) {
            b.Word(0);
            b.Word(uint32_t(f.crop));
            b.Word(uint32_t(f.duration));
        }
    }
    b.Label("shot");
    for (int i = 0; i < 6; ++i) b.Word(0);
    b.Label("trans");
    b.Word(0);
    b.Word(0);
    b.Label("rect");
    b.Word(uint32_t(d.rects.size()));
    b.Pointer("rects");
    b.Label("rects");
    for (const _qdtCellHitRect& r : d.rects) {
        b.Word(Code(12));
        b.Word(0);
        for (float f : {r.x0, r.y0, r.x1, r.y1}) b.Float(f);
    }
    b.Label("coord");
    b.Word(uint32_t(d.coordinates.size()));
    b.Pointer("coords");
    b.Label("coords");
    for (const _qdtCellCoordinates& c : d.coordinates) {
        // Copied as it lies in memory, so the struct's own layout, including any padding, becomes
        // the record layout.
        b.Bytes(&c, sizeof(c));
    }
}

}  // namespace celltest
