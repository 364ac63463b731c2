#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "effect/core/qmx_env.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_file_access.h"
#include "effect/core/qmx_message_buffer.h"
#include "platform/win32/thread.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"

using testsupport::EffectHeap;
namespace fs = std::filesystem;

namespace {

// A heap, an environment with both handlers installed, and a scratch folder.
struct FileFixture {
    EffectHeap heap{4u << 20};
    QmxEnv* env;
    fs::path dir;
    FileFixture() {
        env = new QmxEnv();
        g_QmxEnv = env;
        env->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
        env->GetFileServer()->AddProtocol(QmxOpenPontelAccessor, QmxMatchPontelPath);
        // Relative to the current folder: "file://" is followed by a relative path here.
        dir = fs::path("qmx_file_scratch") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~FileFixture() {
        g_QmxEnv = nullptr;
        env->DeleteThis(1);
        fs::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream((dir / name).string(), std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

void WaitWhileBusy(const QmxFile& file) {
    while (file.IsBusy()) Sleep(1);
}

std::string Backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

TEST(QmxFile, TheDiskHandlerReadsAWholeFileAsynchronously) {
    FileFixture f;
    std::string bytes = "effect data \x01\x02\x03";
    f.Write("Data/Sub/File.BIN", bytes);
    // Backslashes and the wrong letter case, behind the optional scheme.
    std::string path = "file://" + Backslashed((f.dir / "data/sub/file.bin").string());
    QmxFile file(path.c_str());
    EXPECT_EQ(file.GetTag(), VoMakeTag("QMFL"));
    ASSERT_FALSE(file.IsFailed());
    ASSERT_EQ(file.ReadAsync(nullptr, 0, 0), 1);
    WaitWhileBusy(file);
    ASSERT_TRUE(file.IsReady());
    EXPECT_EQ(file.GetLoadedSize(), bytes.size());
    ASSERT_NE(file.GetData(), nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(file.GetData()), bytes.size()), bytes);
    EXPECT_EQ(file.GetSize(), bytes.size());
    EXPECT_STREQ(file.GetExtension(), "bin");

    char part[4] = {};
    EXPECT_EQ(file.Read(part, 7, 4), 1);
    EXPECT_EQ(std::string(part, 4), "data");
    EXPECT_EQ(file.Read(part, 30, 4), 0);  // past the end
    EXPECT_TRUE(file.IsFailed());
}

TEST(QmxFile, EmptyMissingAndUnclaimedFilesFail) {
    FileFixture f;
    std::string empty = f.Write("empty.bin", "");
    {
        QmxFile file(empty.c_str());
        EXPECT_EQ(file.Read(nullptr, 0, 0), 0);
        EXPECT_TRUE(file.IsFailed());
        EXPECT_EQ(file.GetData(), nullptr);
    }
    {
        QmxFile file((f.dir / "missing.bin").string().c_str());
        ASSERT_EQ(file.ReadAsync(nullptr, 0, 0), 1);
        WaitWhileBusy(file);
        EXPECT_TRUE(file.IsFailed());
    }
    QmxFile nameless("");
    EXPECT_TRUE(nameless.IsFailed());
    EXPECT_EQ(nameless.Read(nullptr, 0, 0), 0);
    QmxFile halfNamed(nullptr, "x");
    EXPECT_TRUE(halfNamed.IsFailed());
    g_QmxEnv = nullptr;
    QmxFile noEnvironment("a.bin");
    EXPECT_TRUE(noEnvironment.IsFailed());
    g_QmxEnv = f.env;
}

TEST(QmxFile, WritesSizesAndFolders) {
    FileFixture f;
    std::string path = (f.dir / "out.bin").string();
    {
        QmxFile file(path.c_str());
        ASSERT_EQ(file.WriteAsync("12345", 5), 1);
        WaitWhileBusy(file);
        EXPECT_TRUE(file.IsReady());
        ASSERT_EQ(file.GetSizeAsync(), 1);
        WaitWhileBusy(file);
        EXPECT_EQ(file.GetLoadedSize(), 5u);
        std::string folder = "file://" + (f.dir / "work/tmp").string();
        EXPECT_EQ(file.CreateDirectory((f.dir / "work").string().c_str()), 1);
        EXPECT_EQ(file.CreateDirectory(folder.c_str()), 1);
        f.Write("work/tmp/deep/x.bin", "x");
        EXPECT_EQ(file.RemoveDirectory(folder.c_str()), 0);  // not empty
        EXPECT_EQ(file.DeleteTree((folder + "/").c_str()), 1);
        EXPECT_FALSE(fs::exists(f.dir / "work/tmp"));
        EXPECT_TRUE(fs::exists(f.dir / "work"));
        EXPECT_EQ(file.RemoveDirectory((f.dir / "work").string().c_str()), 1);
        EXPECT_EQ(file.DeleteTree(""), 0);
        EXPECT_EQ(file.DeleteTree("file://"), 0);
    }
    EXPECT_EQ(std::ifstream(path).rdbuf() != nullptr, true);
}

std::atomic<bool> g_CallbackDone{false};
void SlowCompletion(uintptr_t user) {
    Sleep(50);
    g_CallbackDone.store(user == 77);
}

TEST(QmxFile, DeletingDuringAReadWaitsForTheReader) {
    FileFixture f;
    std::string path = f.Write("slow.bin", std::string(4096, 'z'));
    g_CallbackDone = false;
    QmxFile* file = new QmxFile(nullptr, nullptr);
    file->DeleteThis(1);
    file = new QmxFile((f.dir.string() + "/").c_str(), "slow.bin");
    file->SetCompletion(SlowCompletion, 77);
    file->Open();  // the pair goes to the next open's accessor
    ASSERT_EQ(file->ReadAsync(nullptr, 0, 0), 1);
    file->DeleteThis(1);
    EXPECT_TRUE(g_CallbackDone.load());
}

TEST(QmxFile, SchemesChooseTheHandler) {
    FileFixture f;
    struct Case {
        const char* path;
        bool toolLink;
    };
    for (Case c : {Case{"pontel://a.bin", true}, Case{"PONTEL://a.bin", false}, Case{"file://a.bin", false},
                   Case{"a.bin", false}}) {
        QmxFile file(c.path);
        ASSERT_NE(file.GetAccessor(), nullptr) << c.path;
        EXPECT_EQ(dynamic_cast<QmxFcpPontel*>(file.GetAccessor()) != nullptr, c.toolLink) << c.path;
    }
    EXPECT_STREQ(QmxStripScheme("file:///D:/data/a.bin", "file://", 7), "D:/data/a.bin");
    EXPECT_STREQ(QmxStripScheme("data/a.bin", "file://", 7), "data/a.bin");
    EXPECT_STREQ(QmxStripScheme("file://x", "file://", 0), "file://x");
    EXPECT_EQ(QmxStripScheme(nullptr, "file://", 7), nullptr);
    QmxFile ext("dir/name.tex");
    EXPECT_STREQ(ext.GetExtension(), "tex");
    QmxFile dotOnly(".tex");
    EXPECT_EQ(dotOnly.GetExtension(), nullptr);
}

TEST(QmxFcpPontel, WithoutALinkARequestIsRefusedAtOnce) {
    FileFixture f;
    testsupport::LogCapture log;
    QmxFile file("pontel://a.bin");
    EXPECT_EQ(file.ReadAsync(nullptr, 0, 0), 0);
    EXPECT_TRUE(file.IsFailed());
    EXPECT_FALSE(file.IsBusy());
    EXPECT_NE(log.Text().find("No tool link"), std::string::npos);
}

std::string Encode(const std::string& bytes) {
    std::string text;
    for (unsigned char b : bytes) {
        text += static_cast<char>((b >> 4) + 1);
        text += static_cast<char>((b & 15) + 1);
    }
    return text;
}

void PostReply(QmxPontel& link, int32_t code, const char* path, const QmVariant& v2, uint32_t v3) {
    QmVariant zero(0);
    ASSERT_EQ(link.GetReceiveBuffer()->Post(QMX_MSG_CLASS_FILE_REPLY, code, 0, QmVariant(path), v2, QmVariant(v3),
                                            zero, zero),
              1);
}

TEST(QmxFcpPontel, SizeAndDataRepliesComplete) {
    FileFixture f;
    QmxPontel link(8, 8);
    f.env->SetLink(&link);
    const std::string bytes("\x00\x7F\xFF tool bytes", 14);
    QmxFile file("pontel://fx/a.bin");
    ASSERT_EQ(file.GetSizeAsync(), 1);
    EXPECT_EQ(file.GetSizeAsync(), 0);  // busy
    QmxMessageBlock* request = link.GetSendBuffer()->FindNext(QMX_MSG_CLASS_TO_TOOL, nullptr);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetCode(), 1500);
    EXPECT_STREQ(const_cast<QmVariant&>(request->GetValue(1)).GetString(), "pontel://fx/a.bin");
    PostReply(link, 1501, "pontel://other.bin", QmVariant(99), 0);  // someone else's
    PostReply(link, 1501, "pontel://fx/a.bin", QmVariant(static_cast<int32_t>(bytes.size())), 0);
    f.env->Update(0);
    ASSERT_TRUE(file.IsReady());
    EXPECT_EQ(file.GetLoadedSize(), bytes.size());
    int32_t position = 0;
    EXPECT_NE(link.GetReceiveBuffer()->FindNext(QMX_MSG_CLASS_FILE_REPLY, &position), nullptr);  // left in place

    ASSERT_EQ(file.ReadAsync(nullptr, 0, 0), 1);
    std::string text = Encode(bytes);
    PostReply(link, 1503, "pontel://fx/a.bin", QmVariant(text.c_str()), static_cast<uint32_t>(text.size()));
    f.env->Update(0);
    ASSERT_TRUE(file.IsReady());
    ASSERT_NE(file.GetData(), nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(file.GetData()), bytes.size()), bytes);
    f.env->SetLink(nullptr);
}

// Damaged and truncated data replies never write past the destination, never read past the text
// they carry, and a reply that claims more than it carries is reported.
TEST(QmxFcpPontel, DamagedDataRepliesAreBounded) {
    FileFixture f;
    QmxPontel link(4, 4);
    f.env->SetLink(&link);
    std::mt19937 random(30);
    for (int32_t round = 0; round < 300; ++round) {
        std::string bytes(1 + random() % 40, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        std::string text = Encode(bytes);
        uint32_t claimed = static_cast<uint32_t>(text.size());
        switch (random() % 4) {
        case 0: text.resize(random() % (text.size() + 1)); break;
        case 1: claimed = static_cast<uint32_t>(random()); break;
        case 2: claimed = 0xFFFFFFFFu; break;
        default: text[random() % text.size()] = static_cast<char>(random() % 255 + 1); break;
        }
        uint32_t requested = 1 + random() % 48;
        std::vector<unsigned char> destination(requested + 8, 0xEE);
        QmxFile file("pontel://m.bin");
        ASSERT_EQ(file.ReadAsync(destination.data(), 0, requested), 1);
        testsupport::LogCapture log;
        PostReply(link, 1503, "pontel://m.bin", QmVariant(text.c_str()), claimed);
        f.env->Update(0);
        EXPECT_TRUE(file.IsReady()) << round;
        for (uint32_t i = requested; i < destination.size(); ++i) ASSERT_EQ(destination[i], 0xEE) << round;
        uint64_t carried = text.size() / 2;
        uint64_t written = std::min<uint64_t>({claimed / 2u, carried, requested});
        for (uint64_t i = written; i < requested; ++i) ASSERT_EQ(destination[i], 0xEE) << round;
        if (claimed / 2u > carried) {
            EXPECT_NE(log.Text().find("shorter than it claims"), std::string::npos) << round;
        }
        link.GetReceiveBuffer()->ReleaseAll();
        link.GetSendBuffer()->ReleaseAll();
    }
    f.env->SetLink(nullptr);
}

}  // namespace
