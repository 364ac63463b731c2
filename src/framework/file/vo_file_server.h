// The file server: assigns (mount names ending in '+') mapped to host folders, device and back-end
// types, the list of open files and the per-frame service of their queued requests.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class VoFileBase;

inline constexpr int32_t VOFS_DEVICE_HOST = 1;
inline constexpr int32_t VOFS_DEVICE_MEMORY = 5;

inline constexpr int32_t VOFS_BACKEND_WIN32 = 0;
inline constexpr int32_t VOFS_BACKEND_ADX = 1;
inline constexpr int32_t VOFS_BACKEND_ROFS = 2;

// Longest assign name, the final '+' included.
inline constexpr int32_t VOFS_ASSIGN_NAME_MAX = 16;

inline constexpr uint32_t VO_TAG_FILE_SERVER = VoMakeTag("FLSV");

// One allocation: the record, then the name and the host path with their terminating zeros.
struct VoAssign {
    char* name;  // upper case, up to and including the '+'
    int32_t deviceType;
    int32_t backendType;
    char* hostPath;  // backslashes, no trailing separator
    VoAssign* next;
};

class VoFileServer : public VoBase {
public:
    VoFileServer();
    // Traps while a read-only-file-system assign exists. Files still open lose their server.
    ~VoFileServer() override;

    int32_t Assign(const char* name, int32_t deviceType, const char* hostPath, int32_t backendType);
    int32_t Unassign(const char* name);
    // The device type (0 for a name without '+'), or -1 with *outPath null. The path comes from
    // App_Alloc; the caller frees it with App_Free.
    int32_t ResolvePath(char** outPath, const char* assign, const char* fileName);
    // One executor pass of every open file; 1.
    int32_t Service();
    int32_t SetDefault(const char* text);
    const char* GetDefault() const { return m_Default; }
    // Only read-only-file-system assigns have directories and volumes; this version has none.
    int32_t DirectoryGet(const char* assign, char* out, int32_t outSize);
    int32_t DirectorySet(const char* assign, const char* directory);
    int32_t VolumeChange(const char* assign);

    void LinkFile(VoFileBase* file);
    void UnlinkFile(VoFileBase* file);
    VoFileBase* GetFirstFile() const { return m_Files; }
    // Back-end type of the assign (the text up to its '+'); 0 when unknown or too long.
    int32_t GetBackendType(const char* assign);
    // Closes the first open file that is not busy; 1 when one was closed.
    int32_t CloseIdleFile();
    const VoAssign* FindAssign(const char* name) const;
    const VoAssign* GetFirstAssign() const { return m_Assigns; }
    // Traps when a read-only-file-system assign exists.
    void CheckNoRofsAssign() const;

private:
    // Looks an upper-cased name up; *previous receives the record before it (null at the head).
    VoAssign* Find(const char* upperName, VoAssign** previous) const;
    int32_t CheckRofsAssign(const char* assign, const char* function, VoAssign** found);

    VoFileBase* m_Files = nullptr;
    VoAssign* m_Assigns = nullptr;
    char* m_Default = nullptr;
};

int32_t VoFileServerCreate();
int32_t VoFileServerDestroy();
VoFileServer* VoFileServerGet();
int32_t VoFileServerAssign(const char* name, int32_t deviceType, const char* hostPath, int32_t backendType);
int32_t VoFileServerUnassign(const char* name);
// The device type, or -1 (also without a server).
int32_t VoFileServerResolvePath(char** outPath, const char* assign, const char* fileName);
// The same resolution with the result the sound and 2D layers test: 0 on success, -1 on failure.
int32_t VoFileServerMakePath(char** outPath, const char* assign, const char* fileName);
int32_t VoFileServerService();
int32_t VoFileServerSetDefault(const char* text);
int32_t VoFileServerDirectoryGet(const char* assign, char* out, int32_t outSize);
int32_t VoFileServerDirectorySet(const char* assign, const char* directory);
int32_t VoFileServerVolumeChange(const char* assign);

namespace vofs {

// Joins a sub-directory and a file name onto `out` (which holds the host path so far) the way
// the server resolves paths. Exposed for the resolver's tests.
void JoinPath(char* out, const char* subDirectory, const char* fileName, bool separator);
// Bytes JoinPath may append, the terminating zero excluded.
uint32_t JoinPathLength(const char* subDirectory, const char* fileName, bool separator);
// False (after a warning) for a name that could leave its folder: a ".." component in either
// part, an absolute or drive-prefixed file name after its one skipped separator, and, when no
// mount applies, an absolute or drive-prefixed directory.
bool IsSafeName(const char* directory, const char* fileName, bool noMount);

}  // namespace vofs
