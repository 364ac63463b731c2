// Patterns over dotted keys such as "chara.type.x.type".
#pragma once

#include "util/substring/substring_ref.h"

namespace prj {

// Dotted patterns: literal segments joined by "."; "?" stands for one segment; "*" (opening the
// pattern or directly after a literal) for any number of segments. The whole key must match.
bool match_key_pattern(substring_ref pattern, substring_ref key);

// Path patterns: "/" between segments, "//" for any number of segments, "*" for one segment. The
// pattern must start with "/".
bool match_key_path(substring_ref pattern, substring_ref key);

}  // namespace prj
