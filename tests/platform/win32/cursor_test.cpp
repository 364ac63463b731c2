#include "platform/win32/cursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<bool> g_Changes;

void RecordVisibility(bool visible) {
    g_Changes.push_back(visible);
}

TEST(Cursor, DisplayCountHidesBelowZeroAndTheHookHearsOnlyCrossings) {
    g_Changes.clear();
    win32::SetCursorVisibilityHook(RecordVisibility);
    EXPECT_TRUE(g_Changes.empty()) << "visible at start: nothing to tell";
    EXPECT_TRUE(win32::IsCursorVisible());
    struct Step {
        BOOL show;
        int count;
        bool visible;
    };
    const Step steps[] = {{FALSE, -1, false}, {FALSE, -2, false}, {TRUE, -1, false}, {TRUE, 0, true}, {TRUE, 1, true}};
    for (const Step& step : steps) {
        EXPECT_EQ(ShowCursor(step.show), step.count);
        EXPECT_EQ(win32::IsCursorVisible(), step.visible) << step.count;
    }
    EXPECT_EQ(g_Changes, (std::vector<bool>{false, true}));

    // A hook installed while the cursor is hidden hides the pointer at once.
    ShowCursor(FALSE);
    ShowCursor(FALSE);
    win32::SetCursorVisibilityHook(nullptr);
    g_Changes.clear();
    win32::SetCursorVisibilityHook(RecordVisibility);
    EXPECT_EQ(g_Changes, (std::vector<bool>{false}));
    win32::SetCursorVisibilityHook(nullptr);
    ShowCursor(TRUE);
}

}  // namespace
