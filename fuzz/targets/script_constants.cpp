// The named-constant manifest (fs/script/script_constants.txt): the parser, then an accepted
// manifest installed into a fresh script state, as the scene manager installs it.
#include <string>
#include <vector>

#include "fuzz_script_host.h"
#include "fuzz_target.h"
#include "script/constants/script_constant_manifest.h"
#include "script/constants/script_constants_install.h"

namespace fuzz_script_constants {

// The two seeds differ in line endings as well as content. The CRLF one also holds a parts list
// made of nothing but a gap, and a comment placed after the end statement.
std::vector<FuzzSeed> Seeds() {
    return {
        {"every_list.txt", FuzzBytes("# every statement\nbank common\nMDL DummyObj\nMOT walk\nCAM pan\n"
                                     "bank common_effect\nPFB Smoke\npackage pcwounded\ncue DAMAGE_BY_BITE\n"
                                     "package engine 9000\ncue IDLE\ncue RUN\nset stage4eng\nline s04_b_01\n"
                                     "parts VOIDSHRIEK 109\npart LEFT_SHOULDER\ngap 37\npart RIGHT_SAW_G\n"
                                     "parts TOWER 379\npart 1\npart 2\nend\n")},
        {"crlf_runs.txt", FuzzBytes("parts OFFICE 443\r\npart DOOR_L\r\ngap 3\r\npart DOOR_FRAME_U\r\n"
                                    "parts MOTHERSHIP 439\r\ngap 2\r\nend\r\n# after the end\r\n")},
    };
}

void Run(const uint8_t* data, size_t size) {
    // Initialised on the first call and kept, so the manager is started once per process, even
    // when that first input fails to parse.
    static const bool started = fuzz_script_host::StartManager();
    ScriptConstantManifest manifest;
    std::string error;
    // The input has no terminating zero, so its length goes along with the pointer. A rejected
    // manifest returns here, before the script state is renewed.
    if (!ParseScriptConstantManifest(reinterpret_cast<const char*>(data), size, &manifest, &error)) return;
    if (!started || !fuzz_script_host::FreshState()) return;
    InstallScriptConstants(&manifest);
}

}  // namespace fuzz_script_constants

VO_FUZZ_TARGET(script_constants)
