// The platform layer against real child processes and stand-in openers placed first on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/platform.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::temp_dir;
using testsupport::write_file;

namespace {

// Waits until `path` exists (the stand-ins write their log in one rename); false after 10 s.
bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 200; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The script needs both the first line and the execute bit to be started like a program.
void write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// A stand-in for `name` that records its arguments, one a line, in <log_dir>/<name>.log.
void write_recorder(const std::string& bin, const std::string& name, const std::string& log_dir,
                    int status) {
    // The paths stand in single quotes inside the script, so they must not hold one themselves.
    // The script calls mv, which must therefore be found on the PATH of the test.
    const std::string log = log_dir + "/" + name + ".log";
    write_script(bin + "/" + name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log +
                                       ".part'\nmv '" + log + ".part' '" + log + "'\nexit " +
                                       std::to_string(status) + "\n");
}

// PATH with the stand-ins first, restored at the end of scope.
struct path_override {
    // Saved before the constructor body changes PATH, since members are initialised first. The
    // copy is needed because setenv may invalidate the pointer from getenv.
    std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    explicit path_override(const std::string& first) {
        setenv("PATH", (first + ":/usr/bin:/bin").c_str(), 1);
    }
    ~path_override() { setenv("PATH", old.c_str(), 1); }
};

}  // namespace

TEST(run_capture, round_trips_more_than_the_pipe_buffers_hold) {
    // 8 MiB is far more than a pipe holds. If all input were written before any output was read,
    // cat would block on its full output and both sides would wait forever. The fixed seed gives
    // the same bytes on each run, zero bytes among them.
    std::string input(8 << 20, '\0');
    std::mt19937 rng(7);
    for (auto& c : input) c = static_cast<char>(rng());
    const auto result = platform::run_capture({"cat"}, input);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out.size(), input.size());
    // Compared as a bool so that a failure does not print 8 MiB of binary data.
    EXPECT_TRUE(result.out == input);
}

TEST(run_capture, exit_statuses_and_programs_that_cannot_run) {
    struct row {
        std::vector<std::string> argv;
        int exit_code;
        std::string out;
    };
    // A normal exit passes its status on, while -1 stands for a child killed by a signal, a
    // program that cannot be started and an empty argument list. Exit statuses run from 0 to 255,
    // so -1 cannot be mistaken for one. Text on stderr stays out of `out`.
    const std::vector<row> rows = {
        {{"/bin/true"}, 0, ""},
        {{"false"}, 1, ""},
        {{"sh", "-c", "echo out; echo err >&2; exit 7"}, 7, "out\n"},
        {{"sh", "-c", "kill -9 $$"}, -1, ""},
        {{"/no/such/program"}, -1, ""},
        {{"varneko-no-such-program"}, -1, ""},
        {{}, -1, ""},
        // arguments pass one by one, untouched by any shell
        {{"printf", "%s|", "a b", "$HOME", "*", "'\"`"}, 0, "a b|$HOME|*|'\"`|"},
    };
    for (const auto& r : rows) {
        const auto result = platform::run_capture(r.argv, "");
        EXPECT_EQ(result.exit_code, r.exit_code) << (r.argv.empty() ? "" : r.argv.back());
        EXPECT_EQ(result.out, r.out) << (r.argv.empty() ? "" : r.argv.back());
    }
}

TEST(run_capture, child_that_ignores_its_input_does_not_hurt_us) {
    // The child exits without reading, so writing the 4 MiB hits a closed pipe. By default SIGPIPE
    // would then end the test program itself; the child's status and output must still arrive.
    const auto result = platform::run_capture({"sh", "-c", "echo done"}, std::string(4 << 20, 'x'));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "done\n");
}

TEST(spawn_detached, leaves_no_zombie) {
    temp_dir dir;
    const std::string pid_file = dir / "pid";
    platform::spawn_detached(
        {"sh", "-c",
         "echo $$ > '" + pid_file + ".part'; mv '" + pid_file + ".part' '" + pid_file + "'"});
    platform::spawn_detached({"/no/such/program"});  // ignored
    ASSERT_TRUE(wait_for_file(pid_file));
    // The file holds the shell's own process number and a line feed, which stoi leaves unread.
    const std::string proc = "/proc/" + std::to_string(std::stoi(read_file(pid_file)));
    // A zombie keeps its /proc entry until someone reaps it.
    bool gone = false;
    // The child may still be running or waiting to be reaped when its file appears, so the entry
    // is given up to 10 seconds to go.
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = !fs::exists(proc);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone);
}

TEST(paths, program_folder_home_and_search_path) {
    EXPECT_EQ(fs::path(platform::program_dir()), fs::path(VARNEKO_TEST_PROGRAM).parent_path());
    EXPECT_FALSE(platform::is_packaged());
    EXPECT_EQ(platform::resource_dir(), platform::program_dir());
    const std::string sh = platform::find_in_path("sh");
    ASSERT_FALSE(sh.empty());
    // Compared as files, not as strings, because /bin is a link to /usr/bin on many systems. The
    // check above comes first, as equivalent throws for a path that does not exist.
    EXPECT_TRUE(fs::equivalent(sh, "/bin/sh"));
    EXPECT_EQ(platform::find_in_path("varneko-no-such-program"), "");

    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/tmp/elsewhere", 1);
    EXPECT_EQ(platform::home_dir(), "/tmp/elsewhere");
    unsetenv("HOME");
    // Without HOME the folder has to come from somewhere else, and must not be empty.
    EXPECT_FALSE(platform::home_dir().empty());
    setenv("HOME", home.c_str(), 1);
}

class openers : public ::testing::Test {
  protected:
    // Must stay ahead of `bin` and `logs`, which are built from it in order of declaration.
    temp_dir dir;
    std::string bin = dir / "bin";
    std::string logs = dir / "logs";
    void SetUp() override {
        fs::create_directories(bin);
        fs::create_directories(logs);
        write_recorder(bin, "xdg-open", logs, 0);
    }
    std::string log(const std::string& name) { return logs + "/" + name + ".log"; }
};

TEST_F(openers, reveal_falls_back_to_opening_the_folder) {
    write_recorder(bin, "gdbus", logs, 1);  // no file manager answers
    path_override path(bin);
    // Letters outside ASCII, spaces, quotes and a percent sign all have to survive the trip into a
    // URI.
    const std::string folder = dir / "Çıktı 'a'";
    fs::create_directories(folder);
    const std::string file = folder + "/fiyat 100%.xlsx";
    write_file(file, "x");

    platform::reveal_file(file);
    ASSERT_TRUE(wait_for_file(log("gdbus")));
    // The name is encoded byte by byte in UTF-8: Ç becomes %C3%87 and % becomes %25, while slashes
    // stay. The quote has to become %27, because the URI is itself put between single quotes in
    // the argument.
    const std::string uri =
        "file://" + dir.path.string() + "/%C3%87%C4%B1kt%C4%B1%20%27a%27/fiyat%20100%25.xlsx";
    // The blank line at the end is an argument of its own, the empty string that follows the list
    // of URIs.
    EXPECT_EQ(read_file(log("gdbus")),
              "call\n--session\n--timeout\n10\n--dest\norg.freedesktop.FileManager1\n"
              "--object-path\n/org/freedesktop/FileManager1\n--method\n"
              "org.freedesktop.FileManager1.ShowItems\n['" +
                  uri + "']\n\n");
    ASSERT_TRUE(wait_for_file(log("xdg-open")));
    // The fallback gets the plain path of the folder, neither the file nor a URI.
    EXPECT_EQ(read_file(log("xdg-open")), folder + "\n");
}

TEST_F(openers, reveal_through_the_file_manager_opens_nothing_else) {
    write_recorder(bin, "gdbus", logs, 0);
    path_override path(bin);
    platform::reveal_file(dir / "a.xlsx");
    ASSERT_TRUE(wait_for_file(log("gdbus")));
    // A call that must not happen can only be given time to show itself: half a second after gdbus
    // has written its log.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(log("xdg-open")));
}

TEST_F(openers, reveal_without_gdbus_opens_the_folder) {
    // Only the stand-in folder and a folder without gdbus on PATH.
    fs::create_directories(dir / "tools");
    fs::create_symlink("/bin/sh", dir / "tools/sh");
    // The recorder script needs mv, but the system folders may hold a real gdbus and have to stay
    // off PATH. That is also why path_override is not used here.
    fs::create_symlink("/bin/mv", dir / "tools/mv");
    const std::string old = std::getenv("PATH");
    setenv("PATH", (bin + ":" + (dir / "tools")).c_str(), 1);
    // Neither the file nor its folder exists; the folder is taken from the path alone.
    platform::reveal_file(dir / "sub/a.xlsx");
    // The result is kept and PATH restored before the assertion, because a failed ASSERT leaves
    // the test at once.
    const bool seen = wait_for_file(log("xdg-open"));
    setenv("PATH", old.c_str(), 1);
    ASSERT_TRUE(seen);
    EXPECT_EQ(read_file(log("xdg-open")), (dir / "sub") + "\n");
}

TEST_F(openers, folders_and_addresses_go_to_xdg_open_as_one_argument) {
    path_override path(bin);
    for (const std::string& target :
         {dir / "Varneko görseller 1", std::string("https://example.com/a b?q='x';rm -rf /")}) {
        // Without this the second round would find the log of the first and not wait for its own.
        fs::remove(log("xdg-open"));
        if (target.front() == '/')
            platform::open_folder(target);
        else
            platform::open_url(target);
        ASSERT_TRUE(wait_for_file(log("xdg-open")));
        // One line means one argument: had a shell split the target at its spaces or semicolon,
        // the log would differ.
        EXPECT_EQ(read_file(log("xdg-open")), target + "\n");
    }
}

// Every program answers --help and --version and refuses an unknown option, without starting
// anything (no window, no service, no conversion). The usage texts are kept byte for byte in
// usage/<program>.txt: the shared parser puts them together, and users' scripts may read them.
TEST(CommandLine, HelpVersionAndUnknownOptions) {
    struct option_case {
        std::vector<std::string> args;
        int code;
        bool help;  // the usage text on stdout; else the version line, or nothing for code 2
    };
    // An option counts after a file name too. Each refused case has a single argument, so
    // args.front() below is the option named in the message.
    const std::vector<option_case> cases = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"--version"}, 0, false},
        {{"-V"}, 0, false},
        {{"dosya.pdf", "--version"}, 0, false},
        {{"--bilinmeyen"}, 2, false},
        {{"-x"}, 2, false},
    };
    for (const std::string program : {"varneko", "donustur", "varneko-server", "varneko-inspect"}) {
        const std::string usage =
            read_file(std::string(VARNEKO_USAGE_DIR) + "/" + program + ".txt");
        for (const auto& c : cases) {
            std::vector<std::string> argv = {std::string(VARNEKO_BIN_DIR) + "/" + program};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            const auto r = platform::run_capture(argv, "");
            SCOPED_TRACE(program + " " + c.args.front());
            EXPECT_EQ(r.exit_code, c.code);
            // A refusal leaves stdout empty and puts the message, a blank line and the usage text
            // on stderr, so a script reading the output gets nothing by mistake.
            if (c.code == 2) {
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.err, "Bilinmeyen seçenek: " + c.args.front() + "\n\n" + usage);
            } else {
                // VARNEKO_VERSION has to be a string literal, as it is joined with its neighbours
                // at compile time.
                EXPECT_EQ(r.out, c.help ? usage : program + " " VARNEKO_VERSION "\n");
                EXPECT_EQ(r.err, "");
            }
        }
    }
    // In batch mode too, the switch itself is no unknown option.
    const auto help =
        platform::run_capture({std::string(VARNEKO_BIN_DIR) + "/varneko", "--toplu", "--help"}, "");
    // Refusing the switch would give 2, as in the table above.
    EXPECT_EQ(help.exit_code, 0);
}
