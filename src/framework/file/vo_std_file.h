// VoStdFile: the back end for host files through the Win32 file calls. Every primitive completes
// in the pass that calls it, so the synchronous forms run the same code.
#pragma once

#include "framework/file/vo_file_base.h"
#include "platform/win32/win32_types.h"

class VoStdFile : public VoFileBase {
public:
    VoStdFile(const char* assign, const char* fileName);
    ~VoStdFile() override;

    int32_t Close() override;

protected:
    int32_t ExecOpenRead() override;
    int32_t ExecOpenWrite() override;
    int32_t ExecGetSize() override;
    int32_t ExecRead() override;
    int32_t ExecWrite() override;
    int32_t ExecReadBuffered() override;
    int32_t ExecSeek() override;
    int32_t ExecOpenReadSynchLow() override { return ExecOpenRead(); }
    int32_t ExecOpenWriteSynchLow() override { return ExecOpenWrite(); }
    int32_t ExecGetSizeSynchLow() override { return ExecGetSize(); }
    int32_t ExecReadSynchLow() override { return ExecRead(); }
    int32_t ExecWriteSynchLow() override { return ExecWrite(); }
    int32_t ExecSeekSynchLow() override { return ExecSeek(); }

private:
    // Reads exactly count bytes unless the file ends first; false on a read error or a short file.
    bool ReadFully(void* buffer, int32_t count);

    HANDLE m_Handle;
    bool m_Writable = false;
};
