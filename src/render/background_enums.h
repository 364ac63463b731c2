// Background command procedures. Stage scripts name them by the enumerators' own names.
#pragma once

namespace render {

// Procedure numbers that BackgroundCallProc passes to the backgrounds with an id.
enum BackgroundProc : int {
    BACKGROUND_PROC_PLAY_MOVIE = 0,
    BACKGROUND_PROC_PAUSE_MOVIE,
    BACKGROUND_PROC_RESUME_MOVIE,
};

}  // namespace render
