// Places of a limit shared through a lock file: threads and processes exclude each other
// alike, and a process that dies holding a place gives it back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/shared_limit.hpp"
#include "temp_dir.hpp"

namespace {

using namespace std::chrono_literals;

// True when a place of `file` can be had within a few tries.
bool free_place(const std::string& file, unsigned count) {
    int tries = 0;
    const platform::shared_place p(file, count, [&] { return ++tries > 3; });
    return !p.stopped();
}

TEST(SharedPlace, HoldersOfOneProcessExcludeEachOther) {
    testsupport::temp_dir dir;
    const std::string file = dir / "yerler";
    {
        const platform::shared_place first(file, 2);
        const platform::shared_place second(file, 2);
        EXPECT_FALSE(first.stopped());
        EXPECT_FALSE(second.stopped());
        // Another thread, as the reading workers are.
        std::atomic<bool> had{true};
        std::thread([&] { had = free_place(file, 2); }).join();
        EXPECT_FALSE(had);
    }
    EXPECT_TRUE(free_place(file, 2));
}

TEST(SharedPlace, AKilledHolderGivesItsPlaceBack) {
    testsupport::temp_dir dir;
    const std::string file = dir / "yerler";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const platform::shared_place held(file, 1);
        const char yes = 1;
        if (::write(ready[1], &yes, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    EXPECT_FALSE(free_place(file, 1));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(free_place(file, 1));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(SharedPlace, NoFileIsNoLimit) {
    EXPECT_TRUE(free_place("", 1));
    const platform::shared_place a("/nonexistent/folder/yerler", 1);
    EXPECT_FALSE(a.stopped());
}

}  // namespace
