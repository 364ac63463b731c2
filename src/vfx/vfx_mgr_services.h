// The visual-effect managers and pools the mode controller and the boot create; without them
// nothing is made.
#pragma once

class MlTask;

// Create the manager under parent once (vfx/smoke/, vfx/marks/); the existing one after that.
MlTask* SmokeMgr_Create(MlTask* parent);
MlTask* TrackMgr_Create(MlTask* parent);
void EffectUnitPools_Create();
void BulletMarkPools_Create();

struct KaMatrix;
// Hands the game camera's view matrix to the smoke renderer; nothing without the smoke manager.
void SmokeMgr_SetViewMatrix(const KaMatrix* view);

// Deletes every track-mark list (TrackMgr_Reset by its other name); nothing without the manager.
void TrackMgr_Clear();
