#include <fstream>
// GCC 12 reports false maybe-uninitialized warnings inside <regex>'s own templates.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <sys/stat.h>
#include <regex>

#include "util/fs/files.h"
#include "util/fs/fs_internal.h"
#include "util/fs/path.h"

namespace prj {

namespace {

struct CompiledSubstitution {
    std::regex pattern;
    std::string replacement;
};

}  // namespace

int fs_subst_file(const std::string& from, const std::string& to, const Substitutions& substitutions) {
    if (!fs_is_safe_name(from) || !fs_is_safe_name(to)) return -1;
    if (!fs_exists(from)) return 0;
    if (substitutions.empty()) return fs_copy_file(from, to);

    // Patterns are data for the regular-expression engine only; nothing reaches a shell.
    std::vector<CompiledSubstitution> compiled;
    try {
        for (const auto& [pattern, replacement] : substitutions) {
            compiled.push_back({std::regex(pattern, std::regex::basic), replacement});
        }
    } catch (const std::regex_error&) {
        return -1;
    }

    std::ifstream input(from, std::ios::binary);
    if (!input) return -1;
    struct stat st;
    const mode_t mode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;

    std::string temp;
    const int fd = fs_detail::create_temp_beside(to, ".fs_subst_file.", &temp);
    if (fd < 0) return -1;
    bool ok = ::fchmod(fd, mode) == 0;
    std::string line;
    try {
        while (ok && std::getline(input, line)) {
            for (const CompiledSubstitution& s : compiled) {
                line = std::regex_replace(line, s.pattern, s.replacement, std::regex_constants::format_sed);
            }
            // A last line without a line end stays without one.
            if (!input.eof()) line += '\n';
            ok = fs_detail::write_all(fd, line.data(), line.size());
        }
    } catch (const std::exception&) {
        ok = false;  // the regex engine ran out of stack or memory on this input
    }
    if (input.bad()) ok = false;
    return fs_detail::commit_temp(fd, temp, to, ok);
}

}  // namespace prj

#pragma GCC diagnostic pop
