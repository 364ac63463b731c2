// The subtitle sets: each a text table of short lines of our own, its glyphs drawn from the set's
// bitmap font at three times its size in 32-pixel cells, the character size the text windows
// draw at. The grid steps a line by its own width table, so each glyph's ink is centred in the
// step its character takes.
#include <stdexcept>

#include "datakit/bank_writer.h"
#include "datakit/font_writer.h"
#include "datakit/subtitle_table.h"
#include "framework/text/ml_text.h"
#include "game/subtitle_mgr.h"
#include "sample_data/sample_font.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

// Lines per set: the game asks for the common set's lines up to 95 and for the stage sets' up to 16.
constexpr int32_t kSubtitleLineCount = 100;
constexpr int32_t kSubtitleCell = 32;
constexpr uint32_t kSubtitleFormat = 8;
constexpr int32_t kSubtitleInk = 7;
constexpr int32_t kSubtitleScale = 3;
constexpr int32_t kSubtitleInkWidth = kGlyphWidth * kSubtitleScale;
constexpr int32_t kSubtitleTop = (kSubtitleCell - kGlyphHeight * kSubtitleScale) / 2;
// The grid's step for a wide character at scale 1: its table width less 3, else the cell.
constexpr int32_t kSubtitleTableTrim = 3;

int32_t SubtitleStep(char c) {
    const int32_t tableWidth = MlTextWideAdvance(static_cast<unsigned char>(c));
    return tableWidth < 0 ? kSubtitleCell : tableWidth - kSubtitleTableTrim;
}

constexpr const char* kLines[] = {
    "READY WHEN YOU ARE.",     "KEEP YOUR AIM STEADY!",    "RELOAD BEHIND COVER.",
    "TARGETS AHEAD.",          "WATCH THE ROOFTOPS!",      "NICE SHOT!",
    "STAY TOGETHER, PARTNER.", "ONE MORE WAVE.",           "THE BRIDGE IS CLEAR.",
    "HEAD FOR THE HARBOUR.",   "SUPPLIES DROPPED NEARBY.", "WELL DONE, TEAM!",
};
constexpr int32_t kLineCount = sizeof(kLines) / sizeof(kLines[0]);

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> SubtitleGlyphs() {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> glyphs;
    for (const char c : FontCharacters()) {
        // May be negative for the narrowest steps: the blank columns of those glyphs fall outside.
        const int32_t left = (SubtitleStep(c) - kSubtitleInkWidth) / 2;
        const auto glyph =
            testsupport::MakeGlyph(kSubtitleCell, kSubtitleCell, kSubtitleFormat, [c, left](int32_t x, int32_t y) {
                const bool inked = x >= left && y >= kSubtitleTop &&
                                   FontPixel(c, (x - left) / kSubtitleScale, (y - kSubtitleTop) / kSubtitleScale);
                return inked ? kSubtitleInk : 0;
            });
        glyphs.push_back({static_cast<uint32_t>(static_cast<unsigned char>(c)), glyph});
    }
    return glyphs;
}

std::u16string Wide(const char* text) {
    std::u16string wide;
    for (const char* c = text; *c != '\0'; ++c) {
        if (!FontHasGlyph(*c))
            throw std::runtime_error(std::string("the sample font has no glyph for ") + *c);
        wide.push_back(static_cast<char16_t>(*c));
    }
    return wide;
}

}  // namespace

bool IsSubtitleBank(int32_t bank) {
    return bank >= kSubtitleFirstBank && bank < kSubtitleFirstBank + kSubtitleKindCount;
}

testsupport::BankLists SubtitleBankLists(int32_t bank) {
    const int32_t kind = bank - kSubtitleFirstBank;
    std::vector<std::u16string> lines;
    for (int32_t i = 0; i < kSubtitleLineCount; ++i)
        lines.push_back(Wide(kLines[(i + 3 * kind) % kLineCount]));
    return {{testsupport::MakeChunk("KNFN", testsupport::SubtitleTable(lines, SubtitleGlyphs(), kSubtitleCell))}};
}

}  // namespace sampledata
