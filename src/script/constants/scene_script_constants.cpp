// The scene manager's named-constant table for stage scripts.
#include "scene/mgr/scene_mgr.h"

// The table is empty until the named constants are transcribed: nothing is installed.
void SceneMgr::RegisterScriptConstants() {}
