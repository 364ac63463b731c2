// One frame of a task tree as the game's frame walks it: Pre, Main, Draw, Post and the clean-up.
#pragma once

#include "framework/task/ml_task_system.h"

namespace testsupport {

inline void RunTaskFrame(MlTaskSystem& tasks) {
    tasks.RunPre();
    tasks.RunMain();
    tasks.RunDraw();
    tasks.RunPost();
    tasks.RunCleanUp();
}

}  // namespace testsupport
