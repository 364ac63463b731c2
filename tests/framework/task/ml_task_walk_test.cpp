// The four calling phases: order, skip flags, kills and tasks appended during a walk, and the Draw
// marker bit.
#include <gtest/gtest.h>

#include <sstream>

#include "logging_task.h"

namespace tasktest {
namespace {

struct PhaseCase {
    const char* name;
    // A pointer to the member function lets one test body run against each of the four walks.
    void (MlTaskSystem::*run)();
    int32_t phase;
    // Both names must match what LoggingTask records, since they build the expected log and are
    // also the keys under which On stores actions.
    const char* before;
    const char* after;
    uint32_t skipSelf;
    uint32_t skipChildren;
};

// Each phase has its own pair of skip bits. For Draw the skip bit of the task is 0x8000, which the
// draw walk also uses as its marker.
const PhaseCase kPhases[] = {
    {"Pre", &MlTaskSystem::RunPre, 1, "Pre", "PreAfter", 0x08000000u, 0x00800000u},
    {"Main", &MlTaskSystem::RunMain, 2, "Main", "MainAfter", 0x04000000u, 0x00400000u},
    {"Draw", &MlTaskSystem::RunDraw, 3, "Draw", "DrawAfter", 0x00008000u, 0x00200000u},
    {"Post", &MlTaskSystem::RunPost, 4, "Post", "PostAfter", 0x02000000u, 0x00100000u},
};

// "A< B>" -> {"A.<before>", "B.<after>"}; a token with a dot ("B.Kill") is taken as it is.
Log Expand(const PhaseCase& phase, const std::string& pattern) {
    Log out;
    std::istringstream in(pattern);
    std::string token;
    while (in >> token) {
        if (token.find('.') != std::string::npos) {
            out.push_back(token);
        } else {
            // The last character picks the call and is then cut off: in the Draw phase "B<"
            // becomes "B.Draw" and "B>" becomes "B.DrawAfter".
            std::string call = token.back() == '<' ? phase.before : phase.after;
            out.push_back(token.substr(0, token.size() - 1) + "." + call);
        }
    }
    return out;
}

class PhaseWalk : public ::testing::TestWithParam<PhaseCase> {
protected:
    void Run() { (t.system.*GetParam().run)(); }
    Log Expect(const std::string& pattern) { return Expand(GetParam(), pattern); }
    // Runs action inside the given task's before- or after-children call of this phase.
    void OnBefore(LoggingTask* task, std::function<void()> action) { task->On(GetParam().before, std::move(action)); }
    void OnAfter(LoggingTask* task, std::function<void()> action) { task->On(GetParam().after, std::move(action)); }

    // GoogleTest builds a new fixture for each test, so t starts clean there. Loops whose cases
    // change the tree for good make a tree of their own.
    SampleTree t;
};

TEST_P(PhaseWalk, VisitsDepthFirstWithCallsBeforeAndAfterChildren) {
    // No phase has the value -1, so the checks fail if the action never ran.
    int32_t phaseInside = -1;
    int32_t taskPhaseInside = -1;
    OnBefore(t.d, [&] {
        phaseInside = t.system.GetPhase();
        taskPhaseInside = t.d->GetPhase();
    });
    Run();
    EXPECT_EQ(t.log, Expect("A< B< D< D> B> C< C> A> E< E>"));
    EXPECT_EQ(phaseInside, GetParam().phase);
    EXPECT_EQ(taskPhaseInside, GetParam().phase);
    EXPECT_EQ(t.system.GetPhase(), 0);
    EXPECT_EQ(t.system.GetVisitCount(), 5);
}

struct FlagCase {
    const char* label;
    bool skipSelf;
    bool skipChildren;
    bool otherPhases;  // set every skip bit of the other three phases as well
    const char* expected;
};

TEST_P(PhaseWalk, SkipFlagsOfTheTask) {
    // Skipping the task drops its two calls but not its children, so D still appears; skipping the
    // children keeps both of B's calls.
    const FlagCase cases[] = {
        {"skip self", true, false, false, "A< D< D> C< C> A> E< E>"},
        {"skip children", false, true, false, "A< B< B> C< C> A> E< E>"},
        {"skip both", true, true, false, "A< C< C> A> E< E>"},
        {"other phases only", false, false, true, "A< B< D< D> B> C< C> A> E< E>"},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.label);
        uint32_t flags = 0;
        if (c.skipSelf) flags |= GetParam().skipSelf;
        if (c.skipChildren) flags |= GetParam().skipChildren;
        if (c.otherPhases) {
            for (const PhaseCase& other : kPhases) {
                // For Pre this adds up to 0x06708000, the six bits of Main, Draw and Post, and
                // none of them may affect the walk.
                if (other.phase != GetParam().phase) flags |= other.skipSelf | other.skipChildren;
            }
        }
        // The tree is shared by the cases, and Set replaces the whole word, so no bit of an
        // earlier case is left.
        t.b->SetTaskFlags(flags);
        t.log.clear();
        Run();
        EXPECT_EQ(t.log, Expect(c.expected));
        EXPECT_EQ(t.b->GetTaskFlags(), flags);
    }
}

TEST_P(PhaseWalk, SkipSelfIsDecidedOnTheFlagsReadBeforeTheCall) {
    // D sets B's skip bit during the walk: B's after-call of this walk still runs.
    OnBefore(t.d, [&] { t.b->AddTaskFlags(GetParam().skipSelf); });
    Run();
    EXPECT_EQ(t.log, Expect("A< B< D< D> B> C< C> A> E< E>"));
    t.log.clear();
    Run();
    EXPECT_EQ(t.log, Expect("A< D< D> C< C> A> E< E>"));

    // D clears B's skip bit during the walk: B was skipped on arrival, so no after-call either.
    OnBefore(t.d, [&] { t.b->ClearTaskFlags(GetParam().skipSelf); });
    t.log.clear();
    Run();
    EXPECT_EQ(t.log, Expect("A< D< D> C< C> A> E< E>"));
}

TEST_P(PhaseWalk, SkipChildrenSetInTheOwnCallTakesEffectAtOnce) {
    // The children's bit is read after the task's own call, unlike the bit for the task itself.
    // B's after-call still runs, but D is not reached.
    OnBefore(t.b, [&] { t.b->AddTaskFlags(GetParam().skipChildren); });
    Run();
    EXPECT_EQ(t.log, Expect("A< B< B> C< C> A> E< E>"));
}

struct KillCase {
    const char* label;
    char killer;
    bool inAfterCall;
    char victim;
    const char* expected;
    // Dead tasks count as visits when the walk arrives at them. B killing itself gives 4, since D
    // is never reached, while a killed C is still passed and counted, which gives 5.
    int32_t visits;
};

TEST_P(PhaseWalk, KillsDuringTheWalk) {
    const KillCase cases[] = {
        {"itself before its children", 'B', false, 'B', "A< B< B.Kill C< C> A> E< E>", 4},
        {"its parent", 'D', false, 'B', "A< B< D< B.Kill D> C< C> A> E< E>", 5},
        {"the next sibling", 'B', false, 'C', "A< B< C.Kill D< D> B> A> E< E>", 5},
        {"a sibling already visited", 'C', false, 'B', "A< B< D< D> B> C< B.Kill C> A> E< E>", 5},
        {"the next root from an after-call", 'A', true, 'E', "A< B< D< D> B> C< C> A> E.Kill", 5},
        {"its parent from an after-call", 'C', true, 'A', "A< B< D< D> B> C< C> A.Kill E< E>", 5},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A kill cannot be taken back, so each case needs a new tree.
        SampleTree tree;
        LoggingTask* killer = tree.Task(c.killer);
        LoggingTask* victim = tree.Task(c.victim);
        // Record logs the call before it runs the action, so the Kill entry stands right after the
        // killer's own. The killer's remaining calls still run unless it is dead itself: D,
        // killing B, gets "D>" but B gets no "B>".
        killer->On(c.inAfterCall ? GetParam().after : GetParam().before, [victim] { victim->Kill(); });
        (tree.system.*GetParam().run)();
        EXPECT_EQ(tree.log, Expect(c.expected));
        EXPECT_EQ(tree.system.GetVisitCount(), c.visits);
        EXPECT_TRUE(victim->IsDead());
    }
}

TEST_P(PhaseWalk, KilledTaskAndItsSubtreeAreSkippedByLaterWalks) {
    t.b->Kill();
    t.log.clear();
    Run();
    EXPECT_EQ(t.log, Expect("A< C< C> A> E< E>"));
    EXPECT_EQ(t.system.GetVisitCount(), 4);  // B counted, D never reached
}

struct AppendCase {
    const char* label;
    char creator;
    bool inAfterCall;
    char parent;  // 'S' for a new root
    const char* expected;
};

TEST_P(PhaseWalk, TaskAppendedDuringTheWalkIsVisitedInThatWalk) {
    const AppendCase cases[] = {
        {"child of the creator", 'B', false, 'B', "A< B< D< D> N< N> B> C< C> A> E< E>"},
        {"sibling after the creator's next", 'B', false, 'A', "A< B< D< D> B> C< C> N< N> A> E< E>"},
        {"root from the last root's after-call", 'E', true, 'S', "A< B< D< D> B> C< C> A> E< E> N< N>"},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.label);
        SampleTree tree;
        bool created = false;
        auto create = [&] {
            // At most one task is made, so a creator called more than once could not keep the walk
            // growing.
            if (created) return;
            created = true;
            if (c.parent == 'S') {
                new LoggingTask(tree.log, "N", &tree.system);
            } else {
                new LoggingTask(tree.log, "N", static_cast<MlTask*>(tree.Task(c.parent)));
            }
        };
        tree.Task(c.creator)->On(c.inAfterCall ? GetParam().after : GetParam().before, create);
        (tree.system.*GetParam().run)();
        // N can appear in the root case only if the walk reads E's next link after E's after-call,
        // as N is linked during that call.
        EXPECT_EQ(tree.log, Expect(c.expected));
        // The five tasks of the tree and N make six visits.
        EXPECT_EQ(tree.system.GetVisitCount(), 6);
    }
}

TEST_P(PhaseWalk, SuspendedTaskTakesNoPartWithItsSubtree) {
    t.b->Suspend();
    Run();
    EXPECT_EQ(t.log, Expect("A< C< C> A> E< E>"));
    // This is the eight skip bits of kPhases joined: 0x0E000000 from the tasks' own bits of Pre,
    // Main and Post, 0x00F00000 for the children of all four phases, and 0x8000 for Draw.
    EXPECT_EQ(t.b->GetTaskFlags(), 0x0EF08000u);
    EXPECT_FALSE(t.b->IsDead());
}

// The phase name becomes the end of the test name, so it has to be unique and made of characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Phases, PhaseWalk, ::testing::ValuesIn(kPhases),
                         [](const ::testing::TestParamInfo<PhaseCase>& info) { return info.param.name; });

TEST(DrawWalk, MarkerBitIsHeldDuringBothCallsAndRestoredAfter) {
    SampleTree t;
    uint32_t inDraw = 0;
    uint32_t inDrawAfter = 0;
    t.b->On("Draw", [&] { inDraw = t.b->GetTaskFlags(); });
    t.b->On("DrawAfter", [&] { inDrawAfter = t.b->GetTaskFlags(); });
    t.system.RunDraw();
    // B's flags are 0 before the walk, so the value seen inside the call is the marker alone.
    EXPECT_EQ(inDraw, 0x8000u);
    EXPECT_EQ(inDrawAfter, 0x8000u);
    EXPECT_EQ(t.b->GetTaskFlags(), 0u);
}

TEST(DrawWalk, NestedDrawWalkCannotReenterTheDrawingTask) {
    SampleTree t;
    bool nested = false;
    auto nestOnce = [&] {
        // The marker alone should keep the nested walk out of B. Should it fail, this guard ends
        // the recursion, so the test fails on the log and not by running out of stack.
        if (nested) return;
        nested = true;
        t.system.RunDraw();
    };
    t.b->On("Draw", nestOnce);
    t.system.RunDraw();
    const Log expected = {
        "A.Draw", "B.Draw",
        // the nested walk: B is passed by, its child is not
        "A.Draw", "D.Draw", "D.DrawAfter", "C.Draw", "C.DrawAfter", "A.DrawAfter", "E.Draw", "E.DrawAfter",
        // back in the outer walk
        "D.Draw", "D.DrawAfter", "B.DrawAfter", "C.Draw", "C.DrawAfter", "A.DrawAfter", "E.Draw", "E.DrawAfter"};
    EXPECT_EQ(t.log, expected);
    EXPECT_EQ(t.b->GetTaskFlags(), 0u);

    // The same from the after-children call.
    t.log.clear();
    // An empty action takes the place of the nesting one, so the second half nests from DrawAfter
    // alone.
    t.b->On("Draw", [] {});
    nested = false;
    t.b->On("DrawAfter", nestOnce);
    t.system.RunDraw();
    // The outer walk has already drawn D when B.DrawAfter starts the nested one, so D appears once
    // in each walk, and the outer walk then goes on with C.
    const Log expectedAfter = {
        "A.Draw", "B.Draw", "D.Draw", "D.DrawAfter", "B.DrawAfter",
        "A.Draw", "D.Draw", "D.DrawAfter", "C.Draw", "C.DrawAfter", "A.DrawAfter", "E.Draw", "E.DrawAfter",
        "C.Draw", "C.DrawAfter", "A.DrawAfter", "E.Draw", "E.DrawAfter"};
    EXPECT_EQ(t.log, expectedAfter);
}

TEST(DrawWalk, OnlyTheMarkerBitIsRestoredAfterTheCall) {
    SampleTree t;
    // Bits set by the call stay; the marker goes back to its value before the call, even when
    // the call set it itself.
    t.b->On("Draw", [&] { t.b->AddTaskFlags(0x00200000u | 0x8000u | 0x04000000u); });
    t.system.RunDraw();
    EXPECT_EQ(t.b->GetTaskFlags(), 0x00200000u | 0x04000000u);
    EXPECT_EQ(t.log, (Log{"A.Draw", "B.Draw", "B.DrawAfter", "C.Draw", "C.DrawAfter", "A.DrawAfter", "E.Draw",
                          "E.DrawAfter"}));

    // A marker set before the walk is a plain skip flag and stays set.
    t.c->SetTaskFlags(0x8000u);
    t.system.RunDraw();
    EXPECT_EQ(t.c->GetTaskFlags(), 0x8000u);
}

}  // namespace
}  // namespace tasktest
