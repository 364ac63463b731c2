// The panels the sample set shows over a stage: a character's introduction, the centre marker,
// the roll-in banner, the skip prompt, damage marks, the event intros, the attack marks and the
// lever and combo events. Slots
// the game places (character panels, markers, damage and attack marks) draw around their origin.
#include "sample_data/sample_screen_layout.h"
#include "ui/ui_small_panels.h"

namespace sampledata {

namespace {

// A text on a bar of `art`, both centred on (x, y); the bar is `width` layout pixels wide.
void AddBanner(std::map<int32_t, SlotContent>& slots, int32_t slot, const std::string& text, float x, float y,
               float scale, float width, Art art) {
    const float height = scale * 11.0f;
    slots[slot].sprites.push_back(
        {ArtSprite(slot, art), x, y, height / 8.0f, float(kGlyphTextureWidth), {}, width / height});
    AddText(slots, slot, text, x, y, scale);
}

void AddSmallPanels(std::map<int32_t, SlotContent>& slots) {
    // A character's panel at the place the stage script gives (several characters share 109).
    for (int32_t character = 14; character >= 0; --character) {
        const int32_t slot = UICharacterInfo_SlotOf(character);
        slots[slot] = {};
        AddBanner(slots, slot, "CHARACTER " + std::to_string(character + 1), 0.0f, 0.0f, kTextMedium, 520.0f,
                  Art::kBlueCell);
    }
    // The centre markers of both kinds (the game places them on the screen's centre).
    AddText(slots, 527, "- MARK -", 0.0f, 0.0f, kTextLarge * 1.5f);
    AddText(slots, 526, "- MARK 2 -", 0.0f, 0.0f, kTextLarge * 1.5f);
    // The roll-in banner: its title on a bar across the screen, edged above and below.
    AddBanner(slots, 536, "STAND BY", 960.0f, 420.0f, kTextLarge * 1.5f, 1920.0f, Art::kBlueCell);
    slots[537].sprites.push_back(
        {ArtSprite(537, Art::kWhiteCell), 960.0f, 352.0f, 1.0f, float(kGlyphTextureWidth), {}, 240.0f});
    slots[538].sprites.push_back(
        {ArtSprite(538, Art::kWhiteCell), 960.0f, 488.0f, 1.0f, float(kGlyphTextureWidth), {}, 240.0f});
    // The skip prompt of each player who plays, above the player's start prompt.
    AddText(slots, 38, "1P PRESS START TO SKIP", 300.0f, 920.0f, kTextSmall);
    AddText(slots, 39, "2P PRESS START TO SKIP", 1620.0f, 920.0f, kTextSmall);
    // Damage marks where a player was hit, by kind (the game turns and scales them).
    for (int32_t slot = 132; slot <= 138; ++slot) {
        slots[slot].sprites.push_back({ArtSprite(slot, Art::kRedRing), 0.0f, 0.0f, 12.0f});
        AddText(slots, slot, slot == 134 || slot == 138 ? "X" : "!", 0.0f, 0.0f, kTextLarge * 1.5f);
    }
}

void AddEventIntros(std::map<int32_t, SlotContent>& slots) {
    // The energy weapon's intro: its title between two bars.
    AddBanner(slots, 126, "ENERGY WEAPON", 960.0f, 540.0f, kTextLarge * 1.5f, 1920.0f, Art::kBlueCell);
    for (int32_t slot : {125, 127}) {
        slots[slot].sprites.push_back({ArtSprite(slot, Art::kLitCell),
                                       960.0f,
                                       slot == 125 ? 460.0f : 620.0f,
                                       1.0f,
                                       float(kGlyphTextureWidth),
                                       {},
                                       240.0f});
    }
    AddBanner(slots, 128, "SNAP SHOT", 960.0f, 540.0f, kTextLarge * 1.5f, 1920.0f, Art::kBlueCell);
    for (int32_t slot : {362, 363})
        AddBanner(slots, slot, "LEVER GAME", 960.0f, 540.0f, kTextLarge * 1.5f, 1920.0f, Art::kBlueCell);
    // The combo event's intro: title, how to play, and the countdown (slot 671's four sprites,
    // the last one blank) that runs while the intro shows.
    AddBanner(slots, 666, "COMBO EVENT", 960.0f, 420.0f, kTextLarge * 1.5f, 1920.0f, Art::kBlueCell);
    AddText(slots, 672, "PRESS START AGAIN AND AGAIN", 960.0f, 560.0f, kTextMedium);
    for (int32_t slot = 667; slot <= 670; ++slot) slots[slot];
    const uint32_t countdown[4] = {656921, 656923, 656924, 656925};
    for (int32_t i = 0; i < 4; ++i)
        slots[671].sprites.push_back({countdown[i], 900.0f + 40.0f * float(i), 660.0f, 6.0f});
}

// Attack marks: each widget's group of five slots (three rings, the time bar, the burst) drawn on
// the mark, the shared large marker and the soldiers' marker pairs. The widgets colour the rings.
void AddAttackMarks(std::map<int32_t, SlotContent>& slots) {
    for (int32_t group = 456; group <= 501; group += 5) {
        slots[group].sprites.push_back({ArtSprite(group, Art::kWhiteRing), 0.0f, 0.0f, 8.0f});
        slots[group + 1].sprites.push_back({ArtSprite(group, Art::kWhiteRing), 0.0f, 0.0f, 11.0f});
        slots[group + 2].sprites.push_back({ArtSprite(group, Art::kWhiteRing), 0.0f, 0.0f, 14.0f});
        // The time bar drains over frames 19 to 139.
        ScreenSprite bar{ArtSprite(group, Art::kWhiteCell), -32.0f, 0.0f, 2.0f,
                         float(kGlyphTextureWidth),         {},     8.0f};
        bar.fullAt = 19.0f, bar.emptyAt = 139.0f;
        slots[group + 3].sprites.push_back(bar);
        slots[group + 4].sprites.push_back({ArtSprite(group, Art::kWhiteRing), 0.0f, 0.0f, 10.0f});
    }
    slots[144].sprites.push_back({ArtSprite(144, Art::kRedRing), 0.0f, 0.0f, 20.0f});
    AddText(slots, 144, "!", 0.0f, 0.0f, 12.0f);
    for (int32_t slot = 506; slot <= 515; ++slot) {
        slots[slot].sprites.push_back({ArtSprite(slot, Art::kWhiteRing), 0.0f, 0.0f, 8.0f});
        slots[slot + 10].sprites.push_back({ArtSprite(slot, Art::kYellowRing), 0.0f, 0.0f, 10.0f});
    }
}

// The lever event: its backdrop's title, the upper and lower targets, the mark the game moves
// along the path and the tail behind it.
void AddLeverEvent(std::map<int32_t, SlotContent>& slots) {
    AddText(slots, 364, "LEVER GAME", 960.0f, 120.0f, kTextLarge);
    for (int32_t side = 0; side < 2; ++side) {
        const float y = side == 0 ? 300.0f : 780.0f;
        slots[365 + side].sprites.push_back({ArtSprite(365, Art::kRedRing), 960.0f, y, 14.0f});
        slots[367 + side].sprites.push_back({ArtSprite(365, Art::kYellowRing), 960.0f, y, 8.0f});
    }
    slots[449].sprites.push_back({ArtSprite(449, Art::kLitCell), 0.0f, 0.0f, 6.0f});
    for (int32_t slot = 369; slot <= 448; ++slot)
        slots[slot].sprites.push_back({ArtSprite(369, Art::kYellowRing), 0.0f, 0.0f, 3.0f});
}

// The combo event: frame, title, each player's energy bar (its length is the slot's frame, 20
// empty to 340 full), press effects under the bars, the countdown and the bar-full sign.
void AddComboEvent(std::map<int32_t, SlotContent>& slots) {
    AddBanner(slots, 650, "COMBO EVENT", 960.0f, 160.0f, kTextLarge, 1920.0f, Art::kBlueCell);
    AddText(slots, 651, "PRESS START AGAIN AND AGAIN", 960.0f, 250.0f, kTextMedium);
    for (int32_t p = 0; p < 2; ++p) {
        const float left = p == 0 ? 160.0f : 1060.0f;
        ScreenSprite bar{ArtSprite(652, Art::kLitCell), left, 800.0f,        6.0f,
                         float(kGlyphTextureWidth),     {},   700.0f / 48.0f};
        bar.emptyAt = 20.0f, bar.fullAt = 340.0f;
        const int32_t first = p == 0 ? 652 : 656;
        slots[first].sprites.push_back(bar);
        for (int32_t slot = first + 1; slot <= first + 3; ++slot) slots[slot];
        AddText(slots, first, p == 0 ? "1P" : "2P", left - 60.0f, 800.0f, kTextMedium);
        for (int32_t i = 0; i < 10; ++i) {
            slots[(p == 0 ? 630 : 640) + i].sprites.push_back(
                {ArtSprite(630, Art::kYellowRing), left + 350.0f, 880.0f, 10.0f});
        }
    }
    const uint32_t countdown[4] = {656921, 656923, 656924, 656925};
    for (int32_t i = 0; i < 4; ++i)
        slots[660].sprites.push_back({countdown[i], 900.0f + 40.0f * float(i), 400.0f, 6.0f});
    AddText(slots, 661, "FULL!", 960.0f, 700.0f, kTextLarge);
    slots[662];
}

}  // namespace

void AddStagePanels(std::map<int32_t, SlotContent>& slots) {
    AddSmallPanels(slots);
    AddEventIntros(slots);
    AddAttackMarks(slots);
    AddLeverEvent(slots);
    AddComboEvent(slots);
}

}  // namespace sampledata
