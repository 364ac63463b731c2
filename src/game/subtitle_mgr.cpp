/*
 * Feeds queued subtitle lines one at a time into the text windows and starts their voices.
 * EntryText puts a line into the first free record, and Main works on record 0 alone: it counts
 * down the delay, shows the line, counts down its display time, then shifts the queue forward.
 * Bind connects a window to the text table of a loaded bank, which must happen before its lines
 * can find their text. The free functions pass calls to the one current manager, and the
 * script-facing ones are held back while stage scripts are being checked.
 */
#include "game/subtitle_mgr.h"

#include <cstring>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_setting.h"
#include "game/subtitle_mgr_services.h"
#include "game/subtitle_window.h"
#include "scenegfx/ka_bank_services.h"
#include "script/check/check_stage_script_mgr.h"
#include "sound/sound_mgr.h"

namespace {

CSubTitleMgr* g_SubTitleMgr = nullptr;

constexpr int32_t kSubtitleDefaultColumns = 80;
constexpr int32_t kSubtitleDefaultRows = 6;
constexpr float kSubtitleDefaultX = 0.0f;
constexpr float kSubtitleDefaultY = 0.75f;
// The value stage scripts were written against (the setting's list names it ITALIAN).
constexpr int32_t kSubtitleChineseLanguage = 2;

bool SubtitleKindValid(int32_t kind) { return kind >= 0 && kind < kSubtitleKindCount; }

// The text table of a bank entry: the entry's payload and the bytes the entry holds after it.
const void* SubtitleEntryTable(int32_t bank, int32_t entry, uint64_t* size) {
    KaContainer* container = DataMgr_GetCameraMotion(bank, entry);
    void* payload = KaContainer_GetPayload(container);
    // Leaves before the container's data block is read; the size is written only on success.
    if (payload == nullptr) return nullptr;
    uint32_t dataSize = 0;
    // The size is a 32-bit value four bytes into the data block; memcpy reads it without relying
    // on the address being aligned.
    std::memcpy(&dataSize, static_cast<const uint8_t*>(container->GetDataBlock()) + 4, sizeof dataSize);
    *size = dataSize;
    return payload;
}

}  // namespace

CSubTitleMgr::CSubTitleMgr(MlTask* parent) : MlTask(parent) {
    g_SubTitleMgr = this;
    // ClearAll would not do here, because it calls into the windows and they are only made on the
    // next line.
    ClearQueue();
    for (CFont*& window : m_Windows) window = new CFont(this, 0);
    m_Enabled = 1;
    // Kinds 0-4 try entry 0 of banks 135-139. A bank not loaded yet is skipped quietly, and its
    // window can be bound later through SubTitle_Setup.
    for (int32_t kind = 0; kind < kSubtitleKindCount; ++kind) Bind(kind, kSubtitleFirstBank + kind, 0);
}

CSubTitleMgr::~CSubTitleMgr() {
    if (g_SubTitleMgr == this) g_SubTitleMgr = nullptr;
}

CFont* CSubTitleMgr::GetWindow(int32_t kind) const { return SubtitleKindValid(kind) ? m_Windows[kind] : nullptr; }

void CSubTitleMgr::Bind(int32_t kind, int32_t bank, int32_t entry) {
    if (!SubtitleKindValid(kind) || !DataMgr_IsBankLoaded(bank)) return;
    uint64_t size = 0;
    const void* table = SubtitleEntryTable(bank, entry, &size);
    if (table == nullptr) {
        VoPrintError("CSubTitleMgr: bank %d entry %d holds no text table", bank, entry);
        return;
    }
    // A successful bind also resets the window to the default layout, so a custom SetupWindow has
    // to come after it. A refused table leaves the layout alone.
    if (!m_Windows[kind]->BindTable(table, size)) return;
    SetupWindow(kind, kSubtitleDefaultColumns, kSubtitleDefaultRows, kSubtitleDefaultX, kSubtitleDefaultY);
}

void CSubTitleMgr::SetupWindow(int32_t kind, int32_t columns, int32_t rows, float xFactor, float yFactor) {
    if (SubtitleKindValid(kind)) m_Windows[kind]->Setup(columns, rows, xFactor, yFactor);
}

void CSubTitleMgr::EntryText(int32_t kind, int32_t value, int32_t textIndex, float displayTime, int32_t voiceCue,
                             float delay) {
    if (!SubtitleKindValid(kind)) return;
    // Active records stay packed at the front, because ShiftQueue closes the gap, so the first
    // free one is the end of the queue. When all ten are taken the new line is dropped without a
    // message.
    for (int32_t i = 0; i < kSubtitleQueueSize; ++i) {
        SubTitleRecord& record = m_Queue[i];
        if (record.active != 0) continue;
        record = {1, kind, value, textIndex, displayTime, delay, voiceCue, m_Windows[kind], 0};
        // Only a line that lands in record 0 may appear at once; one further back is shown by Main
        // when its turn comes.
        if (i == 0 && delay <= kSubtitleNoDelay) ShowFirst();
        return;
    }
}

void CSubTitleMgr::ShowFirst() {
    const SubTitleRecord& record = m_Queue[0];
    CFont* window = record.window;
    if (window != nullptr) {
        window->ClearText();
        // Switched-off subtitles withhold the text alone: the voice below still plays and the
        // record still runs through its display time.
        if (GameSetting_IsEnglishSubtitlesOn() && m_Enabled != 0) window->SetText(record.textIndex);
    }
    if (record.voiceCue >= 0) SoundMgr_PlayVoice(record.voiceCue, 1.0f);
}

void CSubTitleMgr::ShiftQueue() {
    for (int32_t i = 0; i + 1 < kSubtitleQueueSize; ++i) m_Queue[i] = m_Queue[i + 1];
    // The last record keeps its old contents, inactive.
    m_Queue[kSubtitleQueueSize - 1].active = 0;
}

void CSubTitleMgr::Main() {
    if (!g_CPauseMgr.IsRunning(1)) return;
    SubTitleRecord& record = m_Queue[0];
    if (record.active == 0) return;
    const float delta = FrameTimer_GetDeltaNOGS();
    // Only the record at the front counts down, so a line's delay begins when the line before it
    // has ended, not when it was queued. Its display time is untouched until the delay is over.
    if (record.delay > 0.0f) {
        record.delay -= delta;
        if (record.delay <= 0.0f) {
            record.delay = 0.0f;
            ShowFirst();
        }
        return;
    }
    record.displayTime -= delta;
    if (record.displayTime <= 0.0f) {
        record.displayTime = 0.0f;
        record.active = 0;
        // Needed when one long frame jumps past the blank stretch below, so the text was never
        // cleared there. It must precede ShiftQueue, since `record` refers to slot 0 and would
        // then mean the next line.
        if (record.hidden == 0 && record.window != nullptr) record.window->ClearText();
        ShiftQueue();
        // A next line with a delay is not shown yet; the countdown above does that on later
        // frames.
        if (m_Queue[0].active != 0 && m_Queue[0].delay <= kSubtitleNoDelay) ShowFirst();
    } else if (record.displayTime <= 1.0f) {
        // The text goes when 1.0 of the display time is left, making a gap before the next line: a
        // time of 4 shows text for about 3 and a blank window for 1. A line given 1 or less is
        // blanked on its first countdown.
        if (record.window != nullptr) record.window->ClearText();
        record.hidden = 1;
    }
}

void CSubTitleMgr::ClearQueue() {
    // Resets the records only; text already in a window stays there. ClearAll blanks the windows
    // as well.
    for (SubTitleRecord& record : m_Queue) record = {0, 0, 0, 0, 0.0f, 0.0f, -1, nullptr, 0};
}

void CSubTitleMgr::ClearAll() {
    for (CFont* window : m_Windows) window->ClearText();
    for (SubTitleRecord& record : m_Queue) record.active = 0;
}

void CSubTitleMgr::Restore(int32_t kind) {
    // Every window and the whole queue are cleared, not just this kind, and that happens even for
    // an invalid kind. Doing it before FreeTable leaves no queued line that would look up text in
    // the freed table.
    ClearAll();
    if (SubtitleKindValid(kind)) m_Windows[kind]->FreeTable();
}

CSubTitleMgr* SubTitleMgr_Create(MlTask* parent) { return new CSubTitleMgr(parent); }
CSubTitleMgr* SubTitleMgr_Get() { return g_SubTitleMgr; }

void SubTitleMgr_EntryText(int32_t kind, int32_t value, int32_t textIndex, float displayTime, int32_t voiceCue,
                           float delay) {
    if (g_SubTitleMgr != nullptr) g_SubTitleMgr->EntryText(kind, value, textIndex, displayTime, voiceCue, delay);
}

void SubTitleMgr_SetEnable(int32_t on) {
    if (g_SubTitleMgr != nullptr) g_SubTitleMgr->SetEnable(on);
}

void SubTitleMgr_Clear() {
    if (g_SubTitleMgr != nullptr) g_SubTitleMgr->ClearQueue();
}

// Record 0 is also active during its delay and its blank last stretch, so true does not mean that
// text is visible.
bool SubTitleMgr_IsActive() { return g_SubTitleMgr != nullptr && g_SubTitleMgr->GetRecord(0).active != 0; }

void SubTitle_Setup(int32_t bank, int32_t entry, int32_t kind) {
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_CheckBankLoaded(bank);
        return;
    }
    if (g_SubTitleMgr != nullptr) g_SubTitleMgr->Bind(kind, bank, entry);
}

void SubTitle_InitTextWindow(int32_t kind, int32_t columns, int32_t rows, float xFactor, float yFactor) {
    if (!CheckStageScriptMgr_IsEnabled() && g_SubTitleMgr != nullptr) {
        g_SubTitleMgr->SetupWindow(kind, columns, rows, xFactor, yFactor);
    }
}

void SubTitle_EntryText(int32_t textIndex, float displayTime, int32_t voiceCue, int32_t kind) {
    if (CheckStageScriptMgr_IsEnabled()) return;
    // Windows 1-4 are the stages' sets; any other number means the common one.
    const int32_t window = kind >= 1 && kind <= 4 ? kind : 0;
    // The delay is always zero here, so a script's line appears at once when the queue is empty
    // and otherwise directly after the lines before it.
    SubTitleMgr_EntryText(window, 0, textIndex, displayTime, voiceCue, 0.0f);
}

bool SubTitle_IsEntryText() { return !CheckStageScriptMgr_IsEnabled() && SubTitleMgr_IsActive(); }

void SubTitle_Clear() {
    // Uses ClearAll, so visible text disappears too, whereas SubTitleMgr_Clear empties the queue
    // alone.
    if (!CheckStageScriptMgr_IsEnabled() && g_SubTitleMgr != nullptr) g_SubTitleMgr->ClearAll();
}

void SubTitle_Restore(int32_t kind) {
    if (!CheckStageScriptMgr_IsEnabled() && g_SubTitleMgr != nullptr) g_SubTitleMgr->Restore(kind);
}

void SubTitle_SetEnable(int32_t on) {
    if (!CheckStageScriptMgr_IsEnabled()) SubTitleMgr_SetEnable(on);
}

bool SubTitle_IsLanguageChinese() {
    return !CheckStageScriptMgr_IsEnabled() && GameSetting_GetLanguage() == kSubtitleChineseLanguage;
}
