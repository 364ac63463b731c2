/*
 * Cuts a command line into words in place: one heap copy holds the characters and one heap array
 * points into it. The globals here own both blocks until the next split or CommandLine_Release, so
 * a caller must neither free them nor keep a pointer past that.
 */
#include "app/command_line.h"

#include <cstdlib>
#include <cstring>

#include "framework/base/vo_debug.h"

namespace {

char** g_argv = nullptr;
char* g_copy = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

char** SplitCommandLine(const char* text, int32_t* count, const char* programName) {
    CommandLine_Release();
    if (text == nullptr) text = "";
    size_t length = strlen(text);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy == nullptr) {
        VoPrintError("SplitCommandLine: no memory for %zu bytes", length + 1);
        if (count != nullptr) *count = 0;
        return nullptr;
    }
    memcpy(copy, text, length + 1);

    size_t words = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!IsBlank(copy[i]) && (i == 0 || IsBlank(copy[i - 1]))) ++words;
    }
    // The two extra slots are the program name and the closing null: "-a  -b" has 2 words and
    // needs 4 pointers.
    char** argv = static_cast<char**>(malloc((words + 2) * sizeof(char*)));
    if (argv == nullptr) {
        VoPrintError("SplitCommandLine: no memory for %zu arguments", words + 1);
        free(copy);
        if (count != nullptr) *count = 0;
        return nullptr;
    }
    argv[0] = const_cast<char*>(programName);
    size_t n = 1;
    for (size_t i = 0; i < length; ++i) {
        // Blanks turn into terminators as the scan advances, so a word begins where the character
        // before is already zero.
        if (IsBlank(copy[i])) {
            copy[i] = '\0';
        } else if (i == 0 || copy[i - 1] == '\0') {
            argv[n++] = copy + i;
        }
    }
    argv[n] = nullptr;
    g_argv = argv;
    g_copy = copy;
    if (count != nullptr) *count = static_cast<int32_t>(n);
    return argv;
}

void CommandLine_Release() {
    free(g_argv);
    free(g_copy);
    g_argv = nullptr;
    g_copy = nullptr;
}
