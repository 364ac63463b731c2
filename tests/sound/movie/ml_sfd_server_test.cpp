// The movie server: its banner, one server only, the registration table and its limit, the
// identifiers, the release countdown and the reports of objects deleted early or never.
#include <memory>

#include "movie_fixture.h"
#include "sound/movie/ml_sfd_base.h"

namespace {

class CountingMovie : public MlSfdBase {
public:
    ~CountingMovie() override { ++s_Deleted; }
    void ReleaseFrameResources() override { ++releases; }
    void Update() override {
        ++updates;
        ++s_Updates;
    }
    // Static because the server deletes objects itself: these totals can still be read when the
    // object that raised them is gone.
    static inline int s_Deleted = 0, s_Updates = 0;
    void Stop() override { ++stops; }
    int updates = 0, stops = 0, releases = 0;
};

TEST(MlSfdServerLifeTest, OneServerPrintsItsBannerAndASecondIsRefused) {
    testsupport::PrintCapture capture;
    // The 2 passed as the cycle comes back in the banner as both the V-Sync cycle and the latency,
    // and 59.94 is printed with three decimals.
    ASSERT_EQ(MlSfdServer_Create(59.94f, 2), 1);
    const std::string text = capture.Text();
    for (const char* line : {"[mlsfd]-- system.", "\tV-Sync Hz       ... 59.940", "\tV-Sync Cycle    ... 2",
                             "\trender laytency ... 2", "\ttimer channel   ... 1", "--\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    MlSfdServer* first = MlSfdServer_Get();
    EXPECT_EQ(MlSfdServer_Create(60.0f, 1), 0);
    EXPECT_EQ(MlSfdServer_Get(), first);
    EXPECT_EQ(MlSfdServer_Destroy(), 1);
    EXPECT_EQ(MlSfdServer_Get(), nullptr);
    // Without a server the free functions answer 0 and do nothing.
    EXPECT_EQ(MlSfdServer_Destroy(), 0);
    EXPECT_EQ(MlSfdServer_HasRegistered(), 0);
    EXPECT_EQ(MlSfdServer_IsIdRegistered(0), 0);
    MlSfdServer_Frame();
    // With no server to register at, the constructor still completes. The failure shows only in
    // the flag and in the id -1.
    CountingMovie orphan;
    EXPECT_TRUE(orphan.IsFailed());
    EXPECT_EQ(orphan.GetId(), -1);
}

using MlSfdServerTest = movietest::ServerTest;

TEST_F(MlSfdServerTest, SixteenSlotsThenTheLimitWithItsMessage) {
    std::vector<std::unique_ptr<CountingMovie>> movies;
    for (int i = 0; i < MLSFD_SERVER_SLOTS; ++i) {
        movies.push_back(std::make_unique<CountingMovie>());
        EXPECT_FALSE(movies.back()->IsFailed());
        EXPECT_EQ(movies.back()->GetId(), i);
        EXPECT_EQ(movies.back()->GetTag(), MLSFD_TAG_BASE);
    }
    testsupport::PrintCapture capture;
    // The constructor registers the object, so the full table is noticed here and reported through
    // the failed flag and a message, not by an exception.
    CountingMovie seventeenth;
    EXPECT_TRUE(seventeenth.IsFailed());
    EXPECT_NE(capture.Text().find("[mlsfd]err: cannot registe.\n"), std::string::npos);
    EXPECT_EQ(MlSfdServer_Register(movies[3].get()), 1);  // already registered: warned, accepted
    EXPECT_NE(capture.Text().find("[mlsfd]war: registered twice.\n"), std::string::npos);
    for (auto& m : movies) m->SetTtl(-1);  // deleted without the warning
    movies.clear();
    EXPECT_EQ(MlSfdServer_HasRegistered(), 0);
}

TEST_F(MlSfdServerTest, IdentifiersKeepIncreasingOverDeletions) {
    auto* a = new CountingMovie();
    auto* b = new CountingMovie();
    EXPECT_EQ(a->GetId(), 0);
    EXPECT_EQ(b->GetId(), 1);
    // Release() leaves the object alive until the server's next frame deletes it, so a must not be
    // touched after the Frames(1) below.
    a->Release();
    Frames(1);  // a is gone, its slot free
    EXPECT_EQ(MlSfdServer_IsIdRegistered(0), 0);
    auto* c = new CountingMovie();
    // The freed slot is used again but id 0 is not: c gets 2, so an old id cannot come to mean a
    // newer object.
    EXPECT_EQ(c->GetId(), 2);
    EXPECT_EQ(MlSfdServer_IsIdRegistered(2), 1);
    EXPECT_EQ(MlSfdServer_IsIdRegistered(1), 1);
    b->Release();
    c->Release();
    Frames(1);
    EXPECT_EQ(MlSfdServer_HasRegistered(), 0);
}

TEST_F(MlSfdServerTest, ReleaseStopsFreesAndWaitsItsCountdown) {
    auto* quick = new CountingMovie();
    auto* slow = new CountingMovie();
    Frames(2);
    EXPECT_EQ(quick->updates, 2);
    quick->Release();
    EXPECT_EQ(quick->stops, 1);
    EXPECT_EQ(quick->releases, 1);
    EXPECT_TRUE(quick->GetFlags() & MLSFD_FLAG_RELEASE);
    // A countdown of 2 lasts three frames: the first and second still update the object and bring
    // the countdown to 0, the third deletes it. The untouched countdown of quick is 0, so one
    // frame is enough.
    slow->SetTtl(2);
    slow->Release();
    testsupport::PrintCapture capture;
    Frames(1);
    EXPECT_EQ(MlSfdServer_IsIdRegistered(0), 0);  // deleted at the first frame
    EXPECT_EQ(MlSfdServer_IsIdRegistered(1), 1);
    EXPECT_EQ(slow->updates, 3);                  // still served while it counts down
    Frames(1);
    EXPECT_EQ(slow->GetTtl(), 0);
    Frames(1);
    EXPECT_EQ(MlSfdServer_HasRegistered(), 0);
    EXPECT_EQ(capture.Text().find("TTL"), std::string::npos);

    // A failed object is not updated; deleting one directly warns with its countdown.
    auto* failed = new CountingMovie();
    // Set by hand after a successful registration, so the object keeps its slot and only the flag
    // can hold the updates back.
    failed->AddFlags(VO_FLAG_FAILED);
    Frames(3);
    EXPECT_EQ(failed->updates, 0);
    delete failed;
    EXPECT_NE(capture.Text().find("[mlsfd]war: TTL doesn't pass.<0>\n"), std::string::npos);
}

TEST(MlSfdServerLifeTest, DestructionDeletesTheReleasedAndReportsTheRest) {
    ASSERT_EQ(MlSfdServer_Create(60.0f, 1), 1);
    auto* released = new CountingMovie();
    released->SetTtl(3);
    released->Release();
    auto* kept = new CountingMovie();
    // Cleared after both objects exist, so the totals cover just what MlSfdServer_Destroy() does.
    CountingMovie::s_Deleted = CountingMovie::s_Updates = 0;
    testsupport::PrintCapture capture;
    MlSfdServer_Destroy();
    EXPECT_EQ(CountingMovie::s_Deleted, 1);
    EXPECT_EQ(CountingMovie::s_Updates, 3);  // served until its countdown ran out
    EXPECT_NE(capture.Text().find("[mlsfd]err: MlSfdBase has not been deleted.\n"), std::string::npos);
    EXPECT_EQ(capture.Text().find("TTL"), std::string::npos);
    // The server reported this object but left it alive, so the test still owns it. The countdown
    // of -1 keeps the direct delete free of the TTL warning.
    kept->SetTtl(-1);
    delete kept;
}

}  // namespace
