// What the sample set's stage-select screen shows: each stage button its stage's name (and, in its
// cleared look, that it is cleared), the label of the stage under the cursor, the screen's heading
// and the countdown with its two digits.
#include "game/game_mgr_select_screen.h"
#include "sample_data/sample_screen_layout.h"

namespace sampledata {

namespace {

constexpr int32_t kStageCount = 4;
constexpr const char* kStageNames[kStageCount] = {"STAGE 1", "STAGE 2", "STAGE 3", "STAGE 4"};
constexpr const char* kStageLabels[kStageCount] = {"STAGE 1: THE WAVES", "STAGE 2: TROOPS AND VEHICLES",
                                                   "STAGE 3: THE BOSSES", "STAGE 4: THE LAST STAGE"};
// The buttons' frames: 0-149 standing, pointed and chosen, 150-184 the look of a cleared stage.
constexpr FrameSpan kClearedLook = {150.0f, 185.0f};
constexpr FrameSpan kZoomIn = {225.0f, 300.0f};
constexpr int32_t kZoomSlot = kSelectButtonSlot + 4;
constexpr int32_t kLabelSlots[2] = {92, 96};  // the English labels, and those of language 1

}  // namespace

void AddStageSelect(std::map<int32_t, SlotContent>& slots) {
    for (int32_t stage = 0; stage < kStageCount; ++stage) {
        // The game places each button: its words are centred on the button's place.
        SlotContent& button = slots[kSelectButtonSlot + stage];
        button.texts.push_back({kStageNames[stage], 0.0f, 0.0f, kTextLarge});
        button.texts.push_back({"CLEARED", 0.0f, 70.0f, kTextSmall, kClearedLook});
        // The chosen button's zoom fills the screen; it is created with the buttons and plays
        // only once a stage is chosen.
        slots[kZoomSlot + stage].texts.push_back({kStageNames[stage], 960.0f, 540.0f, 16.0f, kZoomIn});
        for (int32_t first : kLabelSlots)
            AddText(slots, first + stage, kStageLabels[stage], 960.0f, 190.0f, kTextMedium);
    }
    AddText(slots, kSelectFrameSlot, "SELECT STAGE", 960.0f, 80.0f, kTextLarge);
    AddText(slots, kSelectFrameSlot, "SHOOT A STAGE TO PLAY IT", 960.0f, 1010.0f, kTextSmall);
    AddText(slots, kSelectPanelSlot, "TIME", 1500.0f, 860.0f, kTextMedium);
    const uint32_t digits[2] = {kSelectTensSprite, kSelectUnitsSprite};
    for (int32_t i = 0; i < 2; ++i)
        slots[kSelectPanelSlot + 1 + i].sprites.push_back(
            {digits[i], 1470.0f + 60.0f * float(i), 950.0f, 8.0f});
}

}  // namespace sampledata
