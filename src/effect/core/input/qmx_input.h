// The effect runtime's own input devices: keyboard, pads and mouse, each keeping a short history
// of per-frame state records (record 0 the current frame, record 1 the previous one), and screen
// rectangles of the mouse that count how long the cursor has been inside or outside them.
//
// Records come from the back end (qmx_input_backend.h); without one an update only ages them.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_vector.h"

inline constexpr uint32_t QMX_TAG_KEYBOARD = VoMakeTag("KYBD");
inline constexpr uint32_t QMX_TAG_PAD = VoMakeTag("PAD ");
inline constexpr uint32_t QMX_TAG_MOUSE = VoMakeTag("MOUS");
inline constexpr uint32_t QMX_TAG_MOUSE_FIELD = VoMakeTag("MFLD");
inline constexpr uint32_t QMX_TAG_MOUSE_RECT = VoMakeTag("KRCT");

// Runtime key codes: the keyboard record's index.
inline constexpr int32_t QMX_KEY_0 = 0;           // 0..9 main keyboard digits
inline constexpr int32_t QMX_KEY_PAD_0 = 10;      // 10..19 numeric keypad digits
inline constexpr int32_t QMX_KEY_A = 20;          // 20..45 letters
inline constexpr int32_t QMX_KEY_RETURN = 50;
inline constexpr int32_t QMX_KEY_SPACE = 51;
inline constexpr int32_t QMX_KEY_ESCAPE = 52;
inline constexpr int32_t QMX_KEY_LSHIFT = 53;
inline constexpr int32_t QMX_KEY_RSHIFT = 54;
inline constexpr int32_t QMX_KEY_LCONTROL = 55;
inline constexpr int32_t QMX_KEY_RCONTROL = 56;
inline constexpr int32_t QMX_KEY_UP = 57;
inline constexpr int32_t QMX_KEY_DOWN = 58;
inline constexpr int32_t QMX_KEY_LEFT = 59;
inline constexpr int32_t QMX_KEY_RIGHT = 60;
inline constexpr int32_t QMX_KEY_INSERT = 61;
inline constexpr int32_t QMX_KEY_DELETE = 62;
inline constexpr int32_t QMX_KEY_HOME = 63;
inline constexpr int32_t QMX_KEY_END = 64;
inline constexpr int32_t QMX_KEY_PAGE_UP = 65;
inline constexpr int32_t QMX_KEY_PAGE_DOWN = 66;
inline constexpr int32_t QMX_KEY_F1 = 80;         // 80..94 F1..F15
inline constexpr int32_t QMX_KEY_CODES = 256;

// Pad state bits.
inline constexpr uint32_t QMX_PAD_UP = 0x1;
inline constexpr uint32_t QMX_PAD_RIGHT = 0x2;
inline constexpr uint32_t QMX_PAD_DOWN = 0x4;
inline constexpr uint32_t QMX_PAD_LEFT = 0x8;
inline constexpr int32_t QMX_PAD_BUTTONS = 12;
inline constexpr int32_t QMX_PAD_STATE_BITS = 18;
// The state bit of pad buttons 1..12 (index 0..11).
extern const uint32_t kQmxPadButtonBits[QMX_PAD_BUTTONS];

struct QmxPadState {
    uint32_t bits;
    int32_t axes[4];  // X, Y (up positive), Z, -Rz; -255..255
};
static_assert(sizeof(QmxPadState) == 20);

struct QmxMouseState {
    float x, y, z, w;  // x, y in the environment's screen coordinates; z the accumulated wheel
    int32_t buttons;    // 1 left, 2 right, 4 middle
    int32_t hold[3];    // frames each button has been down
};
static_assert(sizeof(QmxMouseState) == 32);

class QmxInputBase : public QmxBase {
public:
    QmxInputBase();
    ~QmxInputBase() override;

    virtual void Update();
    virtual void Clear();
    virtual int32_t IsDecide() = 0;
    virtual int32_t IsCancel() = 0;

    void SetRepeat(int32_t delay, int32_t interval);
    void GetRepeat(int32_t* delay, int32_t* interval) const;

    int32_t GetIndex() const { return m_Index; }
    int32_t GetRecordCount() const { return m_RecordCount; }
    bool HasRecords() const { return m_Records != nullptr; }

protected:
    // Takes `count` (at least 2) zeroed records of `recordSize` bytes from the work heap; on failure
    // the device is marked failed and keeps no records.
    void AllocateRecords(int32_t index, int32_t count, uint32_t recordSize);
    uint8_t* Record(int32_t frame) const;
    // Ages the history by one frame; record 0 keeps its values until the caller overwrites it.
    void ShiftRecords();
    // Fills record 0 of a device whose history was just aged.
    virtual void ReadRecord(uint8_t* record) = 0;

    int32_t m_RepeatDelay = -1;
    int32_t m_RepeatInterval = -1;
    int32_t m_Index = 0;
    int32_t m_RecordCount = 0;
    uint32_t m_RecordSize = 0;
    uint8_t* m_Records = nullptr;
};

class QmxKeyboard : public QmxInputBase {
public:
    QmxKeyboard(int32_t index, int32_t records);

    int32_t IsDecide() override;
    int32_t IsCancel() override;

    int32_t GetKey(int32_t code, int32_t frame) const;
    int32_t IsKeyOn(int32_t code, int32_t frame) const { return GetKey(code, frame); }
    int32_t IsKeyTriggered(int32_t code) const;
    int32_t IsKeyReleased(int32_t code) const;

protected:
    void ReadRecord(uint8_t* record) override;
};

class QmxPad : public QmxInputBase {
public:
    QmxPad(int32_t index, int32_t records);

    int32_t IsDecide() override;
    int32_t IsCancel() override;

    int32_t IsButtonOn(int32_t bit, int32_t frame) const;
    int32_t IsButtonRepeat(int32_t bit);
    int32_t IsButtonReleased(int32_t bit) const;
    int32_t GetAxis(int32_t axis) const;
    void SetDeadZone(int32_t value) { m_DeadZone = value; }
    int32_t GetDeadZone() const { return m_DeadZone; }
    const QmxPadState* GetState(int32_t frame) const;

protected:
    void ReadRecord(uint8_t* record) override;

private:
    int32_t m_DeadZone = 30;
    int32_t m_Hold[QMX_PAD_STATE_BITS] = {};
};

class QmxMouseField : public QmxBase {
public:
    QmxMouseField(int32_t id, int32_t handle, int32_t primed);
    ~QmxMouseField() override = default;

    virtual void Update(const QmxMouseState& state) = 0;
    virtual int32_t GetHoverCount() const;
    virtual int32_t IsEntered() const;
    virtual int32_t IsLeft() const;
    virtual void Move(float dx, float dy);

    int32_t GetId() const { return m_Id; }
    int32_t GetHandle() const { return m_Handle; }
    int32_t GetRawHoverCount() const { return m_HoverCount; }

protected:
    // Counts one more frame inside or outside, saturating; doubles the first count of an
    // unprimed field.
    void CountFrame(bool inside);

    int32_t m_Id;
    int32_t m_HoverCount = 0;
    int32_t m_Handle;
    int32_t m_Primed;
};

class QmxMouseRect : public QmxMouseField {
public:
    QmxMouseRect(int32_t id, int32_t handle, float x, float y, float width, float height, int32_t primed);

    void Update(const QmxMouseState& state) override;
    void Move(float dx, float dy) override;
    void SetRect(float x, float y, float width, float height);
    void GetRect(float* x, float* y, float* width, float* height) const;

    QmxMouseRect* m_Next = nullptr;

private:
    float m_X, m_Y, m_Width, m_Height;
};

class QmxMouse : public QmxInputBase {
public:
    QmxMouse(int32_t index, int32_t records);
    ~QmxMouse() override;

    void Update() override;
    int32_t IsDecide() override;
    int32_t IsCancel() override;

    void GetPosition(QmxVector* out) const;
    void GetMove(QmxVector* out) const;
    void GetDelta(QmxVector* out) const { GetMove(out); }
    const QmxMouseState* GetState() const;
    int32_t IsInRect(float x, float y, float width, float height) const;
    int32_t IsButtonOn(int32_t button, int32_t frame) const;
    int32_t IsButtonReleased(int32_t button) const;
    int32_t IsButtonRepeat(int32_t button) const;
    // The event a selector names: even values button selector / 2 pressed with repeat, odd values
    // that button released in this frame, for buttons 0 to 2 (selectors 0 to 5); others never.
    int32_t IsSelectorEvent(int32_t selector) const;
    void SetPosition(const QmxVector* position);
    void SetState(const QmxMouseState* state);

    int32_t AddRect(int32_t id, float x, float y, float width, float height, int32_t primed);
    int32_t AddRectField(int32_t id, float x, float y, float width, float height, int32_t primed) {
        return AddRect(id, x, y, width, height, primed);
    }
    void RemoveRect(int32_t handle);
    void RemoveField(int32_t handle) { RemoveRect(handle); }
    void RemoveFields(int32_t id);
    QmxMouseField* FindField(int32_t id) const;
    // The lowest id in first..last that no field uses; -1 when all are taken.
    int32_t LowestFreeFieldId(int32_t first, int32_t last) const;
    int32_t IsFieldEntered(int32_t id) const;
    int32_t IsFieldLeft(int32_t id) const;
    int32_t GetFieldHoverCount(int32_t id) const;
    int32_t IsFieldHit(int32_t id) const { return GetFieldHoverCount(id); }
    int32_t FindHoveredField(int32_t first, int32_t last) const;
    int32_t GetFreeFieldId(int32_t start, int32_t limit) const;
    int32_t FindFreeFieldId(int32_t start, int32_t limit) const { return GetFreeFieldId(start, limit); }
    int32_t GetFieldCount() const { return m_FieldCount; }

protected:
    void ReadRecord(uint8_t* record) override;

private:
    QmxMouseState* StateAt(int32_t frame) const;
    void UpdateFields();
    // Unlinks and deletes the first field that matches; false when none does.
    bool RemoveFirst(bool byHandle, int32_t value);

    QmxMouseRect* m_Fields = nullptr;
    int32_t m_FieldCount = 0;
    int32_t m_NextHandle = 1;
};
