// Character iterators over an MlString's text. The base iterator sees one byte per character;
// MlStringIteratorSJIS reads a Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it
// as one double-byte character. A lead byte right before the terminator ends the text.
#pragma once

#include <cstdint>

class MlString;

inline constexpr int32_t ML_CHAR_SINGLE = 0;
inline constexpr int32_t ML_CHAR_DOUBLE = 1;
inline constexpr int32_t ML_CHAR_END = 2;

class MlStringIteratorBase {
public:
    MlStringIteratorBase() = default;
    virtual ~MlStringIteratorBase() = default;

    // Reads the character at p into the current character; 0 at the end, else non-zero.
    virtual int32_t Decode(const char* p);

    // Each returns non-zero while a character is current.
    int32_t Attach(const MlString& string);
    int32_t Attach(const char* text);
    int32_t First();
    int32_t Last();
    int32_t Next(int32_t count = 1);
    int32_t Prev(int32_t count = 1);

    int32_t Position() const { return m_Position; }
    int32_t Kind() const { return m_Kind; }
    // The current character's bytes: first, second (0 for a single byte), 0.
    const char* Char() const { return m_Char; }
    uint8_t FirstByte() const { return static_cast<uint8_t>(m_Char[0]); }

protected:
    virtual bool IsLeadByte(uint8_t) const { return false; }
    void SetEnd();

    const char* m_Text = nullptr;
    int32_t m_Position = 0;
    char m_Char[3] = {0, 0, 0};
    int32_t m_Kind = ML_CHAR_END;

private:
    int32_t StartBefore(int32_t position) const;
};

class MlStringIteratorSJIS : public MlStringIteratorBase {
public:
    int32_t Decode(const char* p) override;

    static bool IsSJISLead(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

protected:
    bool IsLeadByte(uint8_t byte) const override { return IsSJISLead(byte); }
};

// The iterator operations' name for the base class.
using MlStringIterator = MlStringIteratorBase;
