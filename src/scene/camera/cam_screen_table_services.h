// The camera and screen table's lifetime as the system start-up and shutdown reach it. Not built
// yet: creation makes no table and the destruction has nothing to free.
#pragma once

bool CamScreenTable_Create();  // false: no table
void CamScreenTable_Destroy();
