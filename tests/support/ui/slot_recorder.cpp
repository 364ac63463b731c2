/*
 * Plays the part of the 2D slot layer in memory: it registers itself when constructed and clears
 * the registration when destroyed, so two recorders should not overlap. Calls that change
 * something log a line first and then touch the slot, in many cases only if it is in use, so a
 * logged line alone does not prove an effect. Queries are not logged. Animation time moves only
 * when a test calls Advance. A range is stored in ascending order with a reverse flag, which
 * stepping, rewinding and GetEndFrame all consult.
 */
#include "support/ui/slot_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/frame_timer.h"
#include "ui2d/sprite/spr_draw_queue_services.h"

namespace testsupport {

namespace {

// Bits of a slot's flags. If both are set the loop wins, because Advance tests it first.
constexpr uint32_t kRecorderLoop = 0x10000;
constexpr uint32_t kRecorderStopAtEnd = 0x20000;
// What the real layer answers for the frame of an empty slot.
constexpr float kRecorderEmptyFrame = 4294967296.0f;

// Keeps start <= end: a range of 30 to 10 is stored as 10 to 30 with reverse set. Equal ends count
// as forward.
void RecorderOrderRange(RecordedSlot* s) {
    s->reverse = s->start > s->end;
    if (s->reverse) std::swap(s->start, s->end);
}

void RecorderRewind(RecordedSlot* s) {
    s->ended = false;
    // A reversed range begins at its high end. A forward one begins no lower than 0, so playing -1
    // to 20 starts at frame 0.
    s->frame = s->reverse ? s->end : std::max(s->start, 0.0f);
}

}  // namespace

// Whole numbers lose their decimals, so 10.0f reads "10" and 0.5f reads "0.5"; expected lines must
// be written that way.
std::string SlotRecorderNumber(float value) {
    char text[32];
    snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

SlotRecorder::SlotRecorder() { A2dSlotLayer_Set(this); }

SlotRecorder::~SlotRecorder() { A2dSlotLayer_Set(nullptr); }

// Read only by CreateSlot, so it must be set before the slot is created; a running slot keeps its
// range.
void SlotRecorder::SetSceneRange(int32_t slot, float start, float end) { m_SceneRanges[slot] = {start, end}; }

void SlotRecorder::Advance() { Advance(FrameTimer_GetDeltaNOGS()); }

void SlotRecorder::Advance(float delta) {
    for (RecordedSlot& s : m_Slots) {
        if (!s.used || s.paused) continue;
        const float step = delta * s.speed;
        s.frame += s.reverse ? -step : step;
        // Landing exactly on the last frame is not past it; ended is raised by the next step
        // beyond.
        const bool past = s.reverse ? s.frame < s.start : s.frame > s.end;
        if (!past) continue;
        // With range 0 to 299, a step from 298.5 to 299.5 puts a looping slot back at 0, dropping
        // the extra half frame, and holds a stop-at-end slot at 299 as ended. With neither flag
        // the frame runs on past the range and ended stays false.
        if ((s.flags & kRecorderLoop) != 0) {
            s.frame = s.reverse ? s.end : s.start;
        } else if ((s.flags & kRecorderStopAtEnd) != 0) {
            s.frame = s.reverse ? s.start : s.end;
            s.ended = true;
        }
    }
}

// A slot number out of range gives a shared default slot, which reads as unused.
const RecordedSlot& SlotRecorder::Slot(int32_t slot) const {
    static const RecordedSlot kOutside;
    return slot >= 0 && slot < kSlotCount ? m_Slots[slot] : kOutside;
}

uint32_t SlotRecorder::SpriteImage(uint32_t sprite) const {
    auto it = m_SpriteImages.find(sprite);
    return it != m_SpriteImages.end() ? it->second : 0;
}

std::vector<std::string> SlotRecorder::Calls(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : m_Log) {
        // This is a plain text match: "play" also finds "playto" lines and "play 1" also finds
        // slot 12, so end the prefix with a space where that matters.
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    }
    return lines;
}

std::vector<int32_t> SlotRecorder::UsedSlots() const {
    std::vector<int32_t> used;
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (m_Slots[slot].used) used.push_back(slot);
    }
    return used;
}

// The common gate for calls that need a live slot: null for a number out of range or a slot not in
// use. The pointer goes into m_Slots, so it stays valid as long as the recorder.
RecordedSlot* SlotRecorder::Used(int32_t slot) {
    return slot >= 0 && slot < kSlotCount && m_Slots[slot].used ? &m_Slots[slot] : nullptr;
}

void SlotRecorder::CreateSlot(int32_t slot, uint32_t flags, int32_t priority, int32_t layer) {
    char line[96];
    snprintf(line, sizeof line, "create %d 0x%X %d %d", slot, flags, priority, layer);
    Record(line);
    // A slot drawn outside the sprite draw queue shows nothing (the queue drops every draw of
    // it): the caller's test fails. Layer -1 is the queue's default layer, 0 in the game.
    const int32_t queueLayer = layer == -1 ? 0 : layer;
    if (queueLayer < 0 || queueLayer >= kSprLayerCount || priority < 0 || priority >= kSprPriorityCount) {
        ADD_FAILURE() << "slot " << slot << " is created on sprite layer " << layer << " priority " << priority
                      << ", outside the " << kSprLayerCount << " x " << kSprPriorityCount << " draw queue";
    }
    // As the real layer: a used slot keeps its animation and slot 0 never holds one.
    if (slot <= 0 || slot >= kSlotCount || m_Slots[slot].used) return;
    RecordedSlot& s = m_Slots[slot];
    // ReleaseSlot clears only the used mark, so values left from the earlier use are wiped here.
    s = RecordedSlot{};
    s.used = true;
    s.flags = flags;
    s.priority = priority;
    auto range = m_SceneRanges.find(slot);
    s.start = range != m_SceneRanges.end() ? range->second.first : 0.0f;
    s.end = range != m_SceneRanges.end() ? range->second.second : kDefaultEndFrame;
    // A scene range of 20 to 0 becomes 0 to 20 reversed, and the slot then starts at frame 20.
    RecorderOrderRange(&s);
    s.frame = s.reverse ? s.end : s.start;
}

void SlotRecorder::ReleaseSlot(int32_t slot) {
    Record("release " + std::to_string(slot));
    if (slot >= 0 && slot < kSlotCount) m_Slots[slot].used = false;
}

bool SlotRecorder::IsSlotUsed(int32_t slot) { return Used(slot) != nullptr; }

// A slot that is not in use counts as ended.
bool SlotRecorder::IsEnded(int32_t slot) {
    const RecordedSlot* s = Used(slot);
    return s == nullptr || s->ended;
}

float SlotRecorder::GetFrame(int32_t slot) {
    const RecordedSlot* s = Used(slot);
    return s != nullptr ? s->frame : kRecorderEmptyFrame;
}

void SlotRecorder::SetFrame(int32_t slot, float frame) {
    Record("frame " + std::to_string(slot) + " " + SlotRecorderNumber(frame));
    // Neither clamps to the range nor clears ended; a slot that has ended stays so until it is
    // played or created again.
    if (RecordedSlot* s = Used(slot)) s->frame = frame;
}

// Sets a new range and rewinds; speed, pause and flags stay, so a paused slot remains paused.
void SlotRecorder::PlayFrames(int32_t slot, float start, float end) {
    Record("play " + std::to_string(slot) + " " + SlotRecorderNumber(start) + " " + SlotRecorderNumber(end));
    RecordedSlot* s = Used(slot);
    if (s == nullptr) return;
    s->start = start;
    s->end = end;
    RecorderOrderRange(s);
    RecorderRewind(s);
}

void SlotRecorder::PlayTo(int32_t slot, float frame) {
    Record("playto " + std::to_string(slot) + " " + SlotRecorderNumber(frame));
    RecordedSlot* s = Used(slot);
    if (s == nullptr) return;
    // Play goes on from the current frame in either direction: at frame 40, PlayTo 10 stores 10 to
    // 40 reversed and rewinds to 40.
    s->start = s->frame;
    s->end = frame;
    RecorderOrderRange(s);
    RecorderRewind(s);
}

void SlotRecorder::SetPause(int32_t slot, bool on) {
    Record("pause " + std::to_string(slot) + (on ? " 1" : " 0"));
    if (RecordedSlot* s = Used(slot)) s->paused = on;
}

void SlotRecorder::SetHidden(int32_t slot, bool on) {
    Record("hidden " + std::to_string(slot) + (on ? " 1" : " 0"));
    if (RecordedSlot* s = Used(slot)) s->hidden = on;
}

void SlotRecorder::SetLoop(int32_t slot, bool on) {
    Record("loop " + std::to_string(slot) + (on ? " 1" : " 0"));
    if (RecordedSlot* s = Used(slot)) s->flags = on ? (s->flags | kRecorderLoop) : (s->flags & ~kRecorderLoop);
}

void SlotRecorder::SetSpeed(int32_t slot, float speed) {
    Record("speed " + std::to_string(slot) + " " + SlotRecorderNumber(speed));
    if (RecordedSlot* s = Used(slot)) s->speed = speed;
}

void SlotRecorder::SetColor(int32_t slot, float r, float g, float b, float a) {
    // The line leaves out the channels; read them from Slot().
    Record("colour " + std::to_string(slot));
    if (RecordedSlot* s = Used(slot)) {
        s->colour[0] = r, s->colour[1] = g, s->colour[2] = b, s->colour[3] = a;
    }
}

void SlotRecorder::SetRotation(int32_t slot, float x, float y, float z) {
    // Only z is logged; x and y are kept in the slot.
    Record("rotate " + std::to_string(slot) + " " + SlotRecorderNumber(z));
    if (RecordedSlot* s = Used(slot)) s->rotation[0] = x, s->rotation[1] = y, s->rotation[2] = z;
}

void SlotRecorder::SetPosition(int32_t slot, float x, float y, float z) {
    Record("place " + std::to_string(slot) + " " + SlotRecorderNumber(x) + " " + SlotRecorderNumber(y));
    // The real layer keeps a position for an empty slot too.
    if (slot >= 0 && slot < kSlotCount) {
        RecordedSlot& s = m_Slots[slot];
        s.position[0] = x, s.position[1] = y, s.position[2] = z;
    }
}

void SlotRecorder::SetScale(int32_t slot, float x, float y, float z) {
    Record("scale " + std::to_string(slot) + " " + SlotRecorderNumber(x) + " " + SlotRecorderNumber(y));
    // As with a position, a slot not in use takes the scale too.
    if (slot >= 0 && slot < kSlotCount) {
        RecordedSlot& s = m_Slots[slot];
        s.scale[0] = x, s.scale[1] = y, s.scale[2] = z;
    }
}

void SlotRecorder::SetSpriteImage(uint32_t spriteId, uint32_t imageId) {
    Record("sprite " + std::to_string(spriteId) + " " + std::to_string(imageId));
    m_SpriteImages[spriteId] = imageId;
}

bool SlotRecorder::IsLoop(int32_t slot) {
    const RecordedSlot* s = Used(slot);
    return s != nullptr && (s->flags & kRecorderLoop) != 0;
}

float SlotRecorder::GetEndFrame(int32_t slot) {
    const RecordedSlot* s = Used(slot);
    if (s == nullptr) return kRecorderEmptyFrame;
    // Gives the frame where play finishes: after PlayFrames from 30 to 10 that is 10, stored as
    // start.
    return s->reverse ? s->start : s->end;
}

void SlotRecorder::GetSpriteSize(uint32_t spriteId, uint32_t* width, uint32_t* height) {
    const std::pair<uint32_t, uint32_t> size = SpriteSize(spriteId);
    // Either pointer may be null when the caller wants only one side.
    if (width != nullptr) *width = size.first;
    if (height != nullptr) *height = size.second;
}

void SlotRecorder::SetSpriteSize(uint32_t spriteId, uint32_t width, uint32_t height) {
    Record("size " + std::to_string(spriteId) + " " + std::to_string(width) + " " + std::to_string(height));
    m_SpriteSizes[spriteId] = {width, height};
}

std::pair<uint32_t, uint32_t> SlotRecorder::SpriteSize(uint32_t sprite) const {
    auto it = m_SpriteSizes.find(sprite);
    return it != m_SpriteSizes.end() ? it->second : std::pair<uint32_t, uint32_t>{0, 0};
}

}  // namespace testsupport
