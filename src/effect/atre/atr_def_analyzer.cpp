/*
 * Evaluates integer expressions and collects enumerators as the named constants they may use.
 * LoadDefinitions reads a file and hands its text to LoadDefinitionsFromText, which passes each
 * enumeration block it finds to ParseEnumeration. That one calls EvaluateChecked for explicit
 * values and adds every enumerator as soon as it is read, so later expressions can refer to
 * earlier names. Definitions pile up over the object's life, and the ok flag, once cleared, is not
 * set again.
 */
#include "effect/atre/atr_def_analyzer.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "effect/atre/atr_data.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_path.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_text_parse.h"

namespace {

constexpr char kAtrDefSource[] = "atr_def_analyzer";
// Naps of one millisecond, so LoadDefinitions waits about ten seconds or more for a busy file.
constexpr int32_t kAtrDefBusyNaps = 10000;

// An operator has the input precedence when it arrives and the stack precedence once it is pushed.
// The higher side decides: a higher input pushes the new operator, a higher stack value reduces
// the old one.
struct AtrDefPrecedence {
    int32_t stack;
    int32_t input;
};

// Each binary level's stack precedence lies above its own input precedence, so equal operators
// reduce (left association), and below the input precedence of every stronger level.
AtrDefPrecedence AtrDefPrecedenceOf(int32_t code) {
    switch (code) {
        case ATR_DEF_ADD:
        case ATR_DEF_SUBTRACT:
            return {9, 8};
        case ATR_DEF_MULTIPLY:
        case ATR_DEF_DIVIDE:
        case ATR_DEF_REMAINDER:
            return {12, 11};
        case ATR_DEF_SHIFT_LEFT:
        case ATR_DEF_SHIFT_RIGHT:
            return {14, 13};
        case ATR_DEF_AND:
        case ATR_DEF_OR:
            return {5, 4};
        // An open bracket is pushed whatever lies below, as 15 exceeds every stack value. Once
        // stacked, its 0 holds back reductions until a close bracket meets it with an equal 0.
        case ATR_DEF_OPEN:
            return {0, 15};
        case ATR_DEF_CLOSE:
            return {14, 0};
        default:
            return {0, 0};
    }
}

int32_t AtrDefSingleCharOperator(char c) {
    switch (c) {
        case '+':
            return ATR_DEF_ADD;
        case '-':
            return ATR_DEF_SUBTRACT;
        case '*':
            return ATR_DEF_MULTIPLY;
        case '/':
            return ATR_DEF_DIVIDE;
        case '%':
            return ATR_DEF_REMAINDER;
        case '&':
            return ATR_DEF_AND;
        case '|':
            return ATR_DEF_OR;
        case '(':
            return ATR_DEF_OPEN;
        case ')':
            return ATR_DEF_CLOSE;
        default:
            return 0;
    }
}

// Unsigned arithmetic wraps, where signed overflow would be undefined.
uint32_t AtrDefWord(int32_t value) {
    return static_cast<uint32_t>(value);
}

}  // namespace

AtrDefNode::~AtrDefNode() {
    delete m_Left;
    delete m_Right;
}

// The stack owns the node from the call on, even when the push fails, so callers pass fresh nodes
// straight in and look at the failed status afterwards.
void AtrDefNodeStack::Push(AtrDefNode* node) {
    Cell* cell = node != nullptr ? static_cast<Cell*>(QmxWorkAlloc(sizeof(Cell), 0, kAtrDefSource, __LINE__)) : nullptr;
    if (cell == nullptr) {
        delete node;
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    cell->next = m_Top;
    cell->node = node;
    m_Top = cell;
}

// Ownership passes to the caller. An empty stack gives null, which EvaluateNode reads as 0.
AtrDefNode* AtrDefNodeStack::Pop() {
    if (m_Top == nullptr) return nullptr;
    Cell* cell = m_Top;
    AtrDefNode* node = cell->node;
    m_Top = cell->next;
    QmxWorkFree(cell, kAtrDefSource, __LINE__);
    return node;
}

AtrDefNode* AtrDefNodeStack::Top() const {
    return m_Top != nullptr ? m_Top->node : nullptr;
}

void AtrDefNodeStack::Clear() {
    while (m_Top != nullptr) delete Pop();
}

int32_t AtrDefAnalyzer::EvaluateNode(const AtrDefNode* node) {
    if (node == nullptr) return 0;
    if (node->m_Code == 0) return node->m_Value;
    const int32_t left = EvaluateNode(node->m_Left);
    const int32_t right = EvaluateNode(node->m_Right);
    switch (node->m_Code) {
        case ATR_DEF_ADD:
            return static_cast<int32_t>(AtrDefWord(left) + AtrDefWord(right));
        case ATR_DEF_SUBTRACT:
            return static_cast<int32_t>(AtrDefWord(left) - AtrDefWord(right));
        case ATR_DEF_MULTIPLY:
            return static_cast<int32_t>(AtrDefWord(left) * AtrDefWord(right));
        case ATR_DEF_DIVIDE:
            if (right == 0) return 0;
            // The quotient 2147483648 does not fit in 32 bits and the division would be undefined,
            // so this case is answered beforehand.
            if (left == INT32_MIN && right == -1) return INT32_MIN;
            return left / right;
        case ATR_DEF_REMAINDER:
            // The remainder by -1 is 0 for any left side, and INT32_MIN % -1 would be undefined.
            if (right == 0 || right == -1) return 0;
            return left % right;
        case ATR_DEF_SHIFT_LEFT:
            // Only the low five bits of the count are used, so a shift by 33 shifts by 1.
            return static_cast<int32_t>(AtrDefWord(left) << (AtrDefWord(right) & 31));
        case ATR_DEF_SHIFT_RIGHT:
            return left >> (AtrDefWord(right) & 31);
        case ATR_DEF_AND:
            return left & right;
        case ATR_DEF_OR:
            return left | right;
        default:
            return 0;
    }
}

AtrDefAnalyzer::AtrDefAnalyzer() {
    SetTag(ATR_TAG_DEF_ANALYZER);
}

AtrDefAnalyzer::~AtrDefAnalyzer() {
    while (m_Definitions != nullptr) {
        AtrAttribute* next = m_Definitions->GetNext();
        delete m_Definitions;
        m_Definitions = next;
    }
}

AtrAttribute* AtrDefAnalyzer::FindDefinition(const char* name) const {
    // AddDefinition puts new entries at the front, so the first match is the newest.
    for (AtrAttribute* entry = m_Definitions; entry != nullptr; entry = entry->GetNext())
        if (atr::NamesEqual(entry->GetName(), name)) return entry;
    return nullptr;
}

void AtrDefAnalyzer::AddDefinition(const char* name, int32_t value) {
    AtrAttribute* entry = new AtrAttribute();
    if (entry == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    entry->SetInt(value, name != nullptr ? name : "");
    entry->SetNext(m_Definitions);
    m_Definitions = entry;
}

int32_t AtrDefAnalyzer::IsDefined(const char* name) const {
    return FindDefinition(name) != nullptr ? 1 : 0;
}

int32_t AtrDefAnalyzer::Lookup(const char* name) {
    AtrAttribute* entry = FindDefinition(name);
    if (entry == nullptr) {
        m_Ok = 0;
        return 0;
    }
    return entry->GetInt();
}

int32_t AtrDefAnalyzer::Evaluate(const char* text) {
    int32_t value = 0;
    return EvaluateChecked(text, &value) ? value : 0;
}

// Numbers and names go straight to the operands; an operator first folds the stacked ones that
// bind at least as strongly. In "1 - 2 - 3" the second minus arrives with 8 against 9, so 1 - 2
// becomes -1, and the end gives -4. In "2 + 3 * 4" the star has 11 against 9 and is pushed, so the
// end folds 12 first and then 14.
bool AtrDefAnalyzer::EvaluateChecked(const char* text, int32_t* value) {
    *value = 0;
    if (text == nullptr) return true;
    AtrDefNodeStack operators;
    AtrDefNodeStack operands;
    // The marker at the bottom has stack precedence 0, which no input undercuts, so it is never
    // reduced and Top is not null in the loop below.
    operators.Push(new AtrDefNode(ATR_DEF_END, 0));
    const char* p = text;
    // Where an operand is due (at the start, after "(" or another operator), a missing left
    // operand counts as 0.
    bool operandDue = true;
    while (!operators.IsFailed() && !operands.IsFailed()) {
        QmxSkipSpaceAndComments(&p);
        int32_t code = ATR_DEF_END;
        if (*p == '\0') {
            code = ATR_DEF_END;
        } else if ((p[0] == '<' && p[1] == '<') || (p[0] == '>' && p[1] == '>')) {
            code = p[0] == '<' ? ATR_DEF_SHIFT_LEFT : ATR_DEF_SHIFT_RIGHT;
            p += 2;
        } else if ((code = AtrDefSingleCharOperator(*p)) != 0) {
            ++p;
        } else if (QmxIsDigit(*p)) {
            const char* end = p;
            if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
                end = p + 2;
                while (QmxIsHexChar(*end)) ++end;
            } else {
                while (QmxIsDigit(*end)) ++end;
            }
            QmString number(p, end);
            operands.Push(new AtrDefNode(0, QmxParseInt(number.CStr())));
            p = *end == 'U' ? end + 1 : end;
            operandDue = false;
            continue;
        } else if (QmxIsIdentChar(*p)) {
            const char* end = p;
            while (QmxIsIdentChar(*end)) ++end;
            QmString name(p, end);
            if (!IsDefined(name.CStr())) {
                // Called only to clear the ok flag, which IsDefined leaves alone.
                Lookup(name.CStr());
                return false;
            }
            operands.Push(new AtrDefNode(0, Lookup(name.CStr())));
            p = end;
            operandDue = false;
            continue;
        } else {
            return false;  // a character that starts no token
        }

        if (operandDue && code != ATR_DEF_OPEN && code != ATR_DEF_CLOSE && code != ATR_DEF_END)
            operands.Push(new AtrDefNode(0, 0));
        operandDue = code != ATR_DEF_CLOSE;
        const int32_t input = AtrDefPrecedenceOf(code).input;
        bool consumed = false;
        while (!consumed) {
            AtrDefNode* top = operators.Top();
            const int32_t stack = AtrDefPrecedenceOf(top->m_Code).stack;
            if (input < stack) {
                // Folded as it is reduced, so no tree grows deeper than one level.
                AtrDefNode* op = operators.Pop();
                // The right operand was pushed last, so it comes off first. With its code set to
                // 0, op then goes back to the operands as a plain number.
                op->m_Right = operands.Pop();
                op->m_Left = operands.Pop();
                op->m_Value = EvaluateNode(op);
                delete op->m_Left;
                delete op->m_Right;
                op->m_Left = op->m_Right = nullptr;
                op->m_Code = 0;
                operands.Push(op);
            } else if (stack < input) {
                operators.Push(new AtrDefNode(code, 0));
                consumed = true;
            } else {
                // Precedences are equal only at 0, where a close bracket or the end meets an open
                // bracket or the bottom marker. The bracket is dropped and the marker stays.
                if (top->m_Code == ATR_DEF_OPEN) delete operators.Pop();
                consumed = true;
            }
            if (operators.IsFailed() || operands.IsFailed()) return false;
        }
        if (code == ATR_DEF_END) {
            *value = EvaluateNode(operands.Top());
            return true;
        }
    }
    return false;
}

// Numbers the enumerators as it goes: "{ A, B = 5, C }" adds A as 0, B as 5 and C as 6. The cursor
// is left behind the closing brace, or where reading stopped.
int32_t AtrDefAnalyzer::ParseEnumeration(const char** cursor) {
    const char* p = *cursor;
    if (QmxSkipToChar(&p, '{') == 0) {
        *cursor = p;
        return 0;
    }
    ++p;
    uint32_t counter = 0;
    while (true) {
        QmxSkipSpaceAndComments(&p);
        if (*p == '\0') break;
        if (*p == '}') {
            *cursor = p + 1;
            return 1;
        }
        const char* nameStart = p;
        while (QmxIsIdentChar(*p)) ++p;
        QmString name(nameStart, p);
        // Tracks whether this pass moved the cursor; without the extra step at the end, an unknown
        // character would keep the loop here forever.
        bool progressed = p != nameStart;
        QmxSkipSpaceAndComments(&p);
        if (*p == '=') {
            ++p;
            QmString expression;
            while (*p != '\0' && *p != ',' && *p != '}') {
                // A line comment is cut out here, because a comma or brace in it would otherwise
                // end the expression.
                if (p[0] == '/' && p[1] == '/') {
                    while (*p != '\0' && *p != '\n') ++p;
                    continue;
                }
                expression.Append(p, 1);
                ++p;
            }
            if (*p == '\0') break;
            int32_t value = 0;
            if (!EvaluateChecked(expression.CStr(), &value)) {
                *cursor = p;
                return -1;
            }
            counter = static_cast<uint32_t>(value);
            progressed = true;
        }
        if (*p == ',') {
            ++p;
            while (QmxIsSpace(*p)) ++p;
            progressed = true;
        }
        // Without a name nothing is added and the counter is not stepped, though a value given
        // after "=" has already been taken over.
        if (name.Length() > 0) {
            AddDefinition(name.CStr(), static_cast<int32_t>(counter));
            ++counter;
        }
        if (!progressed) ++p;  // a stray character
    }
    *cursor = p;
    return 0;
}

int32_t AtrDefAnalyzer::LoadDefinitionsFromText(const char* text) {
    if (text == nullptr) return m_Ok;
    const char* p = text;
    while (*p != '\0') {
        QmxSkipSpaceAndComments(&p);
        if (*p == '\0') break;
        if (std::strncmp(p, "#define", 7) == 0) p += 7;
        if (std::strncmp(p, "enum", 4) == 0) {
            p += 4;
            const int32_t result = ParseEnumeration(&p);
            if (result < 0) {
                m_Ok = 0;
                return 0;
            }
            if (result == 0) return m_Ok;
        } else if (*p != '\0') {
            // The skip over "#define" may have reached the terminator, hence the test; a further
            // step would leave the text.
            ++p;
        }
    }
    return m_Ok;
}

int32_t AtrDefAnalyzer::LoadDefinitions(const char* path) {
    QmString expanded;
    QmxFile file(AtrExpandPath(expanded, path).CStr());
    for (int32_t nap = 0; nap < kAtrDefBusyNaps && file.IsBusy(); ++nap)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A file still busy after the wait counts as empty, so the ok flag is returned unchanged.
    const uint32_t size = file.IsFailed() || file.IsBusy() ? 0 : file.GetSize();
    if (size == 0) return m_Ok;
    // Added in 64 bits, since a size of 0xFFFFFFFF plus the terminator would wrap to 0 in 32.
    const uint64_t bytes = uint64_t{size} + 1;
    char* text = bytes <= UINT32_MAX ? static_cast<char*>(QmxWorkAlloc(static_cast<uint32_t>(bytes), 0, kAtrDefSource, __LINE__))
                                     : nullptr;
    if (text == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        m_Ok = 0;
        return 0;
    }
    int32_t result = 0;
    if (file.Read(text, 0, size) > 0 && !file.IsFailed()) {
        text[size] = '\0';
        result = LoadDefinitionsFromText(text);
    } else {
        m_Ok = 0;
    }
    QmxWorkFree(text, kAtrDefSource, __LINE__);
    return result;
}
