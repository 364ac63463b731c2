#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_resource_server.h"
#include "platform/win32/thread.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"

using testsupport::EffectHeap;
namespace fs = std::filesystem;

namespace {

TEST(QmxResourceServer, OneEntryPerIdAndGroup) {
    EffectHeap heap;
    int32_t before = heap.BytesInUse();
    {
        QmxResourceServer server;
        EXPECT_EQ(server.GetTag(), VoMakeTag("QXRS"));
        EXPECT_EQ(server.GetFlags(), QMX_FLAG_READY | QMX_FLAG_ACTIVE);
        char first[4] = "abc", second[2] = "z";
        EXPECT_EQ(server.Register(nullptr, 4, 7, "x", -1), nullptr);
        EXPECT_EQ(server.Register(first, 0, 7, "x", -1), nullptr);
        QmxResourceServer::Entry* a = server.Register(first, 4, 7, "a", -1);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(server.Register(second, 2, 7, nullptr, -1), a);  // reused in place
        uint32_t size = 0;
        EXPECT_EQ(server.Find(7, &size, -1), second);
        EXPECT_EQ(size, 2u);
        EXPECT_EQ(server.FindByName("none", nullptr), second);
        EXPECT_EQ(server.FindByName("a", nullptr), nullptr);

        // Owned data is freed when its entry is replaced.
        void* owned = qmx::BufferAlloc(16);
        QmxResourceServer::Entry* o = server.Register(owned, 16, 3, "shared", -1);
        o->flags |= 1;
        EXPECT_EQ(server.RegisterData(first, 4, 13, "m", -1), 1);  // same bucket as 3
        EXPECT_EQ(server.RegisterData(second, 2, 3, "g0", 0), 1);
        EXPECT_EQ(server.Find(3, nullptr, -1), owned);
        EXPECT_EQ(server.Find(13, nullptr, -1), first);
        EXPECT_EQ(server.Find(3, nullptr, 0), second);
        EXPECT_EQ(server.Find(23, nullptr, -1), nullptr);
        // A later bucket wins: "shared" in bucket 3 and bucket 5.
        EXPECT_EQ(server.RegisterData(first, 4, 5, "shared", -1), 1);
        EXPECT_EQ(server.FindByName("shared", &size), first);
        EXPECT_EQ(server.Remove(3, -1), 1);
        EXPECT_EQ(server.Remove(3, -1), 0);
        EXPECT_EQ(server.FindByName("shared", nullptr), first);
        EXPECT_EQ(server.Find(3, nullptr, 0), second);
    }
    EXPECT_EQ(heap.BytesInUse(), before);
}

struct LoaderFixture {
    EffectHeap heap{4u << 20};
    QmxEnv* env;
    fs::path dir;
    LoaderFixture() {
        env = new QmxEnv();
        g_QmxEnv = env;
        env->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
        dir = fs::temp_directory_path() /
              ("qmx_resource_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~LoaderFixture() {
        g_QmxEnv = nullptr;
        env->DeleteThis(1);
        fs::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream((dir / name).string(), std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

void WaitForLoad(const QmxResourceServer& server) {
    while (server.GetLoadingFile() != nullptr && server.GetLoadingFile()->IsBusy()) Sleep(1);
}

TEST(QmxResourceServer, LoadsQueuedFilesOneAfterAnotherWithAnIdlePoll) {
    LoaderFixture f;
    QmxResourceServer server;
    server.Poll();
    EXPECT_FALSE(server.IsBusy());
    std::string a = f.Write("a.bin", "AAAA");
    std::string b = f.Write("b.bin", "BB");
    int key = 0;
    EXPECT_EQ(server.QueueLoad(1, nullptr, 0, -1), 0);
    ASSERT_EQ(server.QueueLoad(1, a.c_str(), reinterpret_cast<uintptr_t>(&key), -1), 1);
    ASSERT_EQ(server.QueueLoad(2, b.c_str(), 0, 4), 1);
    EXPECT_TRUE(server.IsBusy());
    EXPECT_EQ(server.IsQueued(reinterpret_cast<uintptr_t>(&key)), 1);

    server.Poll();  // opens a
    ASSERT_NE(server.GetLoadingFile(), nullptr);
    WaitForLoad(server);
    server.Poll();  // takes a
    EXPECT_EQ(server.GetLoadingFile(), nullptr);
    EXPECT_EQ(server.IsQueued(reinterpret_cast<uintptr_t>(&key)), 0);
    uint32_t size = 0;
    void* data = server.Find(1, &size, -1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data), size), "AAAA");
    EXPECT_EQ(server.FindByName(a.c_str(), nullptr), data);
    server.Poll();  // the idle poll
    EXPECT_EQ(server.GetLoadingFile(), nullptr);
    server.Poll();  // opens b
    ASSERT_NE(server.GetLoadingFile(), nullptr);
    WaitForLoad(server);
    server.Poll();
    EXPECT_NE(server.Find(2, nullptr, 4), nullptr);
    EXPECT_TRUE(server.IsBusy());
    server.Poll();
    EXPECT_FALSE(server.IsBusy());
}

TEST(QmxResourceServer, AnUnreadableFileIsRetriedABoundedNumberOfTimes) {
    LoaderFixture f;
    testsupport::LogCapture log;
    QmxResourceServer server;
    std::string missing = (f.dir / "missing.bin").string();
    ASSERT_EQ(server.QueueLoad(9, missing.c_str(), 5, -1), 1);
    int32_t polls = 0;
    while (server.IsBusy() && polls < 100) {
        server.Poll();
        WaitForLoad(server);
        polls++;
    }
    EXPECT_FALSE(server.IsBusy());
    EXPECT_EQ(server.IsQueued(5), 0);
    EXPECT_EQ(server.Find(9, nullptr, -1), nullptr);
    EXPECT_NE(log.Text().find("Resource 9 could not be read"), std::string::npos);
}

TEST(QmxResourceServer, DeletingWhileAFileLoadsClearsEverything) {
    LoaderFixture f;
    int32_t before = f.heap.BytesInUse();
    std::string a = f.Write("big.bin", std::string(100000, 'q'));
    auto* server = new QmxResourceServer();
    server->QueueLoad(1, a.c_str(), 0, -1);
    server->RegisterData(&before, 4, 2, "x", -1);
    server->Poll();
    server->DeleteThis(1);
    EXPECT_EQ(f.heap.BytesInUse(), before);
}

}  // namespace
