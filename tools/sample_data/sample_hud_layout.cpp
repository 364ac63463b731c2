// The stage's HUD in the sample set: each player's score, life gauge with the weapon's icon and
// the temporary weapon's time, combo, great-shot, vehicle and object counters down the player's
// side, the reticles; the shared energy stock and a boss's gauge at the top centre.
#include "sample_data/sample_screen_layout.h"
#include "ui/hud/hud_digits.h"

namespace sampledata {

namespace {

// The left edge of player p's side of the screen.
float SideLeft(int32_t p) {
    return p == 0 ? 120.0f : 1500.0f;
}

// The HUD score's layout sprites: player p's digit i (most significant first) is sprite
// kScoreSprites[p] - i on slot kScoreDigitSlots[p] + i.
constexpr uint32_t kScoreSprites[2] = {393759, 393766};
constexpr int32_t kScoreDigitSlots[2] = {194, 201};

// The life gauges: bars (the gauge sets their drawn width, 404 when full, growing right from the
// top left corner), the weapon icon, the weapon timer's four digits (tens of seconds first) and
// their point, the arrival flash.
struct Gauge {
    int32_t trailSlot, frontSlot, iconSlot, firstTimerSlot, flashSlot;
    uint32_t trail, front, icon, flash, point;
    uint32_t timerDigits[4];
};
constexpr Gauge kGauges[2] = {
    {299, 300, 301, 302, 315, 393576, 393577, 393794, 393575, 393786, {393788, 393787, 393785, 393784}},
    {307, 308, 309, 310, 316, 393578, 393579, 393795, 393572, 393791, {393793, 393792, 393790, 393789}},
};
// The image the gauge gives the timer's point, and the timer's digit images.
constexpr uint32_t kTimerPointImage = 1444672;
constexpr uint32_t kTimerDigitImages = 1444662;
// The weapon icons' images by the words they show (weapon types 0 and 8, 2, 3 and 7, 6, 1, 4, 5).
struct WeaponIcon {
    uint32_t image;
    const char* word;
};
constexpr WeaponIcon kWeaponIcons[] = {{1444710, "GATLING"}, {1444711, "LASER"},   {1444712, "M.GUN"},
                                       {1444713, "MISSILE"}, {1444714, "HANDGUN"}, {1444715, "SNIPER"}};
constexpr uint32_t kInitialWeaponWord = 4;  // the gun a gauge starts with
constexpr uint32_t kFlashColour = 0xFFFFFFFFu;
constexpr uint32_t kTrailColour = 0xFFDC3C32u;
constexpr uint32_t kFrontColour = 0xFF50C850u;
constexpr uint32_t kBossTrailColour = 0xFFDC3C32u;
constexpr uint32_t kBossFrontColour = 0xFFF0A028u;

// A counter's slots and sprites: its label slot, the slots that show no art, its count digits'
// slots and sprites (most significant first) and its bonus digits' (the plus sign shows in the
// blank before the first digit).
struct Counter {
    const char* label;
    int32_t labelSlot;
    std::vector<int32_t> silentSlots;
    std::vector<int32_t> countSlots;
    std::vector<uint32_t> countSprites;
    int32_t firstBonusSlot;
    uint32_t firstBonusSprite;  // down by one a digit
    int32_t bonusDigits;
};

std::vector<Counter> PlayerCounters(int32_t p) {
    if (p == 0) {
        return {{"COMBO", 208, {210, 211}, {218, 219, 220}, {393706, 393705, 393704}, 212, 393697, 6},
                {"GREAT SHOT", 234, {235, 238}, {236, 237}, {393743, 393742}, 239, 393735, 6},
                {"VEHICLE", 272, {273, 274}, {281, 282}, {393781, 393780}, 275, 393773, 6},
                {"OBJECT BONUS", 256, {257}, {}, {}, 258, 393684, 6}};
    }
    return {{"COMBO", 221, {223, 224}, {231, 232, 233}, {393709, 393708, 393707}, 225, 393703, 6},
            {"GREAT SHOT", 245, {246, 249}, {247, 248}, {393745, 393744}, 250, 393741, 6},
            {"VEHICLE", 283, {284, 285}, {292, 293}, {393783, 393782}, 286, 393779, 6},
            {"OBJECT BONUS", 264, {265}, {}, {}, 266, 393690, 6}};
}
// The combo counter's label for one or two digits (the three-digit one is the counter's label).
constexpr int32_t kShortComboLabels[2] = {209, 222};

void AddScoreAndGauge(std::map<int32_t, SlotContent>& slots, int32_t p) {
    const float left = SideLeft(p) + (p == 0 ? 0.0f : 20.0f);
    AddText(slots, 190 + p, p == 0 ? "1P SCORE" : "2P SCORE", left + 120.0f, 40.0f, kTextSmall);
    slots[192 + p];  // the score's second label: no art of its own
    for (int32_t i = 0; i < kScoreDigits; ++i) {
        slots[kScoreDigitSlots[p] + i].sprites.push_back(
            {kScoreSprites[p] - static_cast<uint32_t>(i), left + 36.0f * float(i), 90.0f, 6.0f});
    }
    // Player 2's bar ends inside the screen's right edge; the label sits left of the bar.
    const Gauge& gauge = kGauges[p];
    const float barX = p == 0 ? left + 128.0f : 1920.0f - 120.0f - 404.0f;
    AddText(slots, gauge.trailSlot, p == 0 ? "1P LIFE" : "2P LIFE", barX - 80.0f, 160.0f, kTextSmall);
    slots[gauge.trailSlot].sprites.push_back({gauge.trail, barX, 148.0f, 2.0f});
    slots[gauge.frontSlot].sprites.push_back({gauge.front, barX, 148.0f, 2.0f});
    // The flash shows over the bars while it plays (frames 45 to 89), then leaves nothing.
    slots[gauge.flashSlot].sprites.push_back(
        {gauge.flash, barX, 148.0f, 2.0f, float(kGlyphTextureWidth), {45.0f, 89.0f}});
    // Under the bar: the weapon's icon, then the temporary weapon's time as seconds, "12.34".
    slots[gauge.iconSlot].sprites.push_back(
        {gauge.icon, barX + 88.0f, 250.0f, 4.0f, float(kWordTextureWidth)});
    const float timerX = barX + 230.0f;
    for (int32_t i = 0; i < 5; ++i) {
        const uint32_t sprite = i == 2 ? gauge.point : gauge.timerDigits[i < 2 ? i : i - 1];
        slots[gauge.firstTimerSlot + i].sprites.push_back({sprite, timerX + 30.0f * float(i), 250.0f, 4.0f});
    }
}

// A counter's digit slots sit on frame 0 (or 1) while they show nothing (blank digits, digits
// played out); their art shows from frame 2. The labels restart from frame 0 on every change.
constexpr FrameSpan kCounterShows = {2.0f, 1.0e6f};

// The counters below the gauge: the count (or the label) on one line, the bonus under it.
void AddCounters(std::map<int32_t, SlotContent>& slots, int32_t p) {
    const float left = SideLeft(p);
    const auto label = [&](int32_t slot, const char* text, float x, float y) {
        slots[slot].texts.push_back({text, x, y, kTextSmall});
    };
    float y = 330.0f;
    for (const Counter& counter : PlayerCounters(p)) {
        for (int32_t slot : counter.silentSlots) slots[slot];
        const float countX = p == 0 ? left : left + 250.0f;
        const float labelX =
            p == 0 ? left + 60.0f * float(counter.countSlots.size()) + 120.0f : left + 120.0f;
        label(counter.labelSlot, counter.label, counter.countSlots.empty() ? left + 160.0f : labelX, y);
        for (size_t i = 0; i < counter.countSlots.size(); ++i) {
            slots[counter.countSlots[i]].sprites.push_back({counter.countSprites[i],
                                                            countX + 36.0f * float(i), y, 6.0f,
                                                            float(kGlyphTextureWidth), kCounterShows});
        }
        for (int32_t i = 0; i < counter.bonusDigits; ++i) {
            slots[counter.firstBonusSlot + i].sprites.push_back(
                {counter.firstBonusSprite - static_cast<uint32_t>(i), left + 30.0f * float(i), y + 50.0f,
                 4.0f, float(kGlyphTextureWidth), kCounterShows});
        }
        y += 120.0f;
    }
    label(kShortComboLabels[p], "COMBO", p == 0 ? left + 150.0f : left + 120.0f, 330.0f);
}

// Reticles: each player's aim slots draw a cross on the aim point (the game places the slot); the
// scope a cross in a ring, the missile's sub-cursor a small cross and its lock-on markers rings.
void AddReticles(std::map<int32_t, SlotContent>& slots) {
    const int32_t reticles[2][5] = {{176, 177, 178, 180, 181}, {183, 184, 185, 187, 188}};
    const int32_t scopes[2] = {140, 142};
    const int32_t subCursors[2] = {165, 170};
    const int32_t firstLockOns[2] = {166, 171};
    for (int32_t p = 0; p < 2; ++p) {
        const char* name = p == 0 ? "1P" : "2P";
        for (int32_t slot : reticles[p]) {
            AddText(slots, slot, "+", 0.0f, 0.0f, 12.0f);
            AddText(slots, slot, name, 0.0f, 70.0f, kTextSmall);
        }
        AddText(slots, scopes[p], "+", 0.0f, 0.0f, 12.0f);
        slots[scopes[p]].sprites.push_back({ArtSprite(scopes[p], Art::kWhiteRing), 0.0f, 0.0f, 16.0f});
        AddText(slots, scopes[p], name, 0.0f, 150.0f, kTextSmall);
        AddText(slots, subCursors[p], "+", 0.0f, 0.0f, 6.0f);
        for (int32_t i = 0; i < 4; ++i)
            slots[firstLockOns[p] + i].sprites.push_back(
                {ArtSprite(firstLockOns[p], Art::kYellowRing), 0.0f, 0.0f, 8.0f});
    }
}

// The energy stock: four cells under its label at the top centre, dark while empty, lit from the
// frame a stocked cell plays on (10).
constexpr int32_t kEnergyStockSlots[4] = {294, 295, 296, 297};
constexpr float kEnergyCellLit = 10.0f;

void AddEnergyStock(std::map<int32_t, SlotContent>& slots) {
    AddText(slots, kEnergyStockSlots[0], "ENERGY", 960.0f, 40.0f, kTextSmall);
    for (int32_t i = 0; i < 4; ++i) {
        SlotContent& cell = slots[kEnergyStockSlots[i]];
        const float x = 900.0f + 40.0f * float(i);
        cell.sprites.push_back({ArtSprite(294, Art::kDarkCell),
                                x,
                                90.0f,
                                3.0f,
                                float(kGlyphTextureWidth),
                                {0.0f, kEnergyCellLit}});
        cell.sprites.push_back({ArtSprite(294, Art::kLitCell),
                                x,
                                90.0f,
                                3.0f,
                                float(kGlyphTextureWidth),
                                {kEnergyCellLit, 1.0e6f}});
    }
}

constexpr uint32_t kComboCountdownSuffix = 656925;

// A boss's gauge: its label, the trailing and front bars (698 wide when full, 28 when empty).
constexpr uint32_t kBossTrail = 393571;
constexpr uint32_t kBossFront = 393570;

void AddBossGauge(std::map<int32_t, SlotContent>& slots) {
    AddText(slots, 317, "BOSS", 960.0f, 215.0f, kTextSmall);
    slots[318].sprites.push_back({kBossTrail, 960.0f - 349.0f + 8.0f, 248.0f, 2.0f});
    slots[319].sprites.push_back({kBossFront, 960.0f - 349.0f + 8.0f, 248.0f, 2.0f});
}

// The points pop-up (the game places it): a plus sign and four digits, thousands first.
void AddPointsPopup(std::map<int32_t, SlotContent>& slots) {
    slots[189].sprites.push_back({393750, -75.0f, 0.0f, 4.0f});
    for (uint32_t i = 0; i < 4; ++i)
        slots[189].sprites.push_back({393749 - i, -45.0f + 30.0f * float(i), 0.0f, 4.0f});
}

}  // namespace

void AddStageHud(std::map<int32_t, SlotContent>& slots) {
    for (int32_t p = 0; p < 2; ++p) {
        AddScoreAndGauge(slots, p);
        AddCounters(slots, p);
    }
    AddReticles(slots);
    AddEnergyStock(slots);
    AddBossGauge(slots);
    AddPointsPopup(slots);
}

void AddStageGlyphs(std::vector<GlyphSprite>& glyphs) {
    for (const Gauge& gauge : kGauges) {
        glyphs.push_back({gauge.trail, kSolidGlyph, kTrailColour});
        glyphs.push_back({gauge.front, kSolidGlyph, kFrontColour});
        glyphs.push_back({gauge.flash, kSolidGlyph, kFlashColour});
        glyphs.push_back({gauge.icon, ' ', 0xFFFFFFFFu, kWeaponIcons[kInitialWeaponWord].word});
        glyphs.push_back({gauge.point, '.'});
    }
    for (const WeaponIcon& icon : kWeaponIcons) glyphs.push_back({icon.image, ' ', 0xFFFFFFFFu, icon.word});
    glyphs.push_back({kTimerPointImage, '.'});
    for (uint32_t d = 0; d < 10; ++d) glyphs.push_back({kTimerDigitImages + d, static_cast<char>('0' + d)});
    // The combo countdown's last sprite shows nothing of its own in this set.
    glyphs.push_back({kComboCountdownSuffix, ' '});
    glyphs.push_back({kBossTrail, kSolidGlyph, kBossTrailColour});
    glyphs.push_back({kBossFront, kSolidGlyph, kBossFrontColour});
}

}  // namespace sampledata
