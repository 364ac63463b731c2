// Named integer constants for attribute texts: enumerators read from the enumeration blocks of a
// header file, and integer expressions over numbers and known names. Operators from weakest to
// strongest: "&" "|", then "+" "-", then "*" "/" "%", then "<<" ">>"; each level associates to
// the left; a missing left operand counts as 0 wherever an operand is due, so "-" before an
// operand negates it ("6 * -2" is (6 * 0) - 2, "6 * (-2)" is -12). Arithmetic wraps in 32
// bits; division and remainder by zero give 0, INT_MIN / -1 gives INT_MIN and INT_MIN % -1 gives 0.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class AtrAttribute;

inline constexpr uint32_t ATR_TAG_DEF_ANALYZER = VoMakeTag("ATRD");

// Operator codes of the expression tree (0: a number).
inline constexpr int32_t ATR_DEF_ADD = 3;
inline constexpr int32_t ATR_DEF_SUBTRACT = 4;
inline constexpr int32_t ATR_DEF_MULTIPLY = 5;
inline constexpr int32_t ATR_DEF_DIVIDE = 6;
inline constexpr int32_t ATR_DEF_REMAINDER = 7;
inline constexpr int32_t ATR_DEF_SHIFT_LEFT = 10;
inline constexpr int32_t ATR_DEF_SHIFT_RIGHT = 11;
inline constexpr int32_t ATR_DEF_AND = 12;
inline constexpr int32_t ATR_DEF_OR = 13;
inline constexpr int32_t ATR_DEF_OPEN = 14;
inline constexpr int32_t ATR_DEF_CLOSE = 15;
inline constexpr int32_t ATR_DEF_END = -1;

// A node of an expression tree; owns both subtrees.
class AtrDefNode : public QmxBase {
public:
    AtrDefNode(int32_t code, int32_t value) : m_Code(code), m_Value(value) {}
    ~AtrDefNode() override;
    AtrDefNode(const AtrDefNode&) = delete;
    AtrDefNode& operator=(const AtrDefNode&) = delete;

    int32_t m_Code;
    int32_t m_Value;
    AtrDefNode* m_Left = nullptr;
    AtrDefNode* m_Right = nullptr;
};

// A stack of owned nodes in work-heap cells; whatever is left is deleted with it.
class AtrDefNodeStack : public QmxBase {
public:
    AtrDefNodeStack() = default;
    ~AtrDefNodeStack() override { Clear(); }
    AtrDefNodeStack(const AtrDefNodeStack&) = delete;
    AtrDefNodeStack& operator=(const AtrDefNodeStack&) = delete;

    // A null node or a full heap sets the failed status (the node is deleted then).
    void Push(AtrDefNode* node);
    AtrDefNode* Pop();
    AtrDefNode* Top() const;
    void Clear();

private:
    struct Cell {
        Cell* next;
        AtrDefNode* node;
    };
    Cell* m_Top = nullptr;
};

class AtrDefAnalyzer : public QmxBase {
public:
    AtrDefAnalyzer();
    ~AtrDefAnalyzer() override;
    AtrDefAnalyzer(const AtrDefAnalyzer&) = delete;
    AtrDefAnalyzer& operator=(const AtrDefAnalyzer&) = delete;

    // Reads the enumerators of a header file; the ok flag (1 success, 0 failure). An empty or
    // unopenable file changes nothing.
    int32_t LoadDefinitions(const char* path);
    // The same over a zero-terminated header text.
    int32_t LoadDefinitionsFromText(const char* text);
    // The value, 0 on failure.
    int32_t Evaluate(const char* text);
    // False for an unknown name or a character that starts no token; the value is 0 then.
    bool EvaluateChecked(const char* text, int32_t* value);
    // An unknown name clears the ok flag and gives 0.
    int32_t Lookup(const char* name);
    int32_t IsDefined(const char* name) const;
    // The newest definition of a name wins.
    void AddDefinition(const char* name, int32_t value);
    int32_t IsOk() const { return m_Ok; }

    static int32_t EvaluateNode(const AtrDefNode* node);

private:
    AtrAttribute* FindDefinition(const char* name) const;
    // 1: go on scanning after the block; 0: the text ended (loading returns the ok flag);
    // -1: an expression failed (loading fails).
    int32_t ParseEnumeration(const char** cursor);

    AtrAttribute* m_Definitions = nullptr;
    int32_t m_Ok = 1;
};
