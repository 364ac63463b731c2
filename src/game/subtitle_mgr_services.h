// Creation of the subtitle manager task, with its answer while the manager is not built.
#pragma once

class CSubTitleMgr;
class MlTask;

// Creates the manager under parent; null and nothing created without the manager.
CSubTitleMgr* SubTitleMgr_Create(MlTask* parent);
