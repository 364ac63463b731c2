/*
 * Maps mount names ending in '+' to host folders and keeps two linked lists: the assigns and the
 * registered files. A path request upper-cases the name up to its '+', looks it up and joins the
 * stored folder, the sub-directory and the file name into a new string. Service gives every listed
 * file one Execute pass, which moves its queued work on. The free functions at the end forward to
 * a single global server, so VoFileServerCreate must come first; without a server they warn and
 * return a failure value, except for VoFileServerGet, which returns null. Assigns of the ROFS back
 * end end in a trap.
 */
#include "framework/file/vo_file_server.h"

#include <cstring>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/file/vo_file_base.h"

namespace {

// Null before VoFileServerCreate and again from the moment VoFileServerDestroy begins to delete
// the server.
VoFileServer* g_FileServer = nullptr;

constexpr const char* kNoServer = "fileserver does not exist.";
constexpr const char* kTooLong = "assign letter is too long.";
constexpr const char* kNotFound = "assign is not found.";

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Changes ASCII letters only and ignores the locale, so stored and looked-up names are folded
// alike.
char ToUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Copies an assign name up to and including its first '+', upper-cased, into a buffer of
// VOFS_ASSIGN_NAME_MAX + 1 bytes. False when no '+' comes within the limit.
bool UpperAssignName(const char* text, char* out) {
    // The last index tried is 15. A '+' found there puts the terminating zero at index 16, the
    // last byte of the buffer.
    for (int32_t i = 0; i < VOFS_ASSIGN_NAME_MAX && text[i] != '\0'; ++i) {
        out[i] = ToUpper(text[i]);
        if (text[i] == '+') {
            out[i + 1] = '\0';
            return true;
        }
    }
    return false;
}

// Does not return, so the callers need no failure path after it.
[[noreturn]] void RofsTrap(const char* function) {
    VoErrorTrapf(VO_TRAP_CLASS_GENERAL, "VoFileServer::%s: ROFS is not support yet...", function);
}

}  // namespace

VoFileServer::VoFileServer() {
    m_Tag = VO_TAG_FILE_SERVER;
}

// Runs ahead of any freeing, both in the destructor and in VoFileServerDestroy, so a trap leaves
// the lists whole.
void VoFileServer::CheckNoRofsAssign() const {
    for (VoAssign* a = m_Assigns; a != nullptr; a = a->next) {
        if (a->backendType == VOFS_BACKEND_ROFS) RofsTrap("~VoFileServer()");
    }
}

VoFileServer::~VoFileServer() {
    CheckNoRofsAssign();
    while (m_Assigns != nullptr) {
        // The link is read before the record is freed. Name and path lie in the same allocation,
        // so one App_Free releases all three.
        VoAssign* next = m_Assigns->next;
        App_Free(m_Assigns);
        m_Assigns = next;
    }
    App_Free(m_Default);
    m_Default = nullptr;
    // Files that outlive the server must not reach back into it.
    while (m_Files != nullptr) UnlinkFile(m_Files);
    m_Tag = VO_TAG_DEAD;
}

// Compares exactly, so the caller must pass a name already in upper case. On a miss *previous is
// left as it was.
VoAssign* VoFileServer::Find(const char* upperName, VoAssign** previous) const {
    VoAssign* before = nullptr;
    for (VoAssign* a = m_Assigns; a != nullptr; before = a, a = a->next) {
        if (std::strcmp(a->name, upperName) == 0) {
            if (previous != nullptr) *previous = before;
            return a;
        }
    }
    return nullptr;
}

// Text after the '+' is ignored: "data+maps" finds the assign "DATA+".
const VoAssign* VoFileServer::FindAssign(const char* name) const {
    char upper[VOFS_ASSIGN_NAME_MAX + 1];
    if (name == nullptr || !UpperAssignName(name, upper)) return nullptr;
    return Find(upper, nullptr);
}

// Checks the arguments, builds a complete new record and only then touches the list, so a rejected
// call or a failed allocation leaves the existing assigns as they were.
int32_t VoFileServer::Assign(const char* name, int32_t deviceType, const char* hostPath, int32_t backendType) {
    size_t nameLength = name == nullptr ? 0 : std::strlen(name);
    // The length is checked here because upperName below has room for 16 characters and a zero.
    if (nameLength > static_cast<size_t>(VOFS_ASSIGN_NAME_MAX)) {
        VoPrintWarning("%s", kTooLong);
        return 0;
    }
    if (nameLength == 0 || name[nameLength - 1] != '+') {
        VoPrintWarning("Illegal letter delimitation.");
        return 0;
    }
    if (deviceType != VOFS_DEVICE_HOST && deviceType != VOFS_DEVICE_MEMORY) {
        VoPrintWarning("illegal device type.");
        return 0;
    }
    if (backendType == VOFS_BACKEND_ROFS) RofsTrap("Assign()");
    char upperName[VOFS_ASSIGN_NAME_MAX + 1];
    for (size_t i = 0; i <= nameLength; ++i) upperName[i] = ToUpper(name[i]);
    VoAssign* previous = nullptr;
    VoAssign* old = Find(upperName, &previous);
    if (old != nullptr && old->backendType == VOFS_BACKEND_ROFS) RofsTrap("Assign()");

    // A memory device has no host folder, so a path passed with it is dropped.
    const char* path = deviceType == VOFS_DEVICE_MEMORY || hostPath == nullptr ? "" : hostPath;
    size_t pathLength = std::strlen(path);
    // The path is measured before trimming, so the block may be slightly larger than needed.
    // "DATA+" with "C:/Game/" takes the record plus 6 and 9 bytes, and the path is stored as
    // "C:\Game".
    auto* record = static_cast<VoAssign*>(App_Alloc(sizeof(VoAssign) + nameLength + 1 + pathLength + 1));
    if (record == nullptr) {
        VoPrintWarning("assign allocation error.");
        return 0;
    }
    record->name = reinterpret_cast<char*>(record + 1);
    record->hostPath = record->name + nameLength + 1;
    record->deviceType = deviceType;
    record->backendType = backendType;
    record->next = nullptr;
    std::memcpy(record->name, upperName, nameLength + 1);

    const char* from = path;
    const char* end = path + pathLength;
    // Drops a single trailing separator, since the join in ResolvePath can add one of its own.
    if (end > from && IsSeparator(end[-1])) --end;
    // For these two back ends the stored path also loses one leading separator. The test against
    // end covers a path that was a lone separator and is now empty.
    if ((backendType == VOFS_BACKEND_ADX || backendType == VOFS_BACKEND_ROFS) && from < end && IsSeparator(*from)) {
        ++from;
    }
    char* w = record->hostPath;
    for (; from < end; ++from) *w++ = *from == '/' ? '\\' : *from;
    *w = '\0';

    if (old != nullptr) {
        VoPrintWarning("assign already exists, replacing.");
        // The new record takes over the old one's place in the list. The old one is freed last, so
        // hostPath may point into the very record being replaced.
        record->next = old->next;
        (previous == nullptr ? m_Assigns : previous->next) = record;
        App_Free(old);
    } else {
        // New assigns go to the end, so the list keeps the order in which names were first added.
        VoAssign** tail = &m_Assigns;
        while (*tail != nullptr) tail = &(*tail)->next;
        *tail = record;
    }
    VoPrintWarning("assigned: %s as %s.", record->name,
                   deviceType == VOFS_DEVICE_MEMORY ? "VOFS_DEVICE_MEMORY" : "VOFS_DEVICE_HOST");
    return 1;
}

// Accepts the name in any case and removes the first assign that matches up to the '+'. Files are
// not touched.
int32_t VoFileServer::Unassign(const char* name) {
    if (name == nullptr || std::strlen(name) > static_cast<size_t>(VOFS_ASSIGN_NAME_MAX)) {
        VoPrintWarning("%s", kTooLong);
        return 0;
    }
    // Filled by UpperAssignName only when a '+' is found; otherwise Find is not called and the
    // name counts as unknown.
    char upper[VOFS_ASSIGN_NAME_MAX + 1];
    VoAssign* previous = nullptr;
    VoAssign* record = UpperAssignName(name, upper) ? Find(upper, &previous) : nullptr;
    if (record == nullptr) {
        VoPrintWarning("%s", kNotFound);
        return 0;
    }
    if (record->backendType == VOFS_BACKEND_ROFS) RofsTrap("Unassign()");
    (previous == nullptr ? m_Assigns : previous->next) = record->next;
    VoPrintWarning("unassigned: %s as %s.", record->name, record->hostPath);
    App_Free(record);
    return 1;
}

// Builds the path in one of two ways. Without a '+', assign is an ordinary directory and the
// result is 0; with one, the mount is looked up and its device type returned. *outPath is cleared
// first and set only on success, so a failed call leaves nothing to free.
int32_t VoFileServer::ResolvePath(char** outPath, const char* assign, const char* fileName) {
    if (outPath == nullptr) return -1;
    *outPath = nullptr;
    if (assign == nullptr) assign = "";
    if (fileName == nullptr) fileName = "";

    int32_t plus = -1;
    int32_t i = 0;
    // Stops at the first '+', at the end of the text or after 17 characters. The last case is what
    // the check for a name that is too long detects below.
    for (; i <= VOFS_ASSIGN_NAME_MAX && assign[i] != '\0'; ++i) {
        if (assign[i] == '+') {
            plus = i;
            break;
        }
    }
    if (plus < 0) {
        if (assign[i] != '\0') {
            VoPrintWarning("%s", kTooLong);
            return -1;
        }
        // The true tells the check that no mount applies, so the directory itself must also be
        // relative.
        if (!vofs::IsSafeName(assign, fileName, true)) return -1;
        // No mount: the name is relative to the current folder; an empty directory adds no
        // leading separator, which would make the path absolute.
        size_t length = std::strlen(assign) + vofs::JoinPathLength("", fileName, true) + 1;
        char* path = static_cast<char*>(App_Alloc(length));
        if (path == nullptr) {
            VoPrintWarning("Filename allocation fail.");
            return -1;
        }
        std::strcpy(path, assign);
        vofs::JoinPath(path, "", fileName, assign[0] != '\0');
        *outPath = path;
        return 0;
    }

    // One byte more than elsewhere, because the scan above accepts a '+' at index 16: 17
    // characters and the zero need 18 bytes. Such a name is longer than an assign can be, so it is
    // simply not found.
    char upper[VOFS_ASSIGN_NAME_MAX + 2];
    for (int32_t k = 0; k <= plus; ++k) upper[k] = ToUpper(assign[k]);
    upper[plus + 1] = '\0';
    const VoAssign* record = Find(upper, nullptr);
    if (record == nullptr) {
        VoPrintWarning("Assign is not found.");
        return -1;
    }
    // Everything after the '+' is a directory below the mount. For "data+maps" it is "maps"; for
    // "data+" it is the empty text at the terminator.
    const char* subDirectory = assign + plus + 1;
    if (!vofs::IsSafeName(subDirectory, fileName, false)) return -1;
    bool kitBackend = record->backendType == VOFS_BACKEND_ADX || record->backendType == VOFS_BACKEND_ROFS;
    // The two kit back ends get no separator when the host path is empty or the device is memory,
    // so their names do not begin with one. In the other cases a separator is requested.
    bool separator = !(kitBackend && (record->hostPath[0] == '\0' || record->deviceType == VOFS_DEVICE_MEMORY));
    // The length and the join must be given the same separator flag, or the buffer would not match
    // what is written.
    size_t length = std::strlen(record->hostPath) + vofs::JoinPathLength(subDirectory, fileName, separator) + 1;
    char* path = static_cast<char*>(App_Alloc(length));
    if (path == nullptr) {
        VoPrintWarning("Filename allocation fail.");
        return -1;
    }
    std::strcpy(path, record->hostPath);
    vofs::JoinPath(path, subDirectory, fileName, separator);
    *outPath = path;
    return record->deviceType;
}

// Gives each file one pass, starting with the file linked last.
int32_t VoFileServer::Service() {
    for (VoFileBase* file = m_Files; file != nullptr;) {
        // The next file is read before Execute, so the current file may unlink itself during its
        // own pass.
        VoFileBase* next = file->GetNextFile();
        file->Execute();
        file = next;
    }
    return 1;
}

// Keeps a private copy, or clears the default when text is null. The old text is freed only after
// the copy is made, so a failed allocation keeps it and text may be the current default itself.
int32_t VoFileServer::SetDefault(const char* text) {
    char* copy = nullptr;
    if (text != nullptr) {
        copy = static_cast<char*>(App_Alloc(std::strlen(text) + 1));
        if (copy == nullptr) return 0;
        std::strcpy(copy, text);
    }
    App_Free(m_Default);
    m_Default = copy;
    return 1;
}

// Shared check of the directory and volume calls: 1 with *found set for a known assign, 0 for an
// unknown one. The limit covers the whole text, so a long directory after the '+' is rejected too.
int32_t VoFileServer::CheckRofsAssign(const char* assign, const char* function, VoAssign** found) {
    if (assign == nullptr || std::strlen(assign) > static_cast<size_t>(VOFS_ASSIGN_NAME_MAX)) {
        VoPrintWarning("%s", kTooLong);
        return 0;
    }
    char upper[VOFS_ASSIGN_NAME_MAX + 1];
    VoAssign* record = UpperAssignName(assign, upper) ? Find(upper, nullptr) : nullptr;
    if (record == nullptr) {
        VoPrintWarning("%s", kNotFound);
        return 0;
    }
    if (record->backendType == VOFS_BACKEND_ROFS) RofsTrap(function);
    *found = record;
    return 1;
}

// Returns 0 for every assign that does not trap, and never writes to the output buffer.
int32_t VoFileServer::DirectoryGet(const char* assign, char*, int32_t) {
    VoAssign* record = nullptr;
    if (CheckRofsAssign(assign, "DirectoryGet()", &record) == 0) return 0;
    VoPrintWarning("not rofs letter..");
    return 0;
}

int32_t VoFileServer::DirectorySet(const char* assign, const char*) {
    VoAssign* record = nullptr;
    if (CheckRofsAssign(assign, "DirectorySet()", &record) == 0) return 0;
    VoPrintWarning("not rofs letter.");
    return 0;
}

// Reports only whether the assign is known: 1 if it is, 0 if not. Nothing is changed.
int32_t VoFileServer::VolumeChange(const char* assign) {
    VoAssign* record = nullptr;
    return CheckRofsAssign(assign, "VolumeChange()", &record);
}

// Puts the file at the head. It must not be in the list already, since its own links are
// overwritten.
void VoFileServer::LinkFile(VoFileBase* file) {
    file->SetNextFile(m_Files);
    file->SetPreviousFile(nullptr);
    if (m_Files != nullptr) m_Files->SetPreviousFile(file);
    m_Files = file;
}

// Joins the neighbours, clears the file's links and has it detach from the server. In the
// destructor's loop each call moves m_Files on by one, which ends the loop.
void VoFileServer::UnlinkFile(VoFileBase* file) {
    VoFileBase* previous = file->GetPreviousFile();
    VoFileBase* next = file->GetNextFile();
    if (previous != nullptr) {
        previous->SetNextFile(next);
    } else if (m_Files == file) {
        m_Files = next;
    }
    if (next != nullptr) next->SetPreviousFile(previous);
    file->SetNextFile(nullptr);
    file->SetPreviousFile(nullptr);
    file->DetachFromServer();
}

// A null, over-long, unmounted or unknown name is treated as an ordinary Win32 file.
int32_t VoFileServer::GetBackendType(const char* assign) {
    if (assign == nullptr) return VOFS_BACKEND_WIN32;
    char upper[VOFS_ASSIGN_NAME_MAX + 1];
    if (!UpperAssignName(assign, upper)) {
        // A missing '+' alone is normal for a plain directory, so only text beyond the limit gives
        // a warning.
        if (std::strlen(assign) > static_cast<size_t>(VOFS_ASSIGN_NAME_MAX)) VoPrintWarning("%s", kTooLong);
        return VOFS_BACKEND_WIN32;
    }
    const VoAssign* record = Find(upper, nullptr);
    return record == nullptr ? VOFS_BACKEND_WIN32 : record->backendType;
}

// Lets a caller free one handle. The search goes on past a file whose Close fails, and 0 means
// that no handle was released.
int32_t VoFileServer::CloseIdleFile() {
    for (VoFileBase* file = m_Files; file != nullptr; file = file->GetNextFile()) {
        // A file that holds nothing open frees no handle, so it does not count.
        if (!file->IsBusy() && file->IsOpen() && file->Close() != 0) return 1;
    }
    return 0;
}

int32_t VoFileServerCreate() {
    if (g_FileServer != nullptr) {
        VoPrintWarning("fileserver already exists.");
        return 0;
    }
    g_FileServer = new VoFileServer;
    return 1;
}

int32_t VoFileServerDestroy() {
    if (g_FileServer == nullptr) {
        VoPrintWarning("%s", kNoServer);
        return 0;
    }
    // Checked before the destructor runs, so a trap hook may unwind.
    g_FileServer->CheckNoRofsAssign();
    VoFileServer* server = g_FileServer;
    // Cleared before the delete, so code that runs during destruction and asks for the global
    // server finds none.
    g_FileServer = nullptr;
    delete server;
    return 1;
}

VoFileServer* VoFileServerGet() {
    return g_FileServer;
}

int32_t VoFileServerAssign(const char* name, int32_t deviceType, const char* hostPath, int32_t backendType) {
    if (g_FileServer == nullptr) {
        VoPrintWarning("%s", kNoServer);
        return 0;
    }
    return g_FileServer->Assign(name, deviceType, hostPath, backendType);
}

int32_t VoFileServerUnassign(const char* name) {
    if (g_FileServer == nullptr) {
        VoPrintWarning("%s", kNoServer);
        return 0;
    }
    return g_FileServer->Unassign(name);
}

int32_t VoFileServerResolvePath(char** outPath, const char* assign, const char* fileName) {
    // Cleared here as well, because without a server ResolvePath does not run.
    if (outPath != nullptr) *outPath = nullptr;
    if (g_FileServer == nullptr) {
        VoPrintWarning("%s", kNoServer);
        return -1;
    }
    return g_FileServer->ResolvePath(outPath, assign, fileName);
}

// Folds the device types, which are 0 or positive, into a plain 0, for callers that treat any
// other value as an error.
int32_t VoFileServerMakePath(char** outPath, const char* assign, const char* fileName) {
    return VoFileServerResolvePath(outPath, assign, fileName) < 0 ? -1 : 0;
}

int32_t VoFileServerService() {
    if (g_FileServer == nullptr) {
        VoPrintWarning("%s", kNoServer);
        return 0;
    }
    return g_FileServer->Service();
}

int32_t VoFileServerSetDefault(const char* text) {
    if (g_FileServer == nullptr) {
        VoPrintWarning("%s", kNoServer);
        return 0;
    }
    return g_FileServer->SetDefault(text);
}

int32_t VoFileServerDirectoryGet(const char* assign, char* out, int32_t outSize) {
    if (g_FileServer == nullptr) {
        VoPrintWarning("%s", kNoServer);
        return 0;
    }
    return g_FileServer->DirectoryGet(assign, out, outSize);
}

int32_t VoFileServerDirectorySet(const char* assign, const char* directory) {
    if (g_FileServer == nullptr) {
        VoPrintWarning("%s", kNoServer);
        return 0;
    }
    return g_FileServer->DirectorySet(assign, directory);
}

int32_t VoFileServerVolumeChange(const char* assign) {
    if (g_FileServer == nullptr) {
        VoPrintWarning("%s", kNoServer);
        return 0;
    }
    return g_FileServer->VolumeChange(assign);
}
