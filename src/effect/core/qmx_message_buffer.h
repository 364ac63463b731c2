// Message buffers and the tool link. A link holds a send and a receive buffer of fixed-size
// message slots; moving messages to and from the authoring tool is left to a transport subclass,
// so a bare link only queues.
#pragma once

#include <cstdint>

#include "effect/core/qm_variant.h"

inline constexpr uint32_t QMX_TAG_MESSAGE_BUFFER = VoMakeTag("QMMB");

// Routing classes and senders of the link's messages.
inline constexpr int32_t QMX_MSG_CLASS_FILE_REPLY = 2;
inline constexpr int32_t QMX_MSG_CLASS_TO_TOOL = 3;
inline constexpr int32_t QMX_MSG_CLASS_TOOL_INPUT = 12;
inline constexpr int32_t QMX_MSG_SENDER_LINK = 9;

// Message codes.
inline constexpr int32_t QMX_MSG_FILE_SIZE_REQUEST = 1500;
inline constexpr int32_t QMX_MSG_FILE_SIZE_REPLY = 1501;
inline constexpr int32_t QMX_MSG_FILE_DATA_REQUEST = 1502;
inline constexpr int32_t QMX_MSG_FILE_DATA_REPLY = 1503;
inline constexpr int32_t QMX_MSG_REMOTE_INPUT = 2300;
inline constexpr int32_t QMX_MSG_REMOTE_MOVE = 2301;
inline constexpr int32_t QMX_MSG_REMOTE_LEFT = 2302;
inline constexpr int32_t QMX_MSG_REMOTE_MIDDLE = 2303;
inline constexpr int32_t QMX_MSG_REMOTE_RIGHT = 2304;
inline constexpr int32_t QMX_MSG_REMOTE_KEY = 2305;
inline constexpr int32_t QMX_MSG_LOG_LINE = 2309;

class QmxMessageBlock : public QmxBase {
public:
    QmxMessageBlock();

    int32_t GetSlotIndex() const { return m_SlotIndex; }
    void SetSlotIndex(int32_t index) { m_SlotIndex = index; }
    int32_t GetClass() const { return m_Class; }
    void SetClass(int32_t value) { m_Class = value; }
    int32_t GetCode() const { return m_Code; }
    void SetCode(int32_t code) { m_Code = code; }
    int32_t GetSender() const { return m_Sender; }
    void SetSender(int32_t sender) { m_Sender = sender; }
    int32_t IsInUse() const { return m_InUse; }
    void SetInUse(int32_t inUse) { m_InUse = inUse; }

    // n is 1 to 5.
    const QmVariant& GetValue(int32_t n) const { return m_Values[n - 1]; }
    void SetValue(int32_t n, const QmVariant& value) { m_Values[n - 1] = value; }
    void SetValue1(const QmVariant& value) { m_Values[0] = value; }
    void SetValue2(const QmVariant& value) { m_Values[1] = value; }
    void SetValue3(const QmVariant& value) { m_Values[2] = value; }
    void SetValue4(const QmVariant& value) { m_Values[3] = value; }
    void SetValue5(const QmVariant& value) { m_Values[4] = value; }

private:
    int32_t m_SlotIndex = 0;
    int32_t m_Class = 0;
    int32_t m_Code = 0;
    int32_t m_Sender = 0;
    QmVariant m_Values[5];
    int32_t m_InUse = 0;
};

class QmxMessageBuffer : public QmxBase {
public:
    // A capacity of 0 is taken as 1; a negative one, or an array that cannot be had, fails.
    explicit QmxMessageBuffer(int32_t capacity);
    ~QmxMessageBuffer() override;
    QmxMessageBuffer(const QmxMessageBuffer&) = delete;
    QmxMessageBuffer& operator=(const QmxMessageBuffer&) = delete;

    // The lowest free slot takes the message; 0 when failed or full.
    int32_t Post(int32_t messageClass, int32_t code, int32_t sender, const QmVariant& v1, const QmVariant& v2,
                 const QmVariant& v3, const QmVariant& v4, const QmVariant& v5);
    // The first in-use slot of the class from *position (0 when null); *position becomes its index,
    // or the capacity when there is none.
    QmxMessageBlock* FindNext(int32_t messageClass, int32_t* position);
    void Release(QmxMessageBlock* message);
    void ReleaseAll();

    int32_t GetCapacity() const { return m_Capacity; }
    // Null outside the buffer or when failed.
    QmxMessageBlock* GetSlot(int32_t index);

private:
    QmxMessageBlock* m_Blocks = nullptr;
    int32_t m_Capacity = 0;
};

// The tool link without a transport: slots 1 to 4 do nothing.
class QmxPontel : public QmxBase {
public:
    QmxPontel(int32_t sendCapacity, int32_t receiveCapacity);
    ~QmxPontel() override;
    QmxPontel(const QmxPontel&) = delete;
    QmxPontel& operator=(const QmxPontel&) = delete;

    virtual void Receive() {}
    virtual void Update(int32_t) {}
    virtual void Hook3() {}
    virtual void Hook4() {}

    // Class 3, sender 9, on the send buffer; 0 without one or when it is full.
    int32_t Send(int32_t code, const QmVariant& v1, const QmVariant& v2, const QmVariant& v3, const QmVariant& v4,
                 const QmVariant& v5);

    QmxMessageBuffer* GetSendBuffer() const { return m_SendBuffer; }
    QmxMessageBuffer* GetReceiveBuffer() const { return m_ReceiveBuffer; }

private:
    QmxMessageBuffer* m_SendBuffer = nullptr;
    QmxMessageBuffer* m_ReceiveBuffer = nullptr;
};
