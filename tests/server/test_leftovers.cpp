// Nothing of a document outlives the service that read it: page images for OCR live in the
// private folder and go on every way out that can run code, and whatever a killed process
// left (in the usual folder or a fresh one made when that was refused) goes at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fixture_pdf.hpp"
#include "hostile_client.hpp"
#include "platform/working_files.hpp"
#include "server/server.hpp"
#include "temp_dir.hpp"
#include "uploads.hpp"

using namespace hostile;

namespace {

// Returns field 22 of /proc/<pid>/stat, the start time in clock ticks since boot. Together with
// the pid it tells a process from a later one that was given the same number.
std::string start_time_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The program name in field 2 may itself hold spaces or brackets, so the cut goes after the
    // last ')'. From "812 (a) b) S 1 ..." this leaves "S 1 ...", which begins at field 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string f;
    // i is the field's number in the stat line; each read overwrites f, so the 22nd is what
    // remains.
    for (int i = 3; i <= 22; ++i) fields >> f;
    return f;
}

// The child is reaped before its pid is returned, so not even a zombie answers to that number.
// _exit keeps the child from running the test program's own exit handlers.
pid_t ended_pid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A zombie counts as ended: it runs no code, but keeps its /proc entry until its parent reaps it.
bool process_ended(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    return stat.substr(stat.rfind(')') + 2, 1) == "Z";
}

// Entries named "<prefix>..." anywhere under `dir`.
std::size_t entries_starting(const std::string& dir, const std::string& prefix) {
    std::size_t n = 0;
    // With the error code, a folder that does not exist counts as 0 instead of throwing.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
}

// Only the direct parent's name is looked at: "_tmp_ocr_12-7_ab/page.png" is not counted,
// "page.png" beside that folder is.
std::size_t images_outside_ocr_folders(const std::string& dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        const std::string ext = e.path().extension().string();
        const bool image = ext == ".pgm" || ext == ".png" || ext == ".ppm" || ext == ".tif";
        if (image && e.path().parent_path().filename().string().rfind("_tmp_ocr_", 0) != 0) ++n;
    }
    return n;
}

TEST(Leftovers, APidTakenOverByAnotherProcessIsNoOwner) {
    testsupport::temp_dir dir;
    const std::string d = dir / "uploads";
    fs::create_directories(d);
    const pid_t living = fork();
    if (living == 0) {
        ::pause();
        // Reached only if a handled signal ends the pause; the child must never run on into the
        // rest of the test.
        _exit(0);
    }
    // Read while the child lives, since its /proc entry goes once it is killed and reaped.
    const std::string start = start_time_of(living);
    const std::string dead = std::to_string(ended_pid());
    const std::string alive = std::to_string(living);
    // The flag says whether the entry survives. Adding a digit to the start time, 5000 to 50001,
    // keeps the pid right and makes the process a different one. A name without a start time is
    // judged by its pid alone, and one without the prefix stays although its pid is dead.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"_tmp_upload_" + alive + "-" + start + "_AbC123.pdf", true},    // its owner lives
        {"_tmp_upload_" + alive + "-" + start + "1_AbC123.pdf", false},  // a later process
        {"_tmp_upload_" + std::to_string(::getpid()) + "-1_AbC123.pdf", false},
        {"_tmp_upload_" + platform::owner_tag() + "_AbC123.pdf", true},  // ours
        {"_tmp_upload_" + dead + "_AbC123.pdf", false},                  // an older name
        {"_tmp_upload_" + alive + "_AbC123.pdf", true},
        {"_tmp_ocr_" + dead + "-7_Qw12Er", false},  // a page's images
        {"notlar_" + dead + "-7_x.txt", true}};
    for (const auto& [name, kept] : cases) {
        // The name without a dot becomes a folder with a file in it, so clearing it has to be
        // recursive.
        if (name.find('.') == std::string::npos) {
            fs::create_directories(d + "/" + name);
            testsupport::write_file(d + "/" + name + "/page.png", "png");
        } else {
            testsupport::write_file(d + "/" + name, "%PDF");
        }
    }
    server::remove_stale_uploads(d);
    for (const auto& [name, kept] : cases) EXPECT_EQ(fs::exists(d + "/" + name), kept) << name;
    ::kill(living, SIGKILL);
    ::waitpid(living, nullptr, 0);
}

TEST(Leftovers, ARefusedPrivateFolderGivesAFreshOneAndThoseOfTheDeadGo) {
    testsupport::temp_dir dir;
    const std::string tmp = dir / "tmp", elsewhere = dir / "elsewhere";
    fs::create_directories(tmp);
    fs::create_directories(elsewhere);
    const std::string uid = std::to_string(::geteuid());
    // Another account could have put a link where the usual folder goes.
    fs::create_directory_symlink(elsewhere, tmp + "/varneko-" + uid);
    // Owner tag of a process that has ended, with 5 as its start time.
    const std::string stale =
        tmp + "/varneko-" + uid + "-" + std::to_string(ended_pid()) + "-5-AbCdEf";
    // Carries this process's own tag, so its owner is alive and the folder must stay.
    const std::string living = tmp + "/varneko-" + uid + "-" + platform::owner_tag() + "-QwErTy";
    for (const auto& d : {stale, living}) {
        fs::create_directories(d);
        ::chmod(d.c_str(), 0700);
        testsupport::write_file(d + "/_tmp_upload_1_x.pdf", "%PDF");
    }
    setenv("TMPDIR", tmp.c_str(), 1);
    // Leaves TMPDIR to decide where the folder goes.
    unsetenv("XDG_RUNTIME_DIR");
    const server::settings s = server::settings_from_environment();
    platform::set_working_root("");
    unsetenv("TMPDIR");

    EXPECT_EQ(s.uploads.rfind(tmp + "/varneko-" + uid + "-" + platform::owner_tag() + "-", 0), 0u)
        << s.uploads;
    struct stat st;
    // lstat does not follow links, so a link to a directory would fail the S_ISDIR check below.
    ASSERT_EQ(::lstat(s.uploads.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(living + "/_tmp_upload_1_x.pdf"));
    // Nothing was written through the link.
    EXPECT_EQ(files_in(elsewhere), 0u);
}

// An eight-page scan is being recognised by the real program; `way` ends it.
void end_during_ocr(const std::string& way) {
    testsupport::temp_dir dir;
    const std::string source = dir / "kaynak.pdf";
    fixture::page p;
    fixture::add_ruled_table(p, 60, 80, {200, 120}, 24,
                             {{"Ürün", "Fiyat"}, {"Çay 1 kg", "185,50"}});
    fixture::write_pdf(source, {p});
    // Eight pages keep recognition busy long enough to be interrupted.
    std::vector<fixture::page> scans(8, fixture::scanned_page(source, 0, 200));
    fixture::write_pdf(dir / "tarama.pdf", scans);
    const std::string scan = testsupport::read_file(dir / "tarama.pdf");
    // The program gets a temporary directory of its own, so whatever it leaves there can be
    // counted at the end.
    const std::string run = dir / "run", tmp = dir / "tmp";
    fs::create_directories(run);
    fs::create_directories(tmp);
    ::chmod(run.c_str(), 0700);
    const std::vector<std::string> env = {"TMPDIR=" + tmp};
    auto app = std::make_unique<standalone>(run, env);

    const std::string body = form_start("tarama.pdf") + scan + "\r\n--" + BOUNDARY + "--\r\n";
    // Stays open until the function returns, so the reading is ended by `way` and not by a client
    // that left.
    raw_socket s;
    ASSERT_TRUE(s.send(request_head("/api/extract", body.size()) + body));
    std::set<int> children;
    // Waits up to 15 seconds for both a Tesseract child and an OCR folder. Each round replaces the
    // set, so it holds the children seen last.
    for (int i = 0; i < 600 && (children.empty() || !entries_starting(app->uploads, "_tmp_ocr_"));
         ++i) {
        children = tesseract_children(app->pid);
        std::this_thread::sleep_for(25ms);
    }
    ASSERT_FALSE(children.empty()) << "recognition never started";
    // Pages are read side by side, one private folder each; no page image lies outside one.
    ASSERT_GE(entries_starting(app->uploads, "_tmp_ocr_"), 1u);
    EXPECT_EQ(images_outside_ocr_folders(app->uploads), 0u)
        << "page images outside the private folder";

    if (way == "quit") {
        raw_socket quit;
        quit.send("POST /api/quit HTTP/1.1\r\nHost: " + servicetest::host() +
                  "\r\nContent-Length: 0\r\n\r\n");
    } else {
        ::kill(app->pid, way == "SIGTERM"  ? SIGTERM
                         : way == "SIGINT" ? SIGINT
                         : way == "SIGHUP" ? SIGHUP
                                           : SIGKILL);
    }
    // The folders are looked at only after the process has ended.
    app->wait_status();
    if (way == "SIGKILL") {
        // Nothing could run: the next start clears what was left.
        EXPECT_GT(files_in(app->uploads), 0u);
        // Same run folder and environment, so the second start finds what the first one left.
        app = std::make_unique<standalone>(run, env);
    } else {
        // These are the program's children, not the test's, so waitpid cannot be used on them;
        // they get up to 2 seconds to go.
        for (int i = 0; i < 100 && !std::all_of(children.begin(), children.end(), process_ended);
             ++i)
            std::this_thread::sleep_for(20ms);
        for (int pid : children)
            EXPECT_TRUE(process_ended(pid)) << "tesseract " << pid << " ran on";
    }
    // After SIGKILL this counts what the second start left behind, otherwise what the ended
    // process did.
    EXPECT_EQ(files_in(app->uploads), 0u);
    EXPECT_EQ(files_in(tmp), 0u);
}

class EndedDuringOcr : public testing::TestWithParam<const char*> {};

TEST_P(EndedDuringOcr, LeavesNothingOfTheDocument) { end_during_ocr(GetParam()); }

// The way is also the test's name, so it may hold only letters, digits and underscores. A new way
// needs its own branch in end_during_ocr, where any unknown string sends SIGKILL but is then
// checked like an orderly end.
INSTANTIATE_TEST_SUITE_P(Leftovers, EndedDuringOcr,
                         testing::Values("quit", "SIGTERM", "SIGINT", "SIGHUP", "SIGKILL"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
