// Printing and measuring text with markup. Every read goes through a cursor that answers 0 at
// the terminator and never moves past it, so a sequence cut short by the end of the text
// (a lead byte's trail, the character after a final "@", the separators of "@W") stops there.
#include <cstring>

#include "framework/text/ml_text.h"
#include "scenegfx/font/ka_text_font.h"

namespace {

// Hands out 8-bit and 16-bit text alike as 32-bit units, which lets one markup reader serve both.
// The text is borrowed and must outlive the cursor.
class MlTextUnits {
public:
    MlTextUnits(const void* text, bool wide) : m_Bytes(static_cast<const uint8_t*>(text)), m_Wide(wide) {}

    uint32_t Peek() const {
        if (m_Ended) return 0;
        uint32_t unit = 0;
        if (m_Wide) {
            uint16_t value;
            // Copying the bytes avoids any alignment demand on the pointer. The unit is read in
            // the machine's own byte order.
            std::memcpy(&value, m_Bytes + m_Position * 2, sizeof(value));
            unit = value;
        } else {
            unit = m_Bytes[m_Position];
        }
        return unit;
    }
    uint32_t Take() {
        uint32_t unit = Peek();
        if (unit == 0) {
            m_Ended = true;
        } else {
            ++m_Position;
        }
        return unit;
    }
    // Consumes the unit only on a match, which is what makes separators such as the comma and the
    // closing colon optional.
    bool TakeIf(uint32_t unit) {
        if (Peek() != unit) return false;
        Take();
        return true;
    }

private:
    const uint8_t* m_Bytes;
    bool m_Wide;
    bool m_Ended = false;
    size_t m_Position = 0;
};

uint32_t MlTextUpper(uint32_t unit) {
    return unit >= 'a' && unit <= 'z' ? unit - 32 : unit;
}

// Reads an optional minus, digits and an optional closing colon; without digits the value is 0.
// The colon separates an argument from digits meant as text: "@C3:5" selects index 3 and prints 5.
int32_t MlTextReadDecimal(MlTextUnits& in) {
    bool negative = in.TakeIf('-');
    int64_t value = 0;
    while (in.Peek() >= '0' && in.Peek() <= '9') {
        value = value * 10 + (in.Take() - '0');
        // Clamping at each digit keeps the 64-bit product far from overflow however long the
        // number is, and leaves a value whose negation also fits 32 bits.
        if (value > INT32_MAX) value = INT32_MAX;
    }
    in.TakeIf(':');
    return static_cast<int32_t>(negative ? -value : value);
}

// Takes as many hex digits as follow, so text starting with a letter from a to f needs the colon
// before it. Beyond eight digits the high ones are shifted out: 123456789 leaves 0x23456789.
uint32_t MlTextReadHex(MlTextUnits& in) {
    uint32_t value = 0;
    for (;;) {
        uint32_t unit = MlTextUpper(in.Peek());
        uint32_t digit;
        if (unit >= '0' && unit <= '9') {
            digit = unit - '0';
        } else if (unit >= 'A' && unit <= 'F') {
            digit = unit - 'A' + 10;
        } else {
            break;
        }
        in.Take();
        value = value << 4 | digit;
    }
    in.TakeIf(':');
    return value;
}

// "3,-2" gives 3 and -2. "3:-2" gives the same, since the first read already consumes the colon
// and the comma is optional. A missing number becomes 0.
void MlTextReadPair(MlTextUnits& in, int32_t& a, int32_t& b) {
    a = MlTextReadDecimal(in);
    in.TakeIf(',');
    b = MlTextReadDecimal(in);
}

// Tells the caller what is left to do. For kAtSign the caller prints the "@" itself, while for
// kWideCode the grid already holds the character and only a measuring caller has to count it.
enum class MlMarkupResult { kNone, kAtSign, kWideCode };

// The widest line survives a line feed while the current one restarts. Lines counts the feeds, not
// the rows: "ab\nc" gives a width of 2 and 1 line.
struct MlTextMeasure {
    int32_t widest = 0;
    int32_t current = 0;
    int32_t lines = 0;
    void Add(int32_t columns) {
        current += columns;
        if (current > widest) widest = current;
    }
    void LineFeed() {
        ++lines;
        current = 0;
    }
};

}  // namespace

// Reads one sequence after its "@". With a null grid only the arguments are consumed.
struct MlTextMarkup {
    // Commands match in either case. Every branch reads all its arguments before looking at grid,
    // so that measuring and printing leave the cursor at the same place.
    static MlMarkupResult Run(MlText* grid, MlTextUnits& in) {
        int32_t a = 0, b = 0;
        switch (MlTextUpper(in.Peek())) {
            case '@': in.Take(); return MlMarkupResult::kAtSign;
            case 'C':
                in.Take();
                a = MlTextReadDecimal(in);
                if (grid) grid->SetColorIndex(a);
                return MlMarkupResult::kNone;
            case 'V': {
                in.Take();
                uint32_t color = MlTextReadHex(in);
                if (grid) grid->SetColor(color);
                return MlMarkupResult::kNone;
            }
            case 'F': return Pair(grid, in, true);
            case 'L': return Pair(grid, in, false);
            case 'S':
                in.Take();
                MlTextReadPair(in, a, b);
                if (grid) grid->MoveBy(a, b);
                return MlMarkupResult::kNone;
            case 'T':
                in.Take();
                MlTextReadPair(in, a, b);
                if (grid) grid->MoveTo(a, b);
                return MlMarkupResult::kNone;
            case 'U': {
                in.Take();
                uint32_t code = MlTextReadHex(in);
                // Only the low 16 bits reach the grid: 13042 in hex prints 0x3042.
                if (grid) grid->Put16(static_cast<int32_t>(code & 0xFFFF));
                return MlMarkupResult::kWideCode;
            }
            case 'W': {
                in.Take();
                int32_t w = 0, h = 0;
                MlTextReadPair(in, a, b);
                // This separator is required and may be any unit other than the terminator, as in
                // "@W1,2,3,4,FF", which colours the rectangle 1, 2, 3, 4 with 0xFF. The same holds
                // for the one before the colour.
                in.Take();
                MlTextReadPair(in, w, h);
                in.Take();
                uint32_t color = MlTextReadHex(in);
                if (grid) grid->SetRectColor(a, b, w, h, color);
                return MlMarkupResult::kNone;
            }
            case 'X':
                in.Take();
                if (grid) grid->Clear();
                return MlMarkupResult::kNone;
            // The unit stays unread, so the caller's loop meets it next: "@Z" drops the "@" and
            // prints Z.
            default: return MlMarkupResult::kNone;  // the character is printed as text
        }
    }

    // "@F" (font) and "@L" (line) take a second letter; any other letter is printed.
    static MlMarkupResult Pair(MlText* grid, MlTextUnits& in, bool font) {
        // The first letter is consumed before the second is checked, so "@FQ" prints only Q. "S"
        // is accepted after F alone.
        in.Take();
        uint32_t letter = MlTextUpper(in.Peek());
        if (letter != 'I' && letter != 'M' && !(font && letter == 'S')) return MlMarkupResult::kNone;
        in.Take();
        int32_t a = 0, b = 0;
        MlTextReadPair(in, a, b);
        if (grid == nullptr) return MlMarkupResult::kNone;
        if (letter == 'I') {
            font ? grid->SetCharOffset(a, b) : grid->SetRowOffset(a, b);
        } else if (letter == 'S') {
            grid->SetCharSize(a, b);
        } else if (font) {
            // The font's "M" form writes the cell width and the vertical step straight into the
            // grid, keeping the low 16 bits of each argument.
            grid->m_CellWidth = static_cast<int16_t>(a);
            grid->m_StepY = static_cast<int16_t>(b);
        } else {
            grid->SetRowMetrics(a, b);
        }
        return MlMarkupResult::kNone;
    }
};

// Returns what the last direct put or line feed answered, or 0 when there was none. A carriage
// return and markup other than "@@" leave that result as it was.
int32_t MlText::Print(const char* text) {
    if (m_Cells == nullptr || text == nullptr) return 0;
    MlTextUnits in(text, false);
    int32_t result = 0;
    while (uint32_t unit = in.Peek()) {
        in.Take();
        // Pairs are taken before any other test because a Shift-JIS trail byte can be 0x40, the
        // code of "@", and would otherwise start a markup sequence.
        if (!IsSingleByte() && MlTextIsLeadByte(unit)) {
            uint32_t trail = in.Take();
            if (trail == 0) break;  // a lead byte without its trail ends the text
            result = PutSjis(static_cast<int32_t>(unit << 8 | trail));
        } else if (unit == '\n') {
            result = NewLine();
        } else if (unit == '\r') {
            m_CursorColumn = 0;
        } else if (unit == '@') {
            if (MlTextMarkup::Run(this, in) == MlMarkupResult::kAtSign) result = PutChar('@');
        } else {
            result = PutChar(static_cast<int32_t>(unit));
        }
    }
    return result;
}

int32_t MlText::PrintWide(const char16_t* text) {
    if (m_Cells == nullptr || text == nullptr) return 0;
    MlTextUnits in(text, true);
    // The text must open with the byte order mark in the machine's order; otherwise nothing is
    // printed. Taking it here also keeps it out of the grid.
    if (in.Take() != 0xFEFF) return 0;
    // Decides how codes 32 to 255 are stored: as one single-byte cell when the font has such
    // glyphs, else through PutWide. Having no font counts as having no such glyphs.
    bool singleByteGlyphs = m_Font != nullptr && m_Font->HasSingleByteGlyphs();
    int32_t result = 0;
    while (uint32_t unit = in.Peek()) {
        in.Take();
        if (unit == '\n') {
            result = NewLine();
        } else if (unit == '\\') {
            // A backslash followed by n, written as two characters, also ends the line. Before
            // anything else the backslash is dropped and the next unit is handled as usual.
            if (in.TakeIf('n')) result = NewLine();
        } else if (unit == '\r') {
            m_CursorColumn = 0;
        } else if (unit < 32 || unit >= 256) {
            result = Put16(static_cast<int32_t>(unit));
        } else {
            if (unit == '@') {
                // A finished command goes on to the next unit. Only "@@" falls through, and the
                // "@" still in unit is then printed like any other character.
                if (MlTextMarkup::Run(this, in) != MlMarkupResult::kAtSign) continue;
            }
            result = singleByteGlyphs ? PutChar(static_cast<int32_t>(unit)) : PutWide(static_cast<int32_t>(unit));
        }
    }
    return result;
}

// Walks the text as Print does but hands the markup reader a null grid, so no state changes. The
// width is in characters: a two-byte character adds 1, just like a single byte. Either output
// pointer may be null.
void MlText::Measure(const char* text, int32_t* width, int32_t* lines) const {
    MlTextMeasure m;
    if (text != nullptr) {
        MlTextUnits in(text, false);
        while (uint32_t unit = in.Peek()) {
            in.Take();
            if (!IsSingleByte() && MlTextIsLeadByte(unit)) {
                if (in.Take() == 0) break;
                m.Add(1);
            } else if (unit == '\n') {
                m.LineFeed();
            } else if (unit == '@') {
                if (MlTextMarkup::Run(nullptr, in) != MlMarkupResult::kNone) m.Add(1);
            } else {
                m.Add(1);
            }
        }
    }
    if (width) *width = m.widest;
    if (lines) *lines = m.lines;
}

namespace {
// Serves both wide measurements. For the mark followed by "A" and U+3042 the width is 1 + 2 = 3,
// while with everyCodeOne set it is 2.
void MlTextMeasureWide(const char16_t* text, bool everyCodeOne, int32_t* width, int32_t* lines) {
    MlTextMeasure m;
    MlTextUnits in(text, true);
    // The null test has to come first, since Take would read through the pointer. Null text or
    // text without the mark reports 0 and 0.
    if (text != nullptr && in.Take() == 0xFEFF) {
        while (uint32_t unit = in.Peek()) {
            in.Take();
            if (unit == '\n') {
                m.LineFeed();
            } else if (unit == '\\') {
                if (in.TakeIf('n')) m.LineFeed();
            } else if (unit == '@') {
                if (MlTextMarkup::Run(nullptr, in) != MlMarkupResult::kNone) m.Add(1);
            } else {
                m.Add(everyCodeOne || (unit >= 32 && unit <= 255) ? 1 : 2);
            }
        }
    }
    if (width) *width = m.widest;
    if (lines) *lines = m.lines;
}
}  // namespace

void MlText::MeasureWide(const char16_t* text, int32_t* width, int32_t* lines) const {
    MlTextMeasureWide(text, false, width, lines);
}

void MlText::CountWide(const char16_t* text, int32_t* count, int32_t* lines) const {
    MlTextMeasureWide(text, true, count, lines);
}
