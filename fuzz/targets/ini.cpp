// INI files with the Win32 profile semantics: the section list, each section's key list, then
// every key as text (into buffers of several sizes, truncation included) and as an integer, and
// the guns' calibration as the system data reads it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/sysdata/sys_data.h"
#include "fuzz_target.h"
#include "platform/win32/ini.h"

namespace fuzz_ini {

std::vector<FuzzSeed> Seeds() {
    return {
        {"shelldata.ini", FuzzBytes("; cabinet settings\r\n[Credit]\r\nFreeplay = 1\r\n\r\n[Player1Gun]\r\nXmax=230\r\n"
                                    "Xmin=20\r\nYmax=0x F0\r\nYmin=-4\r\n"
                                    "[Player2Gun]\r\nXmax=0b1101\r\nXmin=0o17\r\n")},
        {"settings.ini", FuzzBytes("[FullHD]\nENABLE_FULLHD=0\n[Difficulty]\nINVARIABLE_DIFFICULTY_LEVEL = +3\n"
                                   "[GameSettings]\nName = \"quoted value\"\nSingle='x'\nEmpty=\nNoEquals\n"
                                   "  [ Spaced ]  \nkey = value ; not a comment\n;comment=1\n[Unclosed\nk=v\n")},
        {"orphans.ini", FuzzBytes("before=section\n\n[a]\n[A]\nx=1\n[]\n=novalue\n[b]]\ny=\"\n")},
    };
}

const std::string& Path() {
    static const std::string path = [] {
        char pattern[] = "/dev/shm/vo-fuzz-ini-XXXXXX";
        char fallback[] = "/tmp/vo-fuzz-ini-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) made = mkdtemp(fallback);
        if (made == nullptr) abort();
        FuzzQuietEngineOutput();
        return std::string(made) + "/ShellData.ini";
    }();
    return path;
}

// The names of a list answer: each terminated, the list ending with an empty name.
std::vector<std::string> SplitList(const std::vector<char>& buffer, DWORD length) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < length && buffer[at] != '\0') {
        const size_t end = strnlen(&buffer[at], length - at);
        names.emplace_back(&buffer[at], end);
        at += end + 1;
    }
    return names;
}

std::vector<std::string> List(const char* section, const char* file, size_t capacity) {
    std::vector<char> buffer(capacity);
    const DWORD length = GetPrivateProfileStringA(section, nullptr, "", buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), file);
    if (length >= buffer.size()) abort();
    return SplitList(buffer, length);
}

void ReadKey(const std::string& section, const std::string& key, const char* file) {
    // Exact-size heap buffers, so that a write past the stated size is caught.
    for (DWORD size : {1u, 5u, 4096u}) {
        std::vector<char> buffer(size);
        const DWORD length =
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "def", buffer.data(), size, file);
        if (length >= size || buffer[length] != '\0') abort();
    }
    volatile UINT value = GetPrivateProfileIntA(section.c_str(), key.c_str(), -7, file);
    (void)value;
}

void Run(const uint8_t* data, size_t size) {
    const std::string& path = Path();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) abort();
    if (size > 0 && fwrite(data, 1, size, file) != size) abort();
    fclose(file);

    // Every call reads the file again: a bounded number of lookups keeps a run short.
    int lookups = 24;
    const std::vector<std::string> sections = List(nullptr, path.c_str(), size + 2);
    (void)List(nullptr, path.c_str(), 3);
    for (const std::string& section : sections) {
        if (--lookups < 0) break;
        const std::vector<std::string> keys = List(section.c_str(), path.c_str(), size + 2);
        (void)List(section.c_str(), path.c_str(), 4);
        for (const std::string& key : keys) {
            if (--lookups < 0) break;
            ReadKey(section, key, path.c_str());
        }
    }
    uint8_t calibration[2][4];
    LoadGunCalibration(path.c_str(), calibration);
}

}  // namespace fuzz_ini

VO_FUZZ_TARGET(ini)
