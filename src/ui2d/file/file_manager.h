// The 2D file layer's request queue and its one open farc archive.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "ui2d/file/farc_index.h"
#include "ui2d/file/ui2d_file.h"

struct FileManager {
    std::list<File*> requests;
    uint32_t defaultDevice = 1;
    bool useWait = true;
    bool shutDown = false;
    File archiveFile;
    FarcIndex archiveIndex;
    bool keepWholeArchive = false;
    bool keepWholeArchiveRequested = false;
    // Size of the whole open archive; with only its header in memory, the members' bounds.
    uint64_t archiveSize = 0;
};

// The manager, created on first use.
FileManager* FileManager_Get();
// The manager, or null when there is none (never creates one).
FileManager* FileManager_Current();
// Reference count of the modules that use the layer; the last release cancels every request
// and destroys the manager.
void FileManager_Acquire();
void FileManager_Release();

void FileManager_Schedule();
void FileManager_PurgeAndSort();
void FileManager_Step();
void FileManager_CancelAll();
// "ext/" + name, then name; the first that exists goes to outPath.
bool FileManager_FindInSearchPaths(const char* name, std::string* outPath);
// 2 is stored as 0.
void FileManager_SetDefaultDevice(uint32_t device);

// Appends a request at the end of the queue (a request already queued stays where it is).
void FileManager_Enqueue(File* file);

// Takes a request out of the queue wherever it stands (a request being destroyed).
void FileManager_Remove(File* file);

// Cancels everything and starts a fresh manager (useWait set again); for tests that need a
// first step of their own.
void FileManager_RestartForTest();
