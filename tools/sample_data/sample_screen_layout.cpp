#include "sample_data/sample_screen_layout.h"

#include "cabinet/credit/credit_digits.h"
#include "cabinet/sysdata/rank_data.h"
#include "game/achievement/achievement_presenter.h"
#include "game/ranking_layout.h"
#include "ui/hud/hud_digits.h"
#include "ui/screens/ui_name_entry.h"
#include "ui/ui_grade_sprites.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/sprite/sprite_database.h"

namespace sampledata {

namespace {

// The continue countdown's two digits.
constexpr uint32_t kContinueDigitSprites[2] = {393723, 393724};
constexpr uint32_t kContinueWarningDigits = 1444706;
constexpr uint32_t kContinueNormalDigits = 1444696;
constexpr uint32_t kContinueWarningDigitCount = 4;

// The stage result's rows: slots, the score digits' sprites (most significant first) and the grade
// letter's sprite.
struct StageResultLayout {
    int32_t firstSlot, firstDigitSlot;
    uint32_t digitSprites[7];
    uint32_t letterSprite;
};
constexpr StageResultLayout kStageResultRows[2] = {
    {571, 576, {788450, 788449, 788448, 788447, 788446, 788445, 788444}, 788442},
    {585, 590, {788457, 788456, 788455, 788454, 788453, 788452, 788451}, 788443},
};
constexpr uint32_t kStageResultScoreFont = 1444674;
// The final result's totals (units first) and their digit images.
constexpr uint32_t kFinalTotalSprites[2] = {788401, 788370};
constexpr uint32_t kFinalScoreDigits = 1575810;
void AddCredit(std::map<int32_t, SlotContent>& slots) {
    // Panels: the shared pool right of the bottom prompt, the players' at the bottom corners. A
    // free-play panel is created again every frame and stays at frame 0.
    struct Panel {
        int32_t slot;
        const char* label;
        float x;
    };
    for (const Panel& panel :
         {Panel{3, "CREDIT", 1560.0f}, Panel{4, "1P CREDIT", 250.0f}, Panel{5, "2P CREDIT", 1560.0f}}) {
        AddText(slots, panel.slot, panel.label, panel.x, 1040.0f, kTextSmall);
        slots[panel.slot].firstFrameTexts.push_back({"FREE PLAY", panel.x, 1040.0f, kTextSmall});
    }
    // Digit slots (tens, units, frame) of the shared pool and the players, +9 for language 1.
    struct Digits {
        int32_t firstSlot;
        float x;
    };
    for (int32_t shift : {0, 9}) {
        for (const Digits& d : {Digits{6, 1720.0f}, Digits{9, 440.0f}, Digits{12, 1750.0f}}) {
            // The digits' frame has no art of its own in this set.
            slots[d.firstSlot + shift + 2];
            for (int32_t i = 0; i < 2; ++i) {
                const int32_t slot = d.firstSlot + shift + i;
                slots[slot].sprites.push_back(
                    {CreditMgr_DigitSprite(slot), d.x + 28.0f * float(i), 1040.0f, 4.0f});
            }
        }
    }
    for (int32_t slot : {24, 25}) AddText(slots, slot, "INSERT COIN", 960.0f, 970.0f, kTextMedium);
    AddText(slots, 26, "PRESS START", 960.0f, 970.0f, kTextMedium);
    AddText(slots, 27, "SWIPE CARD", 960.0f, 970.0f, kTextMedium);
    // Player prompts of the game layouts: base while playing, then by credit state 0, 1, 2 and
    // free play.
    const char* prompts[4] = {"INSERT COIN", "INSERT COIN", "PRESS START", "PRESS START"};
    for (int32_t player = 0; player < 2; ++player) {
        const int32_t base = player == 0 ? 28 : 33;
        const float x = player == 0 ? 300.0f : 1620.0f;
        slots[base];
        for (int32_t i = 0; i < 4; ++i)
            AddText(slots, base + 1 + i, std::string(player == 0 ? "1P " : "2P ") + prompts[i], x, 980.0f,
                    kTextSmall);
    }
}

void AddAttract(std::map<int32_t, SlotContent>& slots) {
    // The UI's space mask, the title's glow (also the auto panel's white) and the screen fade
    // have no art of their own in this set: they draw nothing.
    for (int32_t slot : {625, 626, 629}) slots[slot];
    // Nor has the how-to-play movie's caption layer: the movie carries its own words.
    slots[75];
    AddText(slots, 72, "TWIN GUN ARCADE", 960.0f, 470.0f, 12.0f);
    AddText(slots, 72, "A SAMPLE DATA SET OF OUR OWN", 960.0f, 640.0f, kTextMedium);
    AddText(slots, 73, "TWIN GUN ARCADE", 960.0f, 380.0f, 13.0f);
    AddText(slots, 74, "LIGHT GUN SHOOTING FOR TWO", 960.0f, 540.0f, kTextMedium);
    // The ranking: heading, column heads, the places and each row's name letters, grade, score
    // digits and achievements (sprites the ranking gives their images).
    AddText(slots, 681, "RANKING", 960.0f, 110.0f, kTextLarge * 1.5f);
    for (const ScreenText& head :
         {ScreenText{"RANK", 560.0f, 230.0f, kTextSmall}, ScreenText{"NAME", 820.0f, 230.0f, kTextSmall},
          ScreenText{"GRADE", 1060.0f, 230.0f, kTextSmall}, ScreenText{"SCORE", 1300.0f, 230.0f, kTextSmall},
          ScreenText{"AWARDS", 1560.0f, 230.0f, kTextSmall}}) {
        slots[682].texts.push_back(head);
    }
    static const char* kPlaces[10] = {"1ST", "2ND", "3RD", "4TH", "5TH", "6TH", "7TH", "8TH", "9TH", "10TH"};
    constexpr float kLetterScale = 4.0f, kLetterAdvance = 26.0f;
    for (const bool both : {false, true}) {
        SlotContent& content = slots[both ? 684 : 683];
        for (int32_t row = 0; row < 10; ++row) {
            const float y = 300.0f + 66.5f * float(row);
            content.texts.push_back({kPlaces[row], 560.0f, y, kTextSmall});
            for (int32_t player = 0; player < (both ? 2 : 1); ++player) {
                const float left = both ? 740.0f + 120.0f * float(player) : 790.0f;
                for (int32_t k = 0; k < 3; ++k) {
                    const uint32_t field = kRankingLetterField + static_cast<uint32_t>(player * 3 + k);
                    content.sprites.push_back({Ranking_RowSprite(both, row, field),
                                               left + kLetterAdvance * float(k), y, kLetterScale});
                }
                const float gradeX = both ? 1030.0f + 60.0f * float(player) : 1060.0f;
                content.sprites.push_back(
                    {Ranking_RowSprite(both, row, kRankingGradeField + static_cast<uint32_t>(player)), gradeX,
                     y, kLetterScale});
            }
            for (int32_t i = 0; i < kRankingShownScoreDigits; ++i) {
                content.sprites.push_back(
                    {Ranking_RowSprite(both, row, kRankingScoreField + static_cast<uint32_t>(i)),
                     1380.0f - kLetterAdvance * float(i), y, kLetterScale});
            }
            for (int32_t i = 0; i < 3; ++i) {
                content.sprites.push_back(
                    {Ranking_RowSprite(both, row, kRankingAchievementField + static_cast<uint32_t>(i)),
                     1580.0f - kLetterAdvance * float(i), y, kLetterScale});
            }
            content.sprites.push_back(
                {Ranking_RowSprite(both, row, kRankingMarkField), 1640.0f, y, kLetterScale});
        }
    }
}

void AddResults(std::map<int32_t, SlotContent>& slots) {
    // Both players' countdown (slot 41 leaves at game over, 44 comes).
    AddText(slots, 41, "CONTINUE?", 960.0f, 380.0f, kTextLarge * 1.5f);
    for (int32_t base : {51, 60}) {
        const float x = base == 51 ? 480.0f : 1440.0f;
        AddText(slots, base, base == 51 ? "1P CONTINUE?" : "2P CONTINUE?", x, 420.0f, kTextMedium);
        AddText(slots, base + 4, base == 51 ? "1P CONTINUE?" : "2P CONTINUE?", x, 420.0f, kTextMedium);
        AddText(slots, base + 7, "GAME OVER", x, 540.0f, kTextLarge);
        AddText(slots, base + 8, "GAME OVER", x, 540.0f, kTextLarge);
    }
    // The countdown's tens and units: slots 42 and 43 of both players' layout, base + 2 and + 3 of
    // one player's.
    for (int32_t i = 0; i < 2; ++i) {
        slots[42 + i].sprites.push_back(
            {kContinueDigitSprites[i], 900.0f + 120.0f * float(i), 600.0f, 16.0f});
        slots[51 + 2 + i].sprites.push_back(
            {kContinueDigitSprites[i], 420.0f + 120.0f * float(i), 600.0f, 16.0f});
        slots[60 + 2 + i].sprites.push_back(
            {kContinueDigitSprites[i], 1380.0f + 120.0f * float(i), 600.0f, 16.0f});
    }
    AddText(slots, 44, "GAME OVER", 960.0f, 540.0f, 12.0f);
    AddText(slots, 563, "STAGE CLEAR", 960.0f, 200.0f, kTextLarge * 1.5f);
    AddText(slots, 564, "STAGE RESULT", 960.0f, 340.0f, kTextMedium);
    // Each player's row: the name and grade, then the stage score's seven digits.
    for (int32_t p = 0; p < 2; ++p) {
        const StageResultLayout& row = kStageResultRows[p];
        const float y = 480.0f + 220.0f * float(p);
        AddText(slots, row.firstSlot, p == 0 ? "1P SCORE" : "2P SCORE", 520.0f, y, kTextMedium);
        AddText(slots, row.firstSlot + 1, "GRADE", 1400.0f, y, kTextMedium);
        slots[row.firstSlot + 1].sprites.push_back({row.letterSprite, 1540.0f, y, 6.0f});
        for (int32_t i = 0; i < kScoreDigits; ++i)
            slots[row.firstDigitSlot + i].sprites.push_back(
                {row.digitSprites[i], 760.0f + 40.0f * float(i), y, 6.0f});
    }
    AddText(slots, 569, "1P WINS", 960.0f, 900.0f, kTextMedium);
    AddText(slots, 583, "2P WINS", 960.0f, 900.0f, kTextMedium);
    AddText(slots, 570, "DRAW", 960.0f, 900.0f, kTextMedium);
    // The final result: the game's total for one player (slot 606) or both (607); the totals'
    // seven digits are sprites, units first.
    for (int32_t slot : {606, 607}) {
        AddText(slots, slot, "FINAL RESULT", 960.0f, 200.0f, kTextLarge * 1.5f);
        for (int32_t p = 0; p < (slot == 606 ? 1 : 2); ++p) {
            const float y = 480.0f + 200.0f * float(p);
            AddText(slots, slot, p == 0 ? "1P TOTAL" : "2P TOTAL", 620.0f, y, kTextMedium);
            for (int32_t i = 0; i < kScoreDigits; ++i)
                slots[slot].sprites.push_back(
                    {kFinalTotalSprites[p] + static_cast<uint32_t>(i), 1240.0f - 40.0f * float(i), y, 6.0f});
        }
    }
    AddText(slots, 700, "ENTER YOUR NAME", 960.0f, 60.0f, kTextLarge);
    AddText(slots, 702, "TIME", 1780.0f, 60.0f, kTextSmall);
    // The keys on the name entry's grid (nine keys of 176 x 120 from (140, 110)), each drawn by
    // its key's slot; the entered letters are sprites below the grid.
    for (int32_t key = 0; key <= kNameKeyEnd; ++key) {
        const int32_t slot = ui::NameKeySlot(key);
        if (slot < 0) continue;
        const char c = ui::NameKeyChar(key);
        const std::string label = c != '\0'                  ? std::string(1, c)
                                  : key == kNameKeyBackspace ? "DEL"
                                  : key == kNameKeySpace     ? "SPACE"
                                                             : "END";
        AddText(slots, slot, label, 140.0f + 176.0f * float(key % 9 + 0.5f),
                110.0f + 120.0f * float(key / 9 + 0.5f), c != '\0' ? kTextLarge : kTextMedium);
    }
    for (int32_t player = 0; player < 2; ++player) {
        const float left = player == 0 ? 760.0f : 1240.0f;
        for (int32_t position = 0; position < 3; ++position) {
            slots[ui::NameCursorSlot(player, position)].sprites.push_back(
                {ui::NameSprite(player, position), left + 60.0f * float(position), 800.0f, 8.0f});
        }
    }
}

GlyphSprite ArtGlyph(uint32_t spriteId, Art art) {
    switch (art) {
        case Art::kDarkCell: return {spriteId, kSolidGlyph, 0xFF404040u};
        case Art::kLitCell: return {spriteId, kSolidGlyph, 0xFFF0D040u};
        case Art::kWhiteRing: return {spriteId, kRingGlyph};
        case Art::kYellowRing: return {spriteId, kRingGlyph, 0xFFF0D040u};
        case Art::kRedRing: return {spriteId, kRingGlyph, 0xFFE03030u};
        case Art::kRedCell: return {spriteId, kSolidGlyph, 0xFFE03030u};
        case Art::kWhiteCell: return {spriteId, kSolidGlyph};
        case Art::kBlueCell: return {spriteId, kSolidGlyph, 0xFF3070D0u};
        case Art::kCount: break;
    }
    return {spriteId, kSolidGlyph};
}

}  // namespace

void AddText(std::map<int32_t, SlotContent>& slots, int32_t slot, const std::string& text, float x, float y,
             float scale) {
    slots[slot].texts.push_back({text, x, y, scale});
}

uint32_t ArtSprite(int32_t slot, Art art) {
    A2dMgr_FillSlotScenes();
    const uint32_t set = static_cast<uint32_t>(A2dMgr_GetSlotDef(slot)->sceneId) >> 16;
    return (set << kSpriteIdShift) | (kArtFirstLocal + static_cast<uint32_t>(art));
}

const std::map<int32_t, SlotContent>& SlotContents() {
    static const std::map<int32_t, SlotContent> contents = [] {
        std::map<int32_t, SlotContent> slots;
        AddCredit(slots);
        AddAttract(slots);
        AddStageHud(slots);
        AddStagePanels(slots);
        AddStageSelect(slots);
        AddResults(slots);
        // The other slots of the continue countdown, game over and the result and name entry
        // screens have no art of their own in this set: they draw nothing.
        for (const auto& [first, last] : {std::pair{40, 70}, std::pair{563, 624}, std::pair{700, 753}}) {
            for (int32_t slot = first; slot <= last; ++slot) slots[slot];
        }
        return slots;
    }();
    return contents;
}

constexpr uint32_t kAchievementImageColour = 0xFFF0C030u;

const std::vector<GlyphSprite>& GlyphSprites() {
    static const std::vector<GlyphSprite> sprites = [] {
        std::vector<GlyphSprite> all;
        for (uint32_t d = 0; d < 10; ++d) {
            const char digit = static_cast<char>('0' + d);
            all.push_back({ui::kHudFontA + d, digit});
            all.push_back({ui::kHudFontS + d, digit});
            all.push_back({kContinueNormalDigits + d, digit});
            // Warning images exist for 0 to 3 only: the ids after them are the weapon icons'.
            if (d < kContinueWarningDigitCount) all.push_back({kContinueWarningDigits + d, digit});
        }
        all.push_back({ui::kHudPlusSign, '+'});
        all.push_back({ui::kHudBlank, ' '});
        // The ranking's letter images (image i is letter code i, or i + 1 from the ninth on),
        // grade letters and achievement marks.
        for (int32_t image = 0; image <= kRankingBlankLetter; ++image)
            all.push_back(
                {Ranking_LetterImageSprite(image), RankName_CodeToChar(image < 8 ? image : image + 1)});
        for (int32_t grade = 0; grade < kRankingGradeCount; ++grade)
            all.push_back({Ranking_GradeImageSprite(grade), "SABCDE"[grade]});
        all.push_back({kRankingAchievementMarkHigh, '+'});
        all.push_back({kRankingAchievementMarkLow, '-'});
        for (uint32_t grade = 0; grade < 6; ++grade)
            all.push_back({ui::kGradeLetterImages[grade], "SABCDE"[grade]});
        for (uint32_t d = 0; d < 10; ++d) {
            all.push_back({kStageResultScoreFont + d, static_cast<char>('0' + d)});
            all.push_back({kFinalScoreDigits + d, static_cast<char>('0' + d)});
        }
        // The name entry's character images of both players (index i of NameCharImage).
        for (int32_t player = 0; player < 2; ++player) {
            for (int32_t key = 0; key < kNameKeyBackspace; ++key) {
                const uint32_t image = ui::NameCharImage(player, key);
                if (image != 0) all.push_back({image, ui::NameKeyChar(key)});
            }
        }
        AddStageGlyphs(all);
        // Every achievement's unlock image, as the presenter's table names them: a gold ring.
        InitAchievementDisplayTable();
        for (int32_t id = 0; id < kAchievementDisplayRows; ++id)
            all.push_back({GetAchievementDisplayInfo(id).imageSprite, kRingGlyph, kAchievementImageColour});
        // The set's own art; layout sprites start as a 0 until the game gives them their digit.
        for (const auto& [slot, content] : SlotContents()) {
            for (const ScreenSprite& sprite : content.sprites) {
                const uint32_t art = (sprite.spriteId & kSpriteLocalMask) - kArtFirstLocal;
                if (art < static_cast<uint32_t>(Art::kCount)) all.push_back(ArtGlyph(sprite.spriteId, Art(art)));
                else all.push_back({sprite.spriteId, '0'});
            }
        }
        return all;
    }();
    return sprites;
}

}  // namespace sampledata
