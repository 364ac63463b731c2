// A task that writes each of its virtual calls to a shared log ("B.Pre", "B.Kill", "B.~") and can
// run a test action inside any of them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"

namespace tasktest {

using Log = std::vector<std::string>;

class LoggingTask : public MlTask {
public:
    LoggingTask(Log& log, std::string name, MlTask* parent) : MlTask(parent), m_Log(log), m_Name(std::move(name)) {}
    LoggingTask(Log& log, std::string name, MlTaskSystem* system)
        : MlTask(system), m_Log(log), m_Name(std::move(name)) {}
    ~LoggingTask() override { m_Log.push_back(m_Name + ".~"); }

    // Runs action inside the named call ("Pre", "DrawAfter", "CanDelete", "Kill" ...), every time.
    void On(const std::string& call, std::function<void()> action) { m_Actions[call] = std::move(action); }
    void SetCanDelete(int32_t answer) { m_CanDelete = answer; }
    const std::string& Name() const { return m_Name; }

    void Pre() override { Record("Pre"); }
    void PreAfterChildren() override { Record("PreAfter"); }
    void Main() override { Record("Main"); }
    void MainAfterChildren() override { Record("MainAfter"); }
    void Draw() override { Record("Draw"); }
    void DrawAfterChildren() override { Record("DrawAfter"); }
    void Post() override { Record("Post"); }
    void PostAfterChildren() override { Record("PostAfter"); }
    int32_t CanDelete() override {
        Record("CanDelete");
        return m_CanDelete;
    }
    void Kill() override {
        Record("Kill");
        MlTask::Kill();
    }

private:
    void Record(const char* call) {
        m_Log.push_back(m_Name + "." + call);
        auto found = m_Actions.find(call);
        if (found != m_Actions.end()) found->second();
    }

    Log& m_Log;
    std::string m_Name;
    std::map<std::string, std::function<void()>> m_Actions;
    int32_t m_CanDelete = 1;
};

// The tree used by most tests, in creation order (ids 1 to 5):
//   A        (root)
//     B
//       D
//     C
//   E        (root)
// The log is declared first so that it outlives the system, whose destructor deletes the tasks.
struct SampleTree {
    SampleTree()
        : a(new LoggingTask(log, "A", &system)),
          b(new LoggingTask(log, "B", a)),
          d(new LoggingTask(log, "D", b)),
          c(new LoggingTask(log, "C", a)),
          e(new LoggingTask(log, "E", &system)) {}

    LoggingTask* Task(char name) const {
        switch (name) {
            case 'A': return a;
            case 'B': return b;
            case 'C': return c;
            case 'D': return d;
            default: return e;
        }
    }

    Log log;
    MlTaskSystem system;
    LoggingTask* a;
    LoggingTask* b;
    LoggingTask* d;
    LoggingTask* c;
    LoggingTask* e;
};

}  // namespace tasktest
