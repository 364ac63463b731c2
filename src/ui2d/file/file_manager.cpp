#include "ui2d/file/file_manager.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/cri/cri_kit.h"
#include "platform/win32/host_path.h"

namespace {

FileManager* g_manager = nullptr;
int32_t g_users = 0;

void Destroy() {
    if (g_manager == nullptr) return;
    FileManager* manager = g_manager;
    if (!manager->shutDown) {
        FileManager_CancelAll();
        manager->shutDown = true;
    }
    manager->archiveIndex.Reset();
    manager->archiveFile.Release();
    manager->requests.clear();
    g_manager = nullptr;
    delete manager;
}

// Priority 0 sorts last; otherwise lower first.
bool RunsBefore(const File* a, const File* b) {
    return a->GetPriority() != 0 && (b->GetPriority() == 0 || b->GetPriority() > a->GetPriority());
}

}  // namespace

FileManager* FileManager_Get() {
    if (g_manager == nullptr) g_manager = new FileManager;
    return g_manager;
}

FileManager* FileManager_Current() {
    return g_manager;
}

void FileManager_Acquire() {
    ++g_users;
    FileManager_Get();
}

void FileManager_Release() {
    if (g_users > 0 && --g_users == 0) Destroy();
}

void FileManager_RestartForTest() {
    Destroy();
    FileManager_Get();
}

void FileManager_Enqueue(File* file) {
    FileManager* manager = FileManager_Get();
    if (std::find(manager->requests.begin(), manager->requests.end(), file) == manager->requests.end()) {
        manager->requests.push_back(file);
    }
}

void FileManager_Remove(File* file) {
    if (g_manager != nullptr) g_manager->requests.remove(file);
}

void FileManager_PurgeAndSort() {
    if (g_manager == nullptr) return;
    g_manager->requests.remove_if([](const File* file) { return file->IsIdle(); });
    g_manager->requests.sort(RunsBefore);  // std::list::sort is stable
}

void FileManager_Schedule() {
    FileManager_PurgeAndSort();
    if (g_manager == nullptr) return;
    bool loadCounted = false;
    bool saveCounted = false;
    // A step may release the archive file, which removes it from the queue, so walk a copy.
    const std::list<File*> snapshot = g_manager->requests;
    for (File* file : snapshot) {
        if (loadCounted && saveCounted) break;
        if (std::find(g_manager->requests.begin(), g_manager->requests.end(), file) ==
            g_manager->requests.end()) {
            continue;
        }
        if (file->GetMode() == kFileModeLoad && !loadCounted) {
            loadCounted = file->exec_load();
        } else if (file->GetMode() == kFileModeSave && !saveCounted) {
            saveCounted = file->StepSave();
        }
    }
}

void FileManager_Step() {
    FileManager_Schedule();
    ADXM_ExecServer();
    FileManager_Get()->useWait = false;
}

void FileManager_CancelAll() {
    FileManager_PurgeAndSort();
    if (g_manager == nullptr) return;
    while (!g_manager->requests.empty()) {
        File* first = g_manager->requests.front();
        first->Cancel();
        // Cancel purges idle requests; one that stays queued is taken out by hand.
        if (!g_manager->requests.empty() && g_manager->requests.front() == first)
            g_manager->requests.pop_front();
    }
}

bool FileManager_FindInSearchPaths(const char* name, std::string* outPath) {
    if (name == nullptr) return false;
    for (const std::string& candidate : {std::string("ext/") + name, std::string(name)}) {
        const std::string host = win32::ResolveHostPath(candidate);
        struct stat info;
        if (::stat(host.c_str(), &info) == 0) {
            if (outPath != nullptr) *outPath = host;
            return true;
        }
    }
    return false;
}

void FileManager_SetDefaultDevice(uint32_t device) {
    FileManager_Get()->defaultDevice = device == 2 ? 0 : device;
}
