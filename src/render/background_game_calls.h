// The background objects the game manager uses as movie screens on the stage-select screen
// (ids 2001-2004) and the movie path their screens play. The background manager registers
// itself as the target; without it nothing is created and the other calls do nothing.
#pragma once

#include <cstdint>

struct KaVector;

class BackgroundGameCalls {
public:
    virtual ~BackgroundGameCalls() = default;
    // A background drawing its own instance of the bank's model; rotation in degrees.
    virtual void AddObj(int32_t /*id*/, int32_t /*bank*/, int32_t /*model*/, const KaVector& /*position*/,
                        const KaVector& /*rotation*/) {}
    // Procedure 0 starts the background's movie; the result is the procedure's answer.
    virtual int32_t CallProc(int32_t /*id*/, int32_t /*procedure*/) { return 0; }
    virtual void SetEnableDraw(int32_t /*id*/, int32_t /*flag*/) {}
    virtual void Remove(int32_t /*id*/) {}
};

// Null restores the no-manager answers.
void BackgroundGame_SetCalls(BackgroundGameCalls* calls);
BackgroundGameCalls* BackgroundGame_GetCalls();

void BackgroundMgr_AddObj(int32_t id, int32_t bank, int32_t model, const KaVector& position, const KaVector& rotation);
inline void BackgroundMgr_CreateFromBank(int32_t id, int32_t bank, int32_t model, const KaVector& position,
                                         const KaVector& rotation) {
    BackgroundMgr_AddObj(id, bank, model, position, rotation);
}
int32_t BackgroundMgr_CallProc(int32_t id, int32_t procedure);
void BackgroundMgr_SetEnableDraw(int32_t id, int32_t flag);
void BackgroundMgr_Remove(int32_t id);

// The movie a background screen starts (procedure 0); null before any is set.
extern const char* g_BackgroundMoviePath;
