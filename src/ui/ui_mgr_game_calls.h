// The UI manager's answer to the game manager's UI calls: each goes to the matching entry point.
#pragma once

#include "ui/ui_game_calls.h"

class UIMgrGameCalls final : public UIGameCalls {
public:
    void EnableDisp(int32_t display, int32_t flag) override;
    void CreateContinueCount(int32_t player) override;
    void SetContinueCount(float value) override;
    void RestartContinueCount(int32_t seconds) override;
    void RemoveContinueCount() override;
    // The final result takes only the side; the kind is the game manager's own.
    void CreateFinalResult(int32_t side, int32_t kind) override;
    int32_t IsFinalResultDone() override;
    int32_t GetFinalResultPercentage() override;
    void RemoveFinalResult() override;
    void CreateNameEntry(int32_t side) override;
    int32_t IsNameEntryDone() override;
    void GetNameEntryNames(int32_t letters[6]) override;
    void RemoveNameEntry() override;
    void CreatePipCounter() override;
    void SetPipCounterValue(int32_t value) override;
    void Clear() override;
    // The game manager's end stops the background movie.
    void ResetForAttract() override;
    void ResetScreenValues() override;
    void QueueScreenFx(float value, int32_t kind) override;
    void RemoveLoading() override;
    void SetShootPointState(int32_t player, int32_t state) override;
    int32_t SetShootPointType(int32_t player, int32_t type) override;
};
