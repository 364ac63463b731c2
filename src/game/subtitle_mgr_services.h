// Creation of the subtitle manager task (the game manager's call).
#pragma once

class CSubTitleMgr;
class MlTask;

CSubTitleMgr* SubTitleMgr_Create(MlTask* parent);
