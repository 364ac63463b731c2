// The visual-effect managers and pools the mode controller and the boot create; without them
// nothing is made.
#pragma once

class MlTask;

MlTask* SmokeMgr_Create(MlTask* parent);  // null without the smoke manager
MlTask* TrackMgr_Create(MlTask* parent);  // null without the track-mark manager
void EffectUnitPools_Create();
void BulletMarkPools_Create();

struct KaMatrix;
// Hands the game camera's view matrix to the smoke renderer; nothing without the smoke manager.
void SmokeMgr_SetViewMatrix(const KaMatrix* view);

// Deletes every track-mark list; nothing without the track-mark manager.
void TrackMgr_Clear();
