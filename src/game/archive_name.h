// The archive name manager: the game's fixed table of AFS archives with the entry names of the
// data archive. No archive handle is ever attached (the sound manager mounts its archives
// itself), so opening an entry answers null; the manager serves as the name table.
#pragma once

#include <cstdint>

class VoAdxFile;

inline constexpr int32_t AFS_ROW_BGM = 0;
inline constexpr int32_t AFS_ROW_VOICE = 1;
inline constexpr int32_t AFS_ROW_EFFECT = 2;
inline constexpr int32_t AFS_ROW_DATA = 3;

struct AfsArchiveRow {
    const char* fileName;
    int32_t entryCount;
    const char* const* entryNames;  // null when the row has no name list
    int32_t flag;
};

const AfsArchiveRow* AfsMgr_GetArchiveRow(int32_t row);  // null outside 0..3

// Creates the manager once; a second call does nothing.
void AfsMgr_Init();
// Deletes the manager.
void AfsMgr_Term();
bool AfsMgr_Exists();
bool AfsMgr_IsReady();  // false without manager
void AfsMgr_Service();  // nothing to do per pump

int32_t AfsMgr_GetEntryCount(int32_t row);  // 0 for an unknown row
// Index of the first entry with exactly this name; -1 when the row has no names or none matches.
int32_t AfsMgr_FindEntry(int32_t row, const char* name);
// A new file over the archive's entry, owned by the caller; null without manager, without an
// attached archive, or for an index outside the name list.
VoAdxFile* AfsMgr_OpenEntry(int32_t row, int32_t index);
VoAdxFile* AfsMgr_OpenEntryByName(int32_t row, const char* name);
