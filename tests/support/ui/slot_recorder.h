// A recording stand-in for the 2D animation slots and sprite images, installed as the slot layer
// for its lifetime. Each slot keeps what the real layer keeps (used, flags, frame, range, speed,
// loop, pause, hidden, placement, colour) and advances as the real layer's entities do; every call
// is also logged as one line of text.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "ui2d/anim/a2d_slot_layer.h"

namespace testsupport {

struct RecordedSlot {
    bool used = false;
    uint32_t flags = 0;
    int32_t priority = 0;
    float frame = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    bool reverse = false;
    bool ended = false;
    float speed = 1.0f;
    bool paused = false;
    bool hidden = false;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class SlotRecorder final : public A2dSlotLayer {
public:
    static constexpr int32_t kSlotCount = 774;
    // The frames a created slot plays unless its scene range was set: 0 to 299.
    static constexpr float kDefaultEndFrame = 299.0f;

    SlotRecorder();
    ~SlotRecorder() override;
    SlotRecorder(const SlotRecorder&) = delete;
    SlotRecorder& operator=(const SlotRecorder&) = delete;

    // The range a slot's scene plays when the slot is created.
    void SetSceneRange(int32_t slot, float start, float end);
    // One step of every used slot by the frame timer's real delta, or by `delta`.
    void Advance();
    void Advance(float delta);

    const RecordedSlot& Slot(int32_t slot) const;
    // The image a sprite was given; 0 when none.
    uint32_t SpriteImage(uint32_t sprite) const;
    const std::vector<std::string>& Log() const { return m_Log; }
    // The logged lines that start with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const;
    void ClearLog() { m_Log.clear(); }
    // Every slot that is in use, ascending.
    std::vector<int32_t> UsedSlots() const;

    void CreateSlot(int32_t slot, uint32_t flags, int32_t priority, int32_t layer) override;
    void ReleaseSlot(int32_t slot) override;
    bool IsSlotUsed(int32_t slot) override;
    bool IsEnded(int32_t slot) override;
    float GetFrame(int32_t slot) override;
    void SetFrame(int32_t slot, float frame) override;
    void PlayFrames(int32_t slot, float start, float end) override;
    void PlayTo(int32_t slot, float frame) override;
    void SetPause(int32_t slot, bool on) override;
    void SetHidden(int32_t slot, bool on) override;
    void SetLoop(int32_t slot, bool on) override;
    void SetSpeed(int32_t slot, float speed) override;
    void SetColor(int32_t slot, float r, float g, float b, float a) override;
    void SetRotation(int32_t slot, float x, float y, float z) override;
    void SetPosition(int32_t slot, float x, float y, float z) override;
    void SetScale(int32_t slot, float x, float y, float z) override;
    void SetSpriteImage(uint32_t spriteId, uint32_t imageId) override;
    bool IsLoop(int32_t slot) override;
    float GetEndFrame(int32_t slot) override;
    void GetSpriteSize(uint32_t spriteId, uint32_t* width, uint32_t* height) override;
    void SetSpriteSize(uint32_t spriteId, uint32_t width, uint32_t height) override;
    // A sprite's width and height as last set; 0, 0 when never set.
    std::pair<uint32_t, uint32_t> SpriteSize(uint32_t sprite) const;

private:
    RecordedSlot* Used(int32_t slot);
    void Record(const std::string& line) { m_Log.push_back(line); }

    RecordedSlot m_Slots[kSlotCount];
    std::map<int32_t, std::pair<float, float>> m_SceneRanges;
    std::map<uint32_t, uint32_t> m_SpriteImages;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> m_SpriteSizes;
    std::vector<std::string> m_Log;
};

// "%g" of a float, for log lines.
std::string SlotRecorderNumber(float value);

}  // namespace testsupport
