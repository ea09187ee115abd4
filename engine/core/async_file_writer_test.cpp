#include "engine/core/async_file_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/user_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Holds each write between its synced temp file and its rename until opened, so a test can queue
// writes behind one in progress.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int entered = 0;
    void pass() {
        std::unique_lock lock(m);
        ++entered;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    void wait_entered(int n) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered >= n; });
    }
    void release() {
        {
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

class AsyncWrites : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "bf_async_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        if (const char* old = getenv("BF_USER_DATA_DIR")) _old = old;
        setenv("BF_USER_DATA_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        UserFiles::wait_for_writes();
        UserFiles::fault_after_temp_write = nullptr;
        if (_old.empty()) unsetenv("BF_USER_DATA_DIR");
        else setenv("BF_USER_DATA_DIR", _old.c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void hold_writes() {
        UserFiles::fault_after_temp_write = [this] {
            gate.pass();
            return false;
        };
    }
    static std::string text(const fs::path& p) { return read_file(p).value_or("<none>"); }

    fs::path dir;
    Gate gate;
    std::string _old;
};

TEST_F(AsyncWrites, TheNewestWaitingWriteWinsAndEachFinishedOneLeavesAResult) {
    hold_writes();
    AsyncFileWriter w;
    const fs::path a = dir / "a.save", b = dir / "b.save";
    w.write(a, "one");
    gate.wait_entered(1);  // "one" is being written
    w.write(a, "two");
    w.write(a, "three");   // replaces "two", which never started
    w.write(b, "bee");
    EXPECT_TRUE(w.pending(a));
    gate.release();
    w.wait();
    EXPECT_FALSE(w.pending(a));
    EXPECT_EQ(text(a), "three");
    EXPECT_EQ(text(b), "bee");
    EXPECT_EQ(gate.entered, 3);  // one, three, bee
    EXPECT_EQ(w.take_result(a), std::optional<bool>(true));
    EXPECT_EQ(w.take_result(a), std::nullopt);
    EXPECT_EQ(w.take_result(b), std::optional<bool>(true));
}

TEST_F(AsyncWrites, CancelDropsAWaitingWriteAndAFailedOneIsReported) {
    hold_writes();
    AsyncFileWriter w;
    const fs::path a = dir / "a.save", b = dir / "b.save";
    w.write(a, "one");
    gate.wait_entered(1);
    w.write(b, "bee");
    w.cancel(b);  // waiting, not started: dropped at once
    gate.release();
    w.wait();
    EXPECT_EQ(text(a), "one");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(w.take_result(b), std::nullopt);

    std::ofstream(dir / "plain") << "x";
    LogCapture log;
    w.write(dir / "plain" / "inside", "no folder there");
    w.wait();
    EXPECT_EQ(w.take_result(dir / "plain" / "inside"), std::optional<bool>(false));
}

TEST_F(AsyncWrites, DestroyingTheWriterFinishesEveryHandedWrite) {
    {
        AsyncFileWriter w;
        for (int i = 0; i < 5; ++i) w.write(dir / ("f" + std::to_string(i)), std::to_string(i));
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(text(dir / ("f" + std::to_string(i))), std::to_string(i));
}

// The user folder reads as if the background write had been made on the spot: a read waits for
// it, a removal or a plain write of the name cancels one that has not started.
TEST_F(AsyncWrites, TheUserFolderReadsAsIfTheWriteWereDoneAtOnce) {
    hold_writes();
    ASSERT_TRUE(UserFiles::write_atomic_later("a", "one"));
    gate.wait_entered(1);
    ASSERT_TRUE(UserFiles::write_atomic_later("b", "bee"));     // waits behind "a"
    ASSERT_TRUE(UserFiles::write_atomic_later("c", "stale"));
    EXPECT_TRUE(UserFiles::remove("b"));
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.release();
    });
    ASSERT_TRUE(UserFiles::write_atomic("c", "fresh"));         // the waiting "stale" never lands
    EXPECT_EQ(UserFiles::read_text("a").value_or(""), "one");  // waits for "a"
    opener.join();
    UserFiles::wait_for_writes();
    EXPECT_FALSE(UserFiles::exists("b"));
    EXPECT_EQ(UserFiles::read_text("c").value_or(""), "fresh");
    EXPECT_EQ(UserFiles::take_write_result("a"), std::optional<bool>(true));
    EXPECT_EQ(UserFiles::take_write_result("b"), std::nullopt);
    EXPECT_FALSE(UserFiles::write_atomic_later("../x", "refused"));
}

}  // namespace
}  // namespace engine
