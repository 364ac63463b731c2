// The 3D layer of the stage-select screen: the robots of the uncleared stages, the background and
// second effects, the preview movie screens (backgrounds 2001-2004), the select camera motion and
// lights. The game manager owns these objects from the set-up until the choice has been loaded
// (or until it is destroyed).
#pragma once

#include <cstdint>

class SelectEntityBase;

// Robots, effects, camera motion and lights; `cleared` per stage index.
void GmMgr_SelectCreateScene(const bool cleared[4]);
// The preview screens of the uncleared stages (hidden), the cursor's started and shown; on the
// last stage also its robot with the shield.
void GmMgr_SelectCreatePreviews(const bool cleared[4], int32_t cursor);
// Stage k's preview and movie become the current ones and its robot the highlighted one.
void GmMgr_SelectSetCursorScene(int32_t stage);
// Each frame: the camera motion restarts at its last frame.
void GmMgr_SelectAdvanceCamera();
// The second effect set again from its place and strength.
void GmMgr_SelectRefreshSecondEffect();
// Releases the robots, the effects and the preview screens; nothing when none is held.
void GmMgr_SelectRemoveScene();

// The robot standing for stage index 0-3 (3: the last stage's), or null.
SelectEntityBase* GmMgr_GetSelectRobot(int32_t stage);
// The four preview movie paths by stage index.
const char* GmMgr_GetSelectMoviePath(int32_t stage);
