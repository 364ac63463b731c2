// Lip-sync curves: one key-frame curve per mouth shape, evaluated at a frame.
//
// The lip-data image (32-bit little-endian words):
//
// | offset | type            | meaning                                                   |
// |--------|-----------------|-----------------------------------------------------------|
// | 0      | int32           | size part A                                               |
// | 4      | int32           | size part B; the image is A + B bytes                     |
// | 8, 12  |                 | not read                                                  |
// | 16     | float           | last frame of the curves                                  |
// | 20     | int32           | track count                                               |
// | 24     | 8 per track     | {key offset from the image start (int32), key count}      |
// | keys   | 8 per key       | {frame (int32), value (float)}, frames increasing         |
//
// The copy keeps the offsets as stored; the object resolves them into its own key pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/base/vo_base.h"

struct Mv7LipKey {
    int32_t frame;  // 0
    float value;    // 4
};
static_assert(sizeof(Mv7LipKey) == 8);

struct Mv7LipTrack {
    const Mv7LipKey* keys;
    int32_t count;
};

inline constexpr size_t MV7_LIP_HEADER_SIZE = 24;

class Mv7LipData : public VoBase {
public:
    // An image the program built itself: its own A + B give the size.
    explicit Mv7LipData(const void* image);
    // An image of `size` bytes from outside: A + B, the track table and every key range must lie
    // within it; a bad image gives no tracks, with a message.
    Mv7LipData(const void* image, size_t size);
    ~Mv7LipData() override;

    // Value of the track at the frame; 0 for a track past the count or with fewer than two keys.
    float Evaluate(float frame, int32_t track) const;
    int32_t GetTrackCount() const;
    float GetLastFrame() const { return m_LastFrame; }
    void SetScale(float scale) { m_Scale = scale; }
    float GetScale() const { return m_Scale; }

private:
    void Load(const uint8_t* image, size_t size);

    uint8_t* m_Image = nullptr;  // the copy, on the framework heap
    float m_LastFrame = 0.0f;
    std::vector<Mv7LipTrack> m_Tracks;
    float m_Scale = 1.0f;
};
