#include <cerrno>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "platform/win32/memory_status.h"
#include "scenegfx/texture/ka_texture_system.h"

void KaReportMemoryStatus() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    const uint32_t mb = 20;
    VoPrintInfo("lHighWaterCount = %x (%dMB)", status.dwTotalVirtual,
                static_cast<int32_t>(status.dwTotalVirtual >> mb));
    VoPrintInfo("lTotalCount     = %x (%dMB)", status.dwAvailVirtual,
                static_cast<int32_t>(status.dwAvailVirtual >> mb));
    VoPrintInfo("[Win32]Available virtual address space is %uMB", status.dwAvailVirtual >> mb);
    VoPrintInfo("MemoryLoad %d/100", static_cast<int32_t>(status.dwMemoryLoad));
    auto line = [](const char* format, DWORD total, DWORD available) {
        VoPrintInfo(format, total >> 20, available >> 20, (total - available) >> 20);
    };
    line("TotalPhys %+5uMB - AvailPhys %+5uMB = UsedPhys %+5uMB", status.dwTotalPhys, status.dwAvailPhys);
    line("TotalVrt  %+5uMB - AvailVrtl %+5uMB = UsedVrtl %+5uMB", status.dwTotalVirtual,
         status.dwAvailVirtual);
    line("TotalPage %+5uMB - AvailPage %+5uMB = UsedPage %+5uMB", status.dwTotalPageFile,
         status.dwAvailPageFile);
    const int error = errno;
    VoPrintInfo("_sys_errlist[%d]= %s\n", error, std::strerror(error));
}
