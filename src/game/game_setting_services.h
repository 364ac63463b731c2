// The operator settings' queries used by other areas, with their answers when there is no
// settings object.
#pragma once

bool GameSetting_IsSelectStageOn();  // false without settings
