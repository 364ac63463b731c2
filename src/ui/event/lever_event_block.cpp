/*
 * Holds the mark's path and blink state, turns them into a place on the screen, and keeps the
 * looping slots of each judge target. The pattern set on the block answers all questions about the
 * path, while distance and blinking are public and only read here. Set the path before building
 * the blink list, which falls back on the path's start.
 */
#include "ui/event/lever_event_block.h"

#include <algorithm>
#include <utility>

#include "framework/base/vo_debug.h"
#include "game/script_globals.h"
#include "platform/win32/msvc_rand.h"
#include "ui/event/lever_event_pattern.h"
#include "ui/ui_slots.h"

namespace {
constexpr LeverEvent::Point kBlockNoPath{-1000.0f, -1000.0f};
constexpr int32_t kBlockMaxBlinkCount = 1000;
}  // namespace

LeverEvent::Block::Block() {
    blinkInterval = GetTuningNumber("LEVER_GAME_MARK_FLASH_INTERVAL");
    const int32_t count = GetTuningInt("LEVER_GAME_MARK_FLASH_COUNT");
    // The count sizes a list; a damaged script must not make it unbounded.
    blinkCount = std::clamp(count, 0, kBlockMaxBlinkCount);
    if (count != blinkCount)
        VoPrintWarning("LeverEvent: blink count %d outside 0-%d\n", count, kBlockMaxBlinkCount);
}

LeverEvent::Block::~Block() {
    delete m_Pattern;
}

void LeverEvent::Block::SetPattern(Pattern* pattern) {
    delete m_Pattern;
    m_Pattern = pattern;
}

LeverEvent::Point LeverEvent::Block::GetPathStart() const {
    return m_Pattern != nullptr ? m_Pattern->GetPoint(0) : kBlockNoPath;
}

void LeverEvent::Block::BuildBlinkPositions() {
    blinkPositions.clear();
    const int32_t n = blinkCount;
    if (n > 0) {
        // Each edge takes half the points, hence the doubled spacing: 5 points give a step of 368,
        // with y 80 and 448 on the left and 80, 448 and 816 on the right.
        const float step = (920.0f / static_cast<float>(n)) * 2.0f;
        const int32_t half = n / 2;
        for (int32_t k = 0; k < half; ++k)
            blinkPositions.push_back({80.0f, 80.0f + static_cast<float>(k) * step});
        for (int32_t k = half; k < n; ++k)
            blinkPositions.push_back({1840.0f, 80.0f + static_cast<float>(k - half) * step});
        for (int32_t i = n - 1; i > 0; --i)
            std::swap(blinkPositions[i], blinkPositions[msvc::rand() % (i + 1)]);
    }
    blinkIndex = 0;
    // Without edge points the mark waits at the path's start.
    blinkPosition = blinkPositions.empty() ? GetPathStart() : blinkPositions.front();
    blinkTimer = blinkInterval;
}

void LeverEvent::Block::Update(float delta) {
    if (blinking == 0) return;
    if (blinkTimer > 0.0f) blinkTimer -= delta;
    if (blinkTimer > 0.0f) return;
    // The index runs on past the end of the list, which keeps the mark at the path's start;
    // blinking itself is not cleared here.
    ++blinkIndex;
    blinkTimer = blinkInterval;
    blinkPosition = blinkIndex < static_cast<int32_t>(blinkPositions.size()) ? blinkPositions[blinkIndex]
                                                                             : GetPathStart();
}

int32_t LeverEvent::Block::Judge(int32_t direction) {
    // Without a path the pull is a miss and position keeps its old value.
    if (m_Pattern == nullptr) {
        result = 5;
        return result;
    }
    result = m_Pattern->Judge(direction, distance);
    position = m_Pattern->GetPosition(distance);
    return result;
}

LeverEvent::Point LeverEvent::Block::GetPathPosition(float at) const {
    return m_Pattern != nullptr ? m_Pattern->GetPosition(at) : kBlockNoPath;
}

LeverEvent::Point LeverEvent::Block::GetDrawPosition() const {
    // Tested before blinking, so a block without a path stays off the screen even when it has
    // blink points.
    if (m_Pattern == nullptr) return kBlockNoPath;
    return blinking != 0 ? blinkPosition : m_Pattern->GetPosition(distance);
}

LeverEvent::Target::Target(int32_t side) : m_Side(side), m_Slots{365 + side, 367 + side} {}

LeverEvent::Target::~Target() {
    ui::Slots().ReleaseSlot(m_Slots[0]);
    ui::Slots().ReleaseSlot(m_Slots[1]);
}

void LeverEvent::Target::Draw() {
    A2dSlotLayer& slots = ui::Slots();
    // The first slot stands for both, as the two are created and released together.
    if (slots.IsSlotUsed(m_Slots[0])) return;
    slots.CreateSlot(m_Slots[0], ui::kSlotLoop, 7, 0);
    slots.CreateSlot(m_Slots[1], ui::kSlotLoop, 7, 0);
    slots.PlayFrames(m_Slots[0], 30.0f, 90.0f);
    slots.PlayFrames(m_Slots[1], 30.0f, 46.0f);
}
