// One track strip: pairs of ground points turned into quads, each vertex aged in game-speed frames
// and dropped whole when it reaches TRACK_LIFE_TIME.
#pragma once

#include <cstdint>
#include <vector>

// Also the GPU vertex: POSITION FLOAT3 at 0, TEXCOORD0 FLOAT3 (u, v, w) at 12.
struct TrackVertex {
    float x, y, z;  // 0
    float u;        // 12: 0 on the left point of a pair, 1 on the right
    float v;        // 16: along the track
    float w;        // 20: the kind's texture selector
};
static_assert(sizeof(TrackVertex) == 24);

class TrackList {
public:
    static constexpr int32_t kCapacity = 8192;

    TrackList(int32_t owner, int32_t part, int32_t kind);

    void AddPoint(const float left[3], const float right[3], float width);
    void Age();

    int32_t GetOwner() const { return m_Owner; }
    int32_t GetPart() const { return m_Part; }
    int32_t GetKind() const { return m_Kind; }
    const std::vector<TrackVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<float>& GetAges() const { return m_Ages; }

    // The texture selector and repeat factor of a kind 0, 1 or 2 (others read as kind 0).
    static float Selector(int32_t kind);
    static float Repeat(int32_t kind);

private:
    int32_t m_Owner;
    int32_t m_Part;
    int32_t m_Kind;
    int32_t m_Capacity = kCapacity;
    std::vector<TrackVertex> m_Vertices;
    std::vector<float> m_Ages;
};
