/*
 * Splits text piece by piece without copying: each call answers a view of the next piece and moves
 * source past it, so both point into the caller's characters.
 */
#include "util/substring/substring_ref.h"

namespace prj {

substring_ref take_line(substring_ref& source) {
    const char* lf = source.find('\n');
    if (lf == source.end()) {
        const substring_ref line = source;
        source = substring_ref(source.end(), source.end());
        return line;
    }
    // The begin check keeps lf[-1] inside the view when the text starts with an LF.
    const char* line_end = (lf != source.begin() && lf[-1] == '\r') ? lf - 1 : lf;
    const substring_ref line(source.begin(), line_end);
    source = substring_ref(lf + 1, source.end());
    return line;
}

substring_ref take_dotted_segment(substring_ref& source) {
    if (source.empty()) return source;
    const char* dot = source.find('.');
    const substring_ref segment(source.begin(), dot);
    source = dot == source.end() ? substring_ref(source.end(), source.end())
                                 : substring_ref(dot + 1, source.end());
    return segment;
}

}  // namespace prj
