// CSubTitleMgr: the game's subtitles. Five text windows, one per text kind (0 the common texts,
// 1-4 the stages), and a queue of ten lines, each shown after its delay for its display time,
// optionally with its voice. The game manager creates it under itself when a game starts.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

class CFont;

inline constexpr int32_t kSubtitleKindCount = 5;
inline constexpr int32_t kSubtitleQueueSize = 10;
inline constexpr int32_t kSubtitleFirstBank = 135;
// Delays at or below this show a line at once.
inline constexpr float kSubtitleNoDelay = 1.1920929e-7f;

struct SubTitleRecord {
    int32_t active;
    int32_t kind;
    int32_t value;  // kept for the callers; nothing reads it
    int32_t textIndex;
    float displayTime;
    float delay;
    int32_t voiceCue;  // -1: none
    CFont* window;
    int32_t hidden;
};

class CSubTitleMgr : public MlTask {
public:
    explicit CSubTitleMgr(MlTask* parent);
    ~CSubTitleMgr() override;

    void Main() override;

    // Nothing unless the bank is loaded, or for a kind outside 0-4.
    void Bind(int32_t kind, int32_t bank, int32_t entry);
    void SetupWindow(int32_t kind, int32_t columns, int32_t rows, float xFactor, float yFactor);
    void EntryText(int32_t kind, int32_t value, int32_t textIndex, float displayTime, int32_t voiceCue, float delay);
    void ClearAll();
    void ClearQueue();
    void Restore(int32_t kind);
    void SetEnable(int32_t on) { m_Enabled = on; }
    int32_t IsEnabled() const { return m_Enabled; }

    CFont* GetWindow(int32_t kind) const;
    const SubTitleRecord& GetRecord(int32_t i) const { return m_Queue[i]; }

private:
    void ShowFirst();
    void ShiftQueue();

    CFont* m_Windows[kSubtitleKindCount] = {};
    int32_t m_Enabled = 1;
    SubTitleRecord m_Queue[kSubtitleQueueSize] = {};
};

CSubTitleMgr* SubTitleMgr_Get();
// Each does nothing without the manager.
void SubTitleMgr_EntryText(int32_t kind, int32_t value, int32_t textIndex, float displayTime, int32_t voiceCue,
                           float delay);
void SubTitleMgr_SetEnable(int32_t on);
void SubTitleMgr_Clear();
// Queue record 0 is active; false without the manager.
bool SubTitleMgr_IsActive();
inline void SubTitleMgr_SetDisp(int32_t on) { SubTitleMgr_SetEnable(on); }

// The script functions; each does nothing while stage scripts are checked, except that the
// set-up then reports an unloaded bank.
void SubTitle_Setup(int32_t bank, int32_t entry, int32_t kind);
void SubTitle_InitTextWindow(int32_t kind, int32_t columns, int32_t rows, float xFactor, float yFactor);
void SubTitle_EntryText(int32_t textIndex, float displayTime, int32_t voiceCue, int32_t kind);
bool SubTitle_IsEntryText();
void SubTitle_Clear();
void SubTitle_Restore(int32_t kind);
void SubTitle_SetEnable(int32_t on);
// True for the LANGUAGE setting's value 2.
bool SubTitle_IsLanguageChinese();
