// Shell-style wildcard matching of byte strings: "*", "?" and bracket expressions ("[abc]",
// "[!a-z]"), with no escape character (a backslash is ordinary) and no case folding.
#pragma once

namespace prj {

// Slashes in the text are matched only by a literal slash.
inline constexpr int GLOB_PATHNAME = 2;
// A leading period (at the start of the text, or after a slash with GLOB_PATHNAME) is matched
// only by a literal period.
inline constexpr int GLOB_PERIOD = 4;

// 0 when text matches pattern, 1 when not (also for a null pointer or an unterminated bracket
// expression), like the POSIX file-name matcher. Other flag bits are ignored.
int glob_match(const char* pattern, const char* text, int flags);

}  // namespace prj
