/*
 * Keeps the per-frame history that the input devices share, and answers keyboard and pad queries
 * from it. Update ages the records and then has the derived class fill record 0 through the back
 * end; queries compare record 0 with record 1 to find presses and releases. Update should run once
 * per frame, since the pad's repeat counters advance with it.
 */
#include <cstring>

#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qmx_heap.h"

// Masks, whereas the QmxPad queries take bit numbers. The order is not ascending: index 0 is bit 7
// and index 2 is bit 4, the bit IsDecide tests. Bits 0 to 3 belong to the directions.
const uint32_t kQmxPadButtonBits[QMX_PAD_BUTTONS] = {0x80,   0x100,  0x10,   0x20,   0x400,   0x800,
                                                     0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000};

QmxInputBase::QmxInputBase() = default;

QmxInputBase::~QmxInputBase() {
    if (m_Records != nullptr) QmxWorkFree(m_Records, __FILE__, __LINE__);
}

void QmxInputBase::AllocateRecords(int32_t index, int32_t count, uint32_t recordSize) {
    m_Index = index;
    m_RecordSize = recordSize;
    // Queries for presses and releases need a previous frame.
    if (count < 2) count = 2;
    // Multiplied in 64 bits so that a product too large for the allocator's 32-bit size is refused
    // instead of wrapping to a small block.
    const uint64_t bytes = static_cast<uint64_t>(recordSize) * static_cast<uint64_t>(count);
    void* records = bytes <= 0xFFFFFFFFu ? QmxWorkAlloc(static_cast<uint32_t>(bytes), 0, __FILE__, __LINE__)
                                         : nullptr;
    if (records == nullptr) {
        // m_Records stays null and the count 0, so Record returns null and the queries answer 0.
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    std::memset(records, 0, static_cast<size_t>(bytes));
    m_Records = static_cast<uint8_t*>(records);
    m_RecordCount = count;
}

uint8_t* QmxInputBase::Record(int32_t frame) const {
    if (m_Records == nullptr || frame < 0 || frame >= m_RecordCount) return nullptr;
    return m_Records + static_cast<size_t>(frame) * m_RecordSize;
}

void QmxInputBase::ShiftRecords() {
    if (m_Records == nullptr) return;
    // Source and target overlap once there are more than two records, hence memmove. The oldest
    // record drops out.
    std::memmove(m_Records + m_RecordSize, m_Records, static_cast<size_t>(m_RecordCount - 1) * m_RecordSize);
}

void QmxInputBase::Update() {
    if (m_Records == nullptr) return;
    ShiftRecords();
    ReadRecord(m_Records);
}

void QmxInputBase::Clear() {
    if (m_Records != nullptr) std::memset(m_Records, 0, static_cast<size_t>(m_RecordCount) * m_RecordSize);
}

void QmxInputBase::SetRepeat(int32_t delay, int32_t interval) {
    m_RepeatDelay = delay;
    m_RepeatInterval = interval;
}

void QmxInputBase::GetRepeat(int32_t* delay, int32_t* interval) const {
    if (delay != nullptr) *delay = m_RepeatDelay;
    if (interval != nullptr) *interval = m_RepeatInterval;
}

// --- keyboard ---

QmxKeyboard::QmxKeyboard(int32_t index, int32_t records) {
    SetTag(QMX_TAG_KEYBOARD);
    AllocateRecords(index, records, QMX_KEY_CODES);
}

void QmxKeyboard::ReadRecord(uint8_t* record) {
    QmxInputGetKeyboardState(record, m_Index);
}

int32_t QmxKeyboard::GetKey(int32_t code, int32_t frame) const {
    const uint8_t* record = Record(frame);
    if (record == nullptr || code < 0 || code >= QMX_KEY_CODES) return 0;
    return record[code];
}

int32_t QmxKeyboard::IsKeyTriggered(int32_t code) const {
    return GetKey(code, 0) != 0 && GetKey(code, 1) == 0 ? 1 : 0;
}

int32_t QmxKeyboard::IsKeyReleased(int32_t code) const {
    return GetKey(code, 0) == 0 && GetKey(code, 1) != 0 ? 1 : 0;
}

// True in each frame the key is held, unlike the pad's version, which follows the repeat timing.
int32_t QmxKeyboard::IsDecide() {
    return GetKey(QMX_KEY_RETURN, 0) != 0 || GetKey(QMX_KEY_SPACE, 0) != 0 ? 1 : 0;
}

int32_t QmxKeyboard::IsCancel() {
    return GetKey(QMX_KEY_ESCAPE, 0) != 0 ? 1 : 0;
}

// --- pad ---

QmxPad::QmxPad(int32_t index, int32_t records) {
    SetTag(QMX_TAG_PAD);
    AllocateRecords(index, records, sizeof(QmxPadState));
}

const QmxPadState* QmxPad::GetState(int32_t frame) const {
    return reinterpret_cast<const QmxPadState*>(Record(frame));
}

void QmxPad::ReadRecord(uint8_t* record) {
    QmxPadState* state = reinterpret_cast<QmxPadState*>(record);
    QmxInputGetPadState(state, m_Index);
    // A released bit restarts at interval - delay so that the first repeat needs delay - 1 frames.
    for (int32_t bit = 0; bit < QMX_PAD_STATE_BITS; ++bit) {
        if ((state->bits >> bit) & 1u) {
            // With delay 20 and interval 5 a released bit rests at -15, so the 20th frame held
            // brings it to 5, where IsButtonRepeat fires.
            ++m_Hold[bit];
        } else {
            m_Hold[bit] = m_RepeatInterval - m_RepeatDelay;
        }
    }
}

int32_t QmxPad::IsButtonOn(int32_t bit, int32_t frame) const {
    const QmxPadState* state = GetState(frame);
    if (state == nullptr || bit < 0 || bit >= 32) return 0;
    return static_cast<int32_t>((state->bits >> bit) & 1u);
}

// Reports the press itself, then the repeats. With delay 20 and interval 5 and a query each frame,
// it fires in held frames 1, 20, 26 and 32. A repeat resets the counter, so a second query for the
// same bit in that frame gives 0; IsDecide and IsCancel use up repeats of bits 4 and 5 the same
// way.
int32_t QmxPad::IsButtonRepeat(int32_t bit) {
    if (!IsButtonOn(bit, 0)) return 0;
    if (!IsButtonOn(bit, 1)) return 1;
    // A delay of 0 or less, as by default, turns repeats off. The bit test protects m_Hold, which
    // is shorter than the 32 bits IsButtonOn accepts.
    if (m_RepeatDelay <= 0 || bit >= QMX_PAD_STATE_BITS) return 0;
    if (m_Hold[bit] < m_RepeatInterval) return 0;
    m_Hold[bit] = -1;
    return 1;
}

int32_t QmxPad::IsButtonReleased(int32_t bit) const {
    return !IsButtonOn(bit, 0) && IsButtonOn(bit, 1) ? 1 : 0;
}

int32_t QmxPad::GetAxis(int32_t axis) const {
    const QmxPadState* state = GetState(0);
    if (state == nullptr || axis < 0 || axis >= 4) return 0;
    const int32_t value = state->axes[axis];
    // Widened so that negating the lowest 32-bit value cannot overflow. With a dead zone of 30, 29
    // gives 0 while -30 passes unchanged, without rescaling.
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    return magnitude < m_DeadZone ? 0 : value;
}

int32_t QmxPad::IsDecide() {
    return IsButtonRepeat(4);
}

int32_t QmxPad::IsCancel() {
    return IsButtonRepeat(5);
}
