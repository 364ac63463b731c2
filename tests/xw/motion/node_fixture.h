// Small node hierarchies and node motions placed in the arena, for the posing, chain, culling and
// pose tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "arena_buffer.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_matrix_stack.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/object/xw_object.h"

namespace xwtest {

inline XwNode Node(uint32_t flags, int16_t palette, int16_t parent, int16_t child, int16_t sibling,
                   XwVector3 t = {0, 0, 0}, int32_t rx = 0, int32_t ry = 0, int32_t rz = 0) {
    XwNode n{};
    n.m_Flags = flags;
    n.m_PaletteIndex = palette;
    n.m_Parent = parent;
    n.m_Child = child;
    n.m_Sibling = sibling;
    n.m_Translation[0] = t.x, n.m_Translation[1] = t.y, n.m_Translation[2] = t.z;
    n.m_Rotation[0] = rx, n.m_Rotation[1] = ry, n.m_Rotation[2] = rz;
    n.m_Scale[0] = n.m_Scale[1] = n.m_Scale[2] = 1.0f;
    for (int i = 0; i < 16; ++i) n.m_InverseBind[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    n.m_CullRadius = 1.0f;
    return n;
}

// An object over a copy of the nodes, with a palette as large as the highest index.
class NodeObject {
public:
    NodeObject(ArenaBuffer& arena, std::vector<XwNode> nodes) {
        m_Nodes = arena.Reserve<XwNode>(nodes.size());
        int32_t palette = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            m_Nodes[i] = nodes[i];
            if (nodes[i].m_PaletteIndex + 1 > palette) palette = nodes[i].m_PaletteIndex + 1;
        }
        m_Object = arena.Reserve<XwObject>(1);
        *m_Object = XwObject{};
        m_Object->m_NodeCount = static_cast<int32_t>(nodes.size());
        m_Object->m_Nodes = m_Nodes;
        m_Object->m_PaletteSize = palette;
        m_Object->m_Radius = 1.0f;
    }
    XwObject* object() const { return m_Object; }
    XwNode* nodes() const { return m_Nodes; }

private:
    XwNode* m_Nodes;
    XwObject* m_Object;
};

// A node motion over channels whose keys live in the arena.
class NodeMotion {
public:
    NodeMotion(ArenaBuffer& arena, uint32_t word, float start, float end) : m_Arena(arena) {
        m_Motion = arena.Reserve<XwMotion>(1);
        *m_Motion = XwMotion{word, start, end, 0, {}};
    }
    template <class K>
    XwMotionChannel& Add(int32_t node, uint32_t target, uint32_t keyWord, std::initializer_list<K> keys,
                         float first = 0.0f, float last = 100.0f) {
        XwMotionChannel c{};
        c.m_Target = target;
        c.m_KeyWord = keyWord;
        c.m_Subject = node;
        c.m_First = first;
        c.m_Last = last;
        c.m_WrapStart = first;
        c.m_WrapEnd = last;
        c.m_KeyCount = static_cast<uint32_t>(keys.size());
        c.m_Keys = reinterpret_cast<uint8_t*>(m_Arena.Add<K>(keys));
        m_Channels.push_back(c);
        Publish();
        return m_Placed[m_Channels.size() - 1];
    }
    XwMotion* motion() const { return m_Motion; }

private:
    void Publish() {
        m_Placed = m_Arena.Reserve<XwMotionChannel>(m_Channels.size());
        for (size_t i = 0; i < m_Channels.size(); ++i) m_Placed[i] = m_Channels[i];
        m_Motion->m_ChannelCount = static_cast<int32_t>(m_Channels.size());
        m_Motion->m_Channels = m_Placed;
    }
    ArenaBuffer& m_Arena;
    XwMotion* m_Motion;
    XwMotionChannel* m_Placed = nullptr;
    std::vector<XwMotionChannel> m_Channels;
};

inline XwMatrix Identity() {
    XwMatrix m;
    xwMatrixIdentity(&m);
    return m;
}

inline void ExpectMatrixNear(const XwMatrix& a, const XwMatrix& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

inline XwVector3 TranslationOf(const XwMatrix& m) {
    return {m.m[12], m.m[13], m.m[14]};
}

// A matrix stack with room for deep walks.
struct Stack {
    XwMatrix buffer[32];
    XwMatrixStack stack;
    Stack() { xwMatrixStackInit(&stack, buffer, 32); }
};

}  // namespace xwtest
