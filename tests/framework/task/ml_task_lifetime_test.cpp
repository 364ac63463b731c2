// Task lifetime: CleanUp and CanDelete, deletion order and unlinking, ids, searches, the kill
// helpers and construction without a parent or system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "logging_task.h"
#include "support/framework/print_capture.h"

namespace tasktest {
namespace {

// The tree as "A(B(D)C)E", with each back link checked on the way: a wrong one shows as "!".
std::string Dump(const MlTask* first, const MlTask* parent) {
    std::string out;
    // The back link of a first child is its parent, that of a first root is null, and that of a
    // later sibling is the one before it. In "A(B(D)C)E", B links back to A, C to B and E to A.
    const MlTask* expectedPrev = parent;
    for (const MlTask* task = first; task != nullptr; task = task->GetNextSibling()) {
        // The cast is valid because the tests link nothing but LoggingTask objects into their
        // trees.
        out += static_cast<const LoggingTask*>(task)->Name();
        if (task->GetPrevLink() != expectedPrev || task->GetParent() != parent) out += "!";
        if (task->GetFirstChild() != nullptr) out += "(" + Dump(task->GetFirstChild(), task) + ")";
        expectedPrev = task;
    }
    return out;
}

std::string Dump(const MlTaskSystem& system) { return Dump(system.GetFirstRoot(), nullptr); }

TEST(TaskTree, BuildsInCreationOrderWithCountedIds) {
    SampleTree t;
    EXPECT_EQ(Dump(t.system), "A(B(D)C)E");
    // D is created before C in SampleTree, so the ids follow creation and not the order of the
    // dump: D has 3 and C has 4.
    const std::pair<LoggingTask*, int32_t> ids[] = {{t.a, 1}, {t.b, 2}, {t.d, 3}, {t.c, 4}, {t.e, 5}};
    for (const auto& [task, id] : ids) {
        EXPECT_EQ(task->GetId(), id);
        EXPECT_EQ(task->GetSystem(), &t.system);
        EXPECT_EQ(task->GetTag(), 0x4B534154u);  // "TASK"
        EXPECT_EQ(task->GetFlags(), 0u);
        EXPECT_EQ(task->GetTaskFlags(), 0u);
    }
    EXPECT_EQ(t.system.GetCreationCount(), 5);
    EXPECT_EQ(t.system.GetTag(), VO_TAG_BASE);

    Log log;
    MlTaskSystem other;
    LoggingTask* first = new LoggingTask(log, "X", &other);
    EXPECT_EQ(first->GetId(), 1);  // counted per system
}

TEST(TaskTree, IdsAreNeverReused) {
    SampleTree t;
    t.e->Kill();
    t.c->Kill();
    t.system.RunCleanUp();
    EXPECT_EQ(Dump(t.system), "A(B(D))");
    LoggingTask* next = new LoggingTask(t.log, "N", static_cast<MlTask*>(t.a));
    // Ids 4 and 5 are free after the clean-up, but the id comes from the creation count, which
    // stays at 5 after deletions and so gives 6.
    EXPECT_EQ(next->GetId(), 6);
    EXPECT_EQ(t.system.GetCreationCount(), 6);
}

TEST(CleanUp, DeletesADeadTaskWithItsSubtreeKillingEachLiveChildOnce) {
    SampleTree t;
    t.b->Kill();
    // Kill is itself logged, so the log is emptied after it to leave just what RunCleanUp causes.
    t.log.clear();
    t.system.RunCleanUp();
    // The whole subtree is asked before anything is deleted. B.~ comes before D's entries because
    // the body of the derived destructor logs before the base part is torn down.
    EXPECT_EQ(t.log, (Log{"B.CanDelete", "D.CanDelete", "B.~", "D.Kill", "D.~"}));
    EXPECT_EQ(Dump(t.system), "A(C)E");
    EXPECT_EQ(t.system.GetVisitCount(), 4);  // A, B, C, E
    EXPECT_EQ(t.system.GetPhase(), 0);
}

TEST(CleanUp, WalksTheChildrenOfLiveTasks) {
    SampleTree t;
    // D is dead below a live parent and E is a dead root, so the walk must both descend and go on
    // along the roots.
    t.d->Kill();
    t.e->Kill();
    t.log.clear();
    t.system.RunCleanUp();
    EXPECT_EQ(t.log, (Log{"D.CanDelete", "D.~", "E.CanDelete", "E.~"}));
    EXPECT_EQ(Dump(t.system), "A(BC)");
}

struct RefusalCase {
    const char* label;
    char refuser;
    Log asked;
};

TEST(CleanUp, DeletionRefusedByTheTaskOrAnyDescendant) {
    const RefusalCase cases[] = {
        {"the dead task itself", 'B', {"B.CanDelete"}},
        {"a live descendant", 'D', {"B.CanDelete", "D.CanDelete"}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        SampleTree t;
        // B is the dead task in both cases; the cases differ in who refuses. When D refuses, B has
        // already agreed, yet neither is deleted: the subtree goes as a whole or stays.
        t.b->Kill();
        t.Task(c.refuser)->SetCanDelete(0);
        t.log.clear();
        t.system.RunCleanUp();
        EXPECT_EQ(t.log, c.asked);  // asked depth-first, stopping at the first refusal
        EXPECT_EQ(Dump(t.system), "A(B(D)C)E");
        EXPECT_TRUE(t.b->IsDead());

        // Still linked, but no later walk enters it.
        t.log.clear();
        t.system.RunPre();
        t.system.RunMain();
        // D was never killed, but it is missing here as well, because the walk does not go below
        // its dead parent.
        EXPECT_EQ(t.log, (Log{"A.Pre", "C.Pre", "C.PreAfter", "A.PreAfter", "E.Pre", "E.PreAfter", "A.Main",
                              "C.Main", "C.MainAfter", "A.MainAfter", "E.Main", "E.MainAfter"}));

        // Asked again next frame.
        t.Task(c.refuser)->SetCanDelete(1);
        // The refusal left B dead, so no second Kill is needed: B and D are asked anew and this
        // time both agree.
        t.system.RunCleanUp();
        EXPECT_EQ(Dump(t.system), "A(C)E");
    }
}

TEST(CleanUp, TaskKilledInPreIsDeletedByThatFramesCleanUp) {
    SampleTree t;
    // The action runs after "B.Pre" is logged, so that entry is expected; what must be missing is
    // everything that follows it, D's calls included.
    t.b->On("Pre", [&] { t.b->Kill(); });
    t.system.RunPre();
    t.system.RunMain();
    t.system.RunDraw();
    t.system.RunPost();
    t.system.RunCleanUp();
    EXPECT_EQ(Dump(t.system), "A(C)E");
    for (const char* call : {"B.PreAfter", "B.Main", "B.Draw", "B.Post", "D.Pre", "D.Main"}) {
        EXPECT_EQ(std::count(t.log.begin(), t.log.end(), call), 0) << call;
    }
    EXPECT_EQ(std::count(t.log.begin(), t.log.end(), "B.~"), 1);
}

TEST(CleanUp, SuspendedTaskIsNotDeleted) {
    SampleTree t;
    // A suspended task is not dead, so CleanUp passes it over and D stays with it.
    t.b->Suspend();
    t.system.RunCleanUp();
    EXPECT_EQ(Dump(t.system), "A(B(D)C)E");
}

struct DeleteCase {
    const char* label;
    char victim;
    const char* extraRoot;  // a third root, so that a middle root can be removed
    const char* preKilled;  // tasks killed before the deletion
    Log log;
    const char* tree;
};

TEST(TaskDeletion, KillsLiveChildrenOnceThenUnlinks) {
    // DeleteThis on a live task logs no Kill for the victim itself, just for its live descendants.
    // With "DC" killed beforehand, B still gets its Kill while D and C go straight to their
    // destructors.
    const DeleteCase cases[] = {
        {"first root with its subtree", 'A', nullptr, "",
         {"A.~", "B.Kill", "B.~", "D.Kill", "D.~", "C.Kill", "C.~"}, "E"},
        {"dead children are not killed again", 'A', nullptr, "DC",
         {"A.~", "B.Kill", "B.~", "D.~", "C.~"}, "E"},
        {"first child", 'B', nullptr, "", {"B.~", "D.Kill", "D.~"}, "A(C)E"},
        {"last child", 'C', nullptr, "", {"C.~"}, "A(B(D))E"},
        {"only child", 'D', nullptr, "", {"D.~"}, "A(BC)E"},
        {"last root", 'E', nullptr, "", {"E.~"}, "A(B(D)C)"},
        {"middle root", 'E', "F", "", {"E.~"}, "A(B(D)C)F"},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.label);
        SampleTree t;
        // The new root is appended after E, which turns E from the last root into a middle one.
        // The pointer is not kept because the system deletes its roots.
        if (c.extraRoot != nullptr) new LoggingTask(t.log, c.extraRoot, &t.system);
        for (const char* name = c.preKilled; *name != '\0'; ++name) t.Task(*name)->Kill();
        t.log.clear();
        t.Task(c.victim)->DeleteThis();
        EXPECT_EQ(t.log, c.log);
        EXPECT_EQ(Dump(t.system), c.tree);
    }
}

TEST(TaskDeletion, DeletingTheSystemKillsAndDeletesEveryRoot) {
    Log log;
    auto* system = new MlTaskSystem;
    auto* a = new LoggingTask(log, "A", system);
    new LoggingTask(log, "B", static_cast<MlTask*>(a));
    auto* e = new LoggingTask(log, "E", system);
    e->Kill();
    log.clear();
    system->DeleteThis();
    // Unlike a direct DeleteThis on a root, deleting the system kills A first. E is already dead
    // and gets no second Kill, and nobody is asked CanDelete.
    EXPECT_EQ(log, (Log{"A.Kill", "A.~", "B.Kill", "B.~", "E.~"}));
}

struct FindCase {
    const char* label;
    int32_t id;
    char start;  // '-' for every root
    // A null name in either result column means that the search must return null.
    const char* found;
    const char* foundLive;
};

TEST(TaskSearch, FindByIdAndFindLiveById) {
    SampleTree t;
    t.b->Kill();  // B (id 2) dead; its child D (id 3) still alive
    const FindCase cases[] = {
        {"root", 1, '-', "A", "A"},
        {"dead match", 2, '-', "B", nullptr},
        {"live task below a dead one", 3, '-', "D", "D"},
        {"second root", 5, '-', "E", "E"},
        {"start itself", 2, 'B', "B", nullptr},
        {"inside the start's subtree", 3, 'A', "D", "D"},
        {"outside the start's subtree", 5, 'A', nullptr, nullptr},
        {"sibling of the start is not searched", 4, 'B', nullptr, nullptr},
        {"unknown id", 9, '-', nullptr, nullptr},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.label);
        MlTask* start = c.start == '-' ? nullptr : t.Task(c.start);
        // The search is called on E throughout, yet id 1 finds A: the reach depends on start and
        // not on the task it is called on. With start B, id 4 finds nothing, since C is B's
        // sibling and not below it.
        MlTask* found = t.e->FindById(c.id, start);
        MlTask* live = t.e->FindLiveById(c.id, start);
        EXPECT_EQ(found, c.found != nullptr ? t.Task(c.found[0]) : nullptr);
        EXPECT_EQ(live, c.foundLive != nullptr ? t.Task(c.foundLive[0]) : nullptr);
    }
}

struct KillHelperCase {
    const char* label;
    // The lambdas capture nothing, so they convert to a plain function pointer and get the tree as
    // an argument.
    void (*kill)(SampleTree&);
    Log log;
    const char* dead;
};

TEST(TaskKill, KillHelpers) {
    const KillHelperCase cases[] = {
        {"KillDescendants: each child after its own descendants", [](SampleTree& t) { t.a->KillDescendants(); },
         {"D.Kill", "B.Kill", "C.Kill"}, "BCD"},
        {"KillChildren: the children only", [](SampleTree& t) { t.a->KillChildren(); }, {"B.Kill", "C.Kill"}, "BC"},
        {"KillRoots: the roots only", [](SampleTree& t) { t.system.KillRoots(); }, {"A.Kill", "E.Kill"}, "AE"},
    };
    for (const KillHelperCase& c : cases) {
        SCOPED_TRACE(c.label);
        SampleTree t;
        c.kill(t);
        // Constructors log nothing, so the fresh tree's log holds just the kills. D.Kill before
        // B.Kill shows that KillDescendants works from the bottom up.
        EXPECT_EQ(t.log, c.log);
        for (char name : std::string("ABCDE")) {
            // Every task is compared, not just those expected dead, so a helper that kills too
            // much fails too.
            bool expectDead = std::string(c.dead).find(name) != std::string::npos;
            EXPECT_EQ(t.Task(name)->IsDead(), expectDead) << name;
        }
    }
}

struct OrphanCase {
    const char* label;
    MlTask* (*build)(Log&, MlTaskSystem&, MlTask* orphan);
    const char* message;
};

TEST(TaskConstruction, WithoutParentOrSystemIsReportedSuspendedAndLinkedNowhere) {
    const OrphanCase cases[] = {
        {"null parent", [](Log& log, MlTaskSystem&, MlTask*) -> MlTask* {
             // The cast chooses the overload; a bare nullptr would fit both the parent and the
             // system constructor.
             return new LoggingTask(log, "N", static_cast<MlTask*>(nullptr));
         },
         "task parent must not be 0.\n"},
        {"null system", [](Log& log, MlTaskSystem&, MlTask*) -> MlTask* {
             return new LoggingTask(log, "N", static_cast<MlTaskSystem*>(nullptr));
         },
         "task system must not be 0.\n"},
        {"parent without a system", [](Log& log, MlTaskSystem&, MlTask* orphan) -> MlTask* {
             // The orphan is not null but has no system to pass on, so it is turned down with the
             // same message as a null parent.
             return new LoggingTask(log, "N", orphan);
         },
         "task parent must not be 0.\n"},
    };
    for (const OrphanCase& c : cases) {
        SCOPED_TRACE(c.label);
        SampleTree t;
        MlTask* orphan = nullptr;
        {
            // Building the orphan prints a message of its own. This inner capture takes it, so the
            // one below holds just the output of the task under test.
            testsupport::PrintCapture quiet;
            orphan = new LoggingTask(t.log, "O", static_cast<MlTask*>(nullptr));
        }
        testsupport::PrintCapture capture;
        MlTask* task = c.build(t.log, t.system, orphan);
        EXPECT_EQ(capture.Pieces(), (std::vector<std::string>{"00000000/", c.message, "\n"}));
        EXPECT_EQ(task->GetTaskFlags(), 0x0EF08000u);
        EXPECT_EQ(task->GetTag(), 0x4B534154u);
        EXPECT_EQ(task->GetId(), 0);
        EXPECT_EQ(task->GetSystem(), nullptr);
        EXPECT_EQ(task->GetParent(), nullptr);
        EXPECT_EQ(task->GetNextSibling(), nullptr);
        EXPECT_EQ(task->GetPrevLink(), nullptr);
        EXPECT_EQ(task->GetPhase(), 0);
        // The task's own id is 0, but without a system there are no roots to search, so it does
        // not even find itself.
        EXPECT_EQ(task->FindById(0, nullptr), nullptr);
        EXPECT_EQ(orphan->GetFirstChild(), nullptr);
        // The refused tasks used up no id: the count is still that of the five tasks in the tree.
        EXPECT_EQ(t.system.GetCreationCount(), 5);

        // Deleting it touches no list; the tree's walks never see it.
        task->DeleteThis();
        // No system owns these two, so the test has to delete both itself.
        orphan->DeleteThis();
        EXPECT_EQ(Dump(t.system), "A(B(D)C)E");
        t.log.clear();
        t.system.RunPre();
        // Five tasks with two calls each, Pre and PreAfter, make 10 entries.
        EXPECT_EQ(t.log.size(), 10u);
    }
}

}  // namespace
}  // namespace tasktest
