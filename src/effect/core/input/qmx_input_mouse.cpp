/*
 * Keeps a history of mouse states and tests rectangles against the newest one. Record 0 is the
 * current state and record 1 the one before; movement, release and repeat queries compare the two.
 * Update and SetState renew record 0 and then count each rectangle once, and the signed counts
 * answer the field queries. The mouse owns the rectangles as a linked list, newest first, which
 * decides the winner when ids repeat or areas overlap.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"

namespace {

// Stops the counter from overflowing; a count held here cannot come round to 1 or -1 again.
constexpr int32_t kMouseFieldCountLimit = 100000;

// Both edges are inside: with x = 10 and width = 20, px = 10 and px = 30 both hit, so rectangles
// sharing an edge are hit together there.
bool MouseRectContains(float x, float y, float width, float height, float px, float py) {
    return x <= px && px <= x + width && y <= py && py <= y + height;
}

}  // namespace

// --- fields ---

QmxMouseField::QmxMouseField(int32_t id, int32_t handle, int32_t primed)
    : m_Id(id), m_Handle(handle), m_Primed(primed) {
    SetTag(QMX_TAG_MOUSE_FIELD);
}

int32_t QmxMouseField::GetHoverCount() const {
    return m_HoverCount > 0 ? m_HoverCount : 0;
}

int32_t QmxMouseField::IsEntered() const {
    return m_HoverCount == 1 ? 1 : 0;
}

int32_t QmxMouseField::IsLeft() const {
    return m_HoverCount == -1 ? 1 : 0;
}

void QmxMouseField::Move(float, float) {}

// The sign tells the side and the size tells the number of frames: a count of 5 goes to -1, then
// -2 outside, and back to 1 inside. IsEntered and IsLeft look for exactly these restarts at 1 and
// -1.
void QmxMouseField::CountFrame(bool inside) {
    if (inside) {
        m_HoverCount = m_HoverCount + 1 <= 0 ? 1 : m_HoverCount + 1;
        if (m_HoverCount > kMouseFieldCountLimit) m_HoverCount = kMouseFieldCountLimit;
    } else {
        m_HoverCount = m_HoverCount - 1 >= 0 ? -1 : m_HoverCount - 1;
        if (m_HoverCount < -kMouseFieldCountLimit) m_HoverCount = -kMouseFieldCountLimit;
    }
    // A field that starts unprimed never reports entering or leaving on its first frame.
    if (m_Primed == 0) {
        // Doubling turns 1 into 2 or -1 into -2, which keeps the side but misses the values tested
        // for.
        m_HoverCount *= 2;
        m_Primed = 1;
    }
}

QmxMouseRect::QmxMouseRect(int32_t id, int32_t handle, float x, float y, float width, float height,
                           int32_t primed)
    : QmxMouseField(id, handle, primed), m_X(x), m_Y(y), m_Width(width), m_Height(height) {
    SetTag(QMX_TAG_MOUSE_RECT);
}

void QmxMouseRect::Update(const QmxMouseState& state) {
    CountFrame(MouseRectContains(m_X, m_Y, m_Width, m_Height, state.x, state.y));
}

void QmxMouseRect::Move(float dx, float dy) {
    m_X += dx;
    m_Y += dy;
}

// The position is always taken, but a width or height of zero or less keeps the old one.
void QmxMouseRect::SetRect(float x, float y, float width, float height) {
    m_X = x;
    m_Y = y;
    if (width > 0.0f) m_Width = width;
    if (height > 0.0f) m_Height = height;
}

void QmxMouseRect::GetRect(float* x, float* y, float* width, float* height) const {
    if (x != nullptr) *x = m_X;
    if (y != nullptr) *y = m_Y;
    if (width != nullptr) *width = m_Width;
    if (height != nullptr) *height = m_Height;
}

// --- mouse ---

QmxMouse::QmxMouse(int32_t index, int32_t records) {
    SetTag(QMX_TAG_MOUSE);
    AllocateRecords(index, records, sizeof(QmxMouseState));
}

QmxMouse::~QmxMouse() {
    RemoveFields(-1);
}

QmxMouseState* QmxMouse::StateAt(int32_t frame) const {
    return reinterpret_cast<QmxMouseState*>(Record(frame));
}

const QmxMouseState* QmxMouse::GetState() const {
    return StateAt(0);
}

void QmxMouse::ReadRecord(uint8_t* record) {
    QmxInputGetMouseState(reinterpret_cast<QmxMouseState*>(record), m_Index);
}

void QmxMouse::UpdateFields() {
    const QmxMouseState* state = StateAt(0);
    if (state == nullptr) return;
    for (QmxMouseRect* field = m_Fields; field != nullptr; field = field->m_Next) field->Update(*state);
}

void QmxMouse::Update() {
    QmxInputBase::Update();
    UpdateFields();
}

// Takes the given state as a new frame, so the old one moves back for GetMove and the button
// edges. The pointer to record 0 is fetched before the shift and written after it, so ShiftRecords
// must leave record 0 at the same address.
void QmxMouse::SetState(const QmxMouseState* state) {
    QmxMouseState* current = StateAt(0);
    if (current == nullptr || state == nullptr) return;
    ShiftRecords();
    *current = *state;
    UpdateFields();
}

void QmxMouse::GetPosition(QmxVector* out) const {
    if (out == nullptr) return;
    const QmxMouseState* state = StateAt(0);
    *out = state != nullptr ? QmxVector{state->x, state->y, state->z, 0.0f} : QmxVector{};
}

void QmxMouse::GetMove(QmxVector* out) const {
    if (out == nullptr) return;
    const QmxMouseState* now = StateAt(0);
    const QmxMouseState* before = StateAt(1);
    if (now == nullptr || before == nullptr) {
        *out = QmxVector{};
        return;
    }
    *out = QmxVector{now->x - before->x, now->y - before->y, now->z - before->z, 0.0f};
}

int32_t QmxMouse::IsInRect(float x, float y, float width, float height) const {
    const QmxMouseState* state = StateAt(0);
    return state != nullptr && MouseRectContains(x, y, width, height, state->x, state->y) ? 1 : 0;
}

int32_t QmxMouse::IsButtonOn(int32_t button, int32_t frame) const {
    const QmxMouseState* state = StateAt(frame);
    if (state == nullptr || button < 0 || button >= 32) return 0;
    return (static_cast<uint32_t>(state->buttons) >> button) & 1u;
}

int32_t QmxMouse::IsButtonReleased(int32_t button) const {
    return !IsButtonOn(button, 0) && IsButtonOn(button, 1) ? 1 : 0;
}

// Answers 1 on the press, then at multiples of the interval once the hold passes the delay. With
// delay 20 and interval 5, a hold of 20 gives 0, while 25 and 30 give 1.
int32_t QmxMouse::IsButtonRepeat(int32_t button) const {
    if (!IsButtonOn(button, 0)) return 0;
    if (!IsButtonOn(button, 1)) return 1;
    // Hold counts are read for buttons 0 to 2 only, so higher ones report just the press. The
    // interval check also keeps the modulo below from dividing by zero.
    if (button >= 3 || m_RepeatInterval <= 0) return 0;
    const int32_t hold = StateAt(0)->hold[button];
    return hold > m_RepeatDelay && hold % m_RepeatInterval == 0 ? 1 : 0;
}

// Even selectors ask for a press or repeat, odd ones for a release: 3 is the release of button 1,
// 4 the press of button 2.
int32_t QmxMouse::IsSelectorEvent(int32_t selector) const {
    if (selector < 0 || selector > 5) return 0;
    const int32_t button = selector / 2;
    return (selector % 2 == 0 ? IsButtonRepeat(button) : IsButtonReleased(button)) != 0 ? 1 : 0;
}

int32_t QmxMouse::IsDecide() {
    return IsButtonRepeat(0);
}

int32_t QmxMouse::IsCancel() {
    return IsButtonRepeat(1);
}

// Overwrites record 0 without a shift, so GetMove includes the jump at once, while hover counts
// wait for the next update.
void QmxMouse::SetPosition(const QmxVector* position) {
    QmxMouseState* state = StateAt(0);
    if (state == nullptr || position == nullptr) return;
    state->x = position->x;
    state->y = position->y;
    state->z = position->z;
    QmxInputSetCursor(position);
}

int32_t QmxMouse::AddRect(int32_t id, float x, float y, float width, float height, int32_t primed) {
    QmxMouseRect* field = new QmxMouseRect(id, m_NextHandle, x, y, width, height, primed);
    if (field == nullptr) return 0;
    // New fields go to the front, so a search by id meets the latest first. Ids may repeat;
    // handles tell such fields apart.
    field->m_Next = m_Fields;
    m_Fields = field;
    ++m_FieldCount;
    const int32_t handle = m_NextHandle;
    // Handles wrap from -1 to 1: 0 stays the "no field" answer.
    m_NextHandle = m_NextHandle == -1 ? 1 : m_NextHandle + 1;
    return handle;
}

bool QmxMouse::RemoveFirst(bool byHandle, int32_t value) {
    QmxMouseRect** link = &m_Fields;
    while (*link != nullptr) {
        QmxMouseRect* field = *link;
        if ((byHandle ? field->GetHandle() : field->GetId()) == value) {
            *link = field->m_Next;
            delete field;
            --m_FieldCount;
            return true;
        }
        link = &field->m_Next;
    }
    return false;
}

void QmxMouse::RemoveRect(int32_t handle) {
    RemoveFirst(true, handle);
}

// A negative id clears the whole list. Otherwise one field goes: of two with id 7, the one added
// last is removed and the other stays.
void QmxMouse::RemoveFields(int32_t id) {
    if (id >= 0) {
        RemoveFirst(false, id);
        return;
    }
    while (m_Fields != nullptr) {
        QmxMouseRect* next = m_Fields->m_Next;
        delete m_Fields;
        m_Fields = next;
    }
    m_FieldCount = 0;
}

QmxMouseField* QmxMouse::FindField(int32_t id) const {
    for (QmxMouseRect* field = m_Fields; field != nullptr; field = field->m_Next) {
        if (field->GetId() == id) return field;
    }
    return nullptr;
}

int32_t QmxMouse::LowestFreeFieldId(int32_t first, int32_t last) const {
    // One pass over the fields and a sort: a probe per id would cost ids x fields.
    std::vector<int32_t> used;
    for (QmxMouseRect* field = m_Fields; field != nullptr; field = field->m_Next) {
        const int32_t id = field->GetId();
        if (id >= first && id <= last) used.push_back(id);
    }
    std::sort(used.begin(), used.end());
    // With first = 3 and used ids 3, 3, 4, 6 the candidate goes to 4, ignores the second 3, goes
    // to 5 and stops at 6. It has 64 bits so that stepping past INT32_MAX cannot overflow.
    int64_t candidate = first;
    for (const int32_t id : used) {
        if (id > candidate) break;
        if (id == candidate) ++candidate;
    }
    return candidate <= last ? static_cast<int32_t>(candidate) : -1;
}

int32_t QmxMouse::IsFieldEntered(int32_t id) const {
    const QmxMouseField* field = FindField(id);
    return field != nullptr ? field->IsEntered() : 0;
}

int32_t QmxMouse::IsFieldLeft(int32_t id) const {
    const QmxMouseField* field = FindField(id);
    return field != nullptr ? field->IsLeft() : 0;
}

// Looks past fields of this id that are not hovered, whereas IsFieldEntered and IsFieldLeft ask
// only the latest one.
int32_t QmxMouse::GetFieldHoverCount(int32_t id) const {
    for (QmxMouseRect* field = m_Fields; field != nullptr; field = field->m_Next) {
        if (field->GetId() == id && field->GetRawHoverCount() > 0) return field->GetRawHoverCount();
    }
    return 0;
}

// Where fields overlap, the one added last wins. A negative last leaves the range open at the top.
int32_t QmxMouse::FindHoveredField(int32_t first, int32_t last) const {
    if (!HasRecords()) return -1;
    for (QmxMouseRect* field = m_Fields; field != nullptr; field = field->m_Next) {
        const int32_t id = field->GetId();
        if (id >= first && (last < 0 || id <= last) && field->GetRawHoverCount() > 0) return id;
    }
    return -1;
}

int32_t QmxMouse::GetFreeFieldId(int32_t start, int32_t limit) const {
    if (!HasRecords()) return -1;
    const int32_t id = LowestFreeFieldId(start, INT32_MAX);
    if (limit >= 0 && id > limit) return -1;
    return id;
}
