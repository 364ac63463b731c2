// The character collision managers' shared base (the registered collisions and attack volumes)
// and the body collision manager, which pushes overlapping body capsules apart.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/task/ml_task.h"

class CCharaCollision;

class CCharaColliMgrBase : public MlTask {
public:
    explicit CCharaColliMgrBase(MlTask* parent);
    ~CCharaColliMgrBase() override;

    // Runs Update while the game is not paused.
    void Post() override;
    void PostAfterChildren() override { PostUpdate(); }
    virtual void Update() = 0;
    virtual void PostUpdate() {}

    // A null collision is ignored; otherwise it takes the first empty entry or is appended.
    void AddCollision(CCharaCollision* collision);
    void AddVolume(CCharaCollision* collision);
    // Clears the first equal entry and closes the gap.
    void RemoveCollision(CCharaCollision* collision);
    void ClearLists();

    const std::vector<CCharaCollision*>& GetCollisions() const { return m_Collisions; }
    const std::vector<CCharaCollision*>& GetVolumes() const { return m_Volumes; }

protected:
    static void AddTo(std::vector<CCharaCollision*>& list, CCharaCollision* collision);
    static void RemoveFrom(std::vector<CCharaCollision*>& list, CCharaCollision* collision);

    std::vector<CCharaCollision*> m_Collisions;
    std::vector<CCharaCollision*> m_Volumes;
};

class CBodyColliMgr : public CCharaColliMgrBase {
public:
    explicit CBodyColliMgr(MlTask* parent);
    ~CBodyColliMgr() override;

    void Update() override;
};

extern CBodyColliMgr* g_CBodyColliMgr;

CBodyColliMgr* CBodyColliMgr_Create(MlTask* parent);
