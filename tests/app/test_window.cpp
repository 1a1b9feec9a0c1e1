// The real `varneko` program, run from a temporary copy of the build's programs on a private
// X server (Xvfb), looked at with xdotool, xwininfo, xprop and ImageMagick's import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app_harness.hpp"

namespace fs = std::filesystem;
using namespace apptest;
using clock_type = std::chrono::steady_clock;

namespace {

// A page of our own: a link to another site over a field of one colour that the screenshots
// look for.
const std::string MARKER = "2E9E5B";
const std::string MARKER_PAGE =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Varneko</title></head>"
    "<body style=\"margin:0;background:#" +
    MARKER +
    ";font:20px sans-serif\">"
    "<a id=\"dis\" href=\"https://example.com/fiyat listesi?x=1\" style=\"display:block;"
    "position:absolute;left:0;top:0;width:300px;height:200px;background:#16243F;color:#fff\">"
    "Başka bir site</a>"
    "<a href=\"https://example.org/surum\" target=\"_blank\" rel=\"noopener\" "
    "style=\"display:block;"
    "position:absolute;left:0;top:240px;width:300px;height:200px;background:#16243F;color:#fff\">"
    "Yeni pencerede</a></body></html>";

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

class window_mode : public ::testing::Test {
  protected:
    app_copy copy;
    void SetUp() override { write_text(copy.dir / "web/index.html", MARKER_PAGE); }
};

}  // namespace

TEST_F(window_mode, opens_at_once_named_sized_and_showing_the_service_page) {
    const auto start = clock_type::now();
    app_process app(copy, {});
    const std::string win = app.wait_for_window(40);
    ASSERT_FALSE(win.empty());
    // The service answered the first tries: no waiting out the 10 seconds.
    EXPECT_LT(seconds_since(start), 9.0);
    EXPECT_TRUE(app.listens_on(copy.port)) << "the service runs inside the app";

    const auto g = geometry_of(win);
    EXPECT_EQ(g.width, 1180);
    EXPECT_EQ(g.height, 820);
    const std::string props = properties_of(win);
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"varneko\", \"Varneko\""), std::string::npos)
        << props;
    EXPECT_NE(props.find("_NET_WM_NAME(UTF8_STRING) = \"Varneko\""), std::string::npos) << props;
    EXPECT_NE(props.find("minimum size: 820 by 560"), std::string::npos) << props;
    EXPECT_TRUE(has_icon(win));

    EXPECT_TRUE(wait_for_colour_share(win, MARKER, 0.5, 30)) << "the page never showed";
    const auto shot = screenshot(win);
    EXPECT_GT(shot.colours, 2) << "a blank window";

    ASSERT_TRUE(request_close(win));
    EXPECT_EQ(app.wait_exit(20), 0);
}

TEST_F(window_mode, refuses_to_become_smaller_than_820_by_560) {
    app_process app(copy, {});
    const std::string win = app.wait_for_window(40);
    ASSERT_FALSE(win.empty());
    struct row {
        int w, h, want_w, want_h;
    };
    for (const row r : {row{400, 300, 820, 560}, row{700, 900, 820, 900}, row{1000, 500, 1000, 560},
                        row{900, 600, 900, 600}}) {
        run({"xdotool", "windowsize", win, std::to_string(r.w), std::to_string(r.h)});
        geometry g;
        for (int i = 0; i < 50; ++i) {  // the window settles after a round trip or two
            g = geometry_of(win);
            if (g.width == r.want_w && g.height == r.want_h) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(g.width, r.want_w) << r.w << "x" << r.h;
        EXPECT_EQ(g.height, r.want_h) << r.w << "x" << r.h;
    }
}

TEST_F(window_mode, a_link_to_another_site_goes_to_the_browser_and_the_window_stays) {
    app_process app(copy, {});
    const std::string win = app.wait_for_window(40);
    ASSERT_FALSE(win.empty());
    ASSERT_TRUE(wait_for_colour_share(win, MARKER, 0.5, 30));

    struct row {
        const char* y;
        std::string url;
    };
    for (const row& r : {row{"100", "https://example.com/fiyat%20listesi?x=1"},
                         row{"340", "https://example.org/surum"}}) {  // a link to a new window
        fs::remove(copy.opener_log());
        run({"xdotool", "mousemove", "--window", win, "150", r.y, "click", "1"});
        ASSERT_TRUE(wait_for_file(copy.opener_log(), 20)) << r.url;
        EXPECT_EQ(read_text(copy.opener_log()), r.url + "\n");
        // Still our page, not the other site (nor an error page about it).
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_GT(screenshot(win).share_of(MARKER), 0.5) << r.url;
    }
}

TEST_F(window_mode, closing_ends_the_process_with_0_while_a_request_is_being_served) {
    app_process app(copy, {});
    const std::string win = app.wait_for_window(40);
    ASSERT_FALSE(win.empty());
    // An upload that announces 10 MB and sends a few bytes: a request thread waits on it.
    const int sock = connect_service(copy.port);
    ASSERT_GE(sock, 0);
    const std::string head =
        "POST /api/extract HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(copy.port) +
        "\r\n"
        "Content-Type: multipart/form-data; boundary=sinir\r\nContent-Length: 10000000\r\n\r\n"
        "--sinir\r\nContent-Disposition: form-data; name=\"pdf\"; "
        "filename=\"a.pdf\"\r\n\r\n%PDF-1.4\n";
    ASSERT_EQ(write(sock, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    ASSERT_TRUE(request_close(win));
    EXPECT_EQ(app.wait_exit(20), 0);
    char buf[64];
    const ssize_t n = read(sock, buf, sizeof buf);
    EXPECT_LE(n, 0) << "the cut-off request got an answer";
    close(sock);
}

TEST_F(window_mode, without_the_page_the_window_still_opens_after_about_10_seconds) {
    fs::remove(copy.dir / "web/index.html");
    const auto start = clock_type::now();
    app_process app(copy, {});
    const std::string win = app.wait_for_window(60);
    ASSERT_FALSE(win.empty());
    EXPECT_GE(seconds_since(start), 9.5);
    EXPECT_EQ(geometry_of(win).width, 1180);
    // The service's error answer is shown: something, not a blank window.
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        shown = screenshot(win).colours > 2;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(shown);
    ASSERT_TRUE(request_close(win));
    EXPECT_EQ(app.wait_exit(20), 0);
}

TEST_F(window_mode, without_a_usable_icon_it_still_opens_named_varneko) {
    for (const bool garbage : {false, true}) {
        SCOPED_TRACE(garbage ? "icon.png is no image" : "icon.png missing");
        fs::remove(copy.dir / "icon.png");
        if (garbage) write_text(copy.dir / "icon.png", "kein Bild");
        app_process app(copy, {});
        const std::string win = app.wait_for_window(40);
        ASSERT_FALSE(win.empty());
        const std::string props = properties_of(win);
        EXPECT_NE(props.find("WM_CLASS(STRING) = \"varneko\", \"Varneko\""), std::string::npos);
        EXPECT_NE(props.find("_NET_WM_NAME(UTF8_STRING) = \"Varneko\""), std::string::npos);
        EXPECT_FALSE(has_icon(win));
        ASSERT_TRUE(request_close(win));
        EXPECT_EQ(app.wait_exit(20), 0);
    }
}

TEST(batch_mode, toplu_starts_neither_the_service_nor_a_window) {
    app_copy copy;
    // Six real conversions keep batch mode busy for a few seconds while we look around.
    const std::string pdf = std::string(VARNEKO_CORPUS_DIR) + "/tabula/schools.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    std::vector<std::string> args = {"--toplu"};
    for (int i = 0; i < 6; ++i) args.push_back(pdf);
    args.push_back("--toplu");
    app_process app(copy, args);

    int looks = 0, listening = 0, windows = 0;
    while (app.running() && looks < 3000) {
        ++looks;
        listening += app.listens_on(copy.port) || app.listens_on(8799);
        if (!app.visible_window().empty()) ++windows;
    }
    EXPECT_GT(looks, 1) << "batch mode ended too soon to look at it";
    EXPECT_EQ(listening, 0) << "batch mode listens on 127.0.0.1";
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(app.wait_exit(120), 0);
    EXPECT_NE(app.output().find("  6 PDF bulundu. Başlıyorum..."), std::string::npos)
        << app.output();
    EXPECT_EQ(fs::exists(copy.dir / "Excel ciktilar/schools (6).xlsx"), true);
}

TEST(packaged, install_lays_out_programs_library_page_icon_and_desktop_entry) {
    app_copy inst{app_copy::installed_t{}};
    ASSERT_TRUE(inst.ok) << inst.install_log;
    const fs::path usr = inst.root / "usr";
    for (const char* file :
         {"bin/varneko", "bin/varneko-server", "bin/donustur", "lib/varneko/libvarneko_reader.so",
          "share/varneko/web/index.html", "share/varneko/icon.png",
          "share/applications/varneko.desktop", "share/icons/hicolor/256x256/apps/varneko.png"})
        EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
    const std::string entry = read_text(usr / "share/applications/varneko.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + (usr / "bin/varneko").string() + "\"\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nIcon=varneko\n"), std::string::npos);
    EXPECT_NE(entry.find("\nStartupWMClass=Varneko\n"), std::string::npos);

    // Run from there, the program finds its library through its own folder and its page in
    // share/varneko.
    write_text(usr / "share/varneko/web/index.html", MARKER_PAGE);
    app_process app(inst, {});
    const std::string win = app.wait_for_window(40);
    ASSERT_FALSE(win.empty()) << app.output();
    EXPECT_TRUE(has_icon(win));
    EXPECT_TRUE(wait_for_colour_share(win, MARKER, 0.5, 30));
    ASSERT_TRUE(request_close(win));
    EXPECT_EQ(app.wait_exit(20), 0);
}

namespace {

// The real page, driven by the keyboard through X (xdotool), as a user would.
class window_with_page : public ::testing::Test {
  protected:
    app_copy copy;
};

const std::string PAGE_BG = "EEF1F5";  // the page's background around its cards
const std::string WHITE = "FFFFFF";    // cells of the grid

void keys(const std::vector<std::string>& names) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "60"};
    argv.insert(argv.end(), names.begin(), names.end());
    run(argv);
}

void type_text(const std::string& text) { run({"xdotool", "type", "--delay", "40", text}); }

// Ctrl+O in the page opens the view's file chooser; its location field takes the path.
bool open_pdf(const std::string& win, const std::string& path) {
    run({"xdotool", "windowfocus", "--sync", win});
    keys({"ctrl+o"});
    std::string chooser;
    for (int i = 0; i < 100 && chooser.empty(); ++i) {
        std::istringstream found(run({"xdotool", "search", "--onlyvisible", "--name", "."}));
        for (std::string w; std::getline(found, w);)
            if (!w.empty() && w != win) chooser = w;
        if (chooser.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (chooser.empty()) return false;
    run({"xdotool", "windowfocus", "--sync", chooser});
    keys({"ctrl+l"});
    type_text(path);
    // The location field may first take Enter for its completion; the chooser goes when it
    // takes the file.
    bool gone = false;
    for (int i = 0; i < 20 && !gone; ++i) {
        if (i % 5 == 0) keys({"Return"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gone = run({"xdotool", "search", "--onlyvisible", "--name", "."}).find(chooser) ==
               std::string::npos;
    }
    if (!gone) return false;
    run({"xdotool", "windowfocus", "--sync", win});
    // The grid's white cells fill most of the window once the sheets are shown.
    return wait_for_colour_share(win, WHITE, 0.4, 60);
}

void keep_shot(const std::string& win, const std::string& name) {
    const fs::path dir = fs::path(VARNEKO_BUILD_DIR) / "test-artifacts";
    fs::create_directories(dir);
    const auto shot = screenshot(win);
    fs::copy_file(shot.path, dir / (name + ".png"), fs::copy_options::overwrite_existing);
    fs::remove(shot.path);
}

// True when the page's modal question covers the window: its backdrop greys the white grid.
bool dialog_shown(const std::string& win, double seconds) {
    for (int i = 0; i < seconds * 4; ++i) {
        const auto shot = screenshot(win);
        const double white = shot.share_of(WHITE);
        fs::remove(shot.path);
        if (white < 0.2) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

std::string table_pdf(const app_copy& copy) {
    const fs::path pdf = copy.root / "liste.pdf";
    fs::copy_file(fs::path(VARNEKO_CORPUS_DIR) / "tabula/twotables.pdf", pdf);
    return pdf.string();
}

// In the running app: waits for the page, opens a table PDF, types an edit into the first cell
// and saves the workbook to Downloads. `win` is the window's id.
void open_edit_and_save(const app_copy& copy, app_process& app, std::string& win) {
    const std::string pdf = table_pdf(copy);
    win = app.wait_for_window(40);
    ASSERT_FALSE(win.empty());
    ASSERT_TRUE(wait_for_colour_share(win, PAGE_BG, 0.3, 30)) << "the page never showed";
    ASSERT_TRUE(open_pdf(win, pdf)) << "the sheets never showed";
    type_text("Varneko");
    keys({"Return", "ctrl+s"});
    ASSERT_TRUE(wait_for_file((copy.home / "Downloads/liste.xlsx").string(), 30));
}

}  // namespace

TEST_F(window_with_page, closing_after_everything_is_saved_ends_at_once_with_0) {
    app_process app(copy, {});
    std::string win;
    ASSERT_NO_FATAL_FAILURE(open_edit_and_save(copy, app, win));
    ASSERT_TRUE(request_close(win));
    EXPECT_EQ(app.wait_exit(20), 0);
}

TEST_F(window_with_page, closing_with_unsaved_edits_asks_through_the_page_first) {
    app_process app(copy, {});
    std::string win;
    // Edit, save, edit again: the last edit is what a close would lose.
    ASSERT_NO_FATAL_FAILURE(open_edit_and_save(copy, app, win));
    type_text("ikinci");
    keys({"Return"});

    ASSERT_TRUE(request_close(win));
    ASSERT_TRUE(dialog_shown(win, 20)) << "the page did not ask";
    keep_shot(win, "window-close-asks");
    EXPECT_TRUE(app.running()) << "the window closed without asking";

    // "Vazgeç" (Escape): the window stays with the edit.
    keys({"Escape"});
    ASSERT_TRUE(wait_for_colour_share(win, WHITE, 0.4, 20));
    EXPECT_TRUE(app.running());

    // Asked again, Enter takes the offered "Kaydet ve kapat": saved, then closed with 0.
    ASSERT_TRUE(request_close(win));
    ASSERT_TRUE(dialog_shown(win, 20));
    keys({"Return"});
    EXPECT_EQ(app.wait_exit(30), 0);
    EXPECT_TRUE(fs::exists(copy.home / "Downloads/liste (2).xlsx"));
}

TEST_F(window_with_page, a_second_close_question_over_the_find_dialog_offers_save_and_close_again) {
    app_process app(copy, {});
    std::string win;
    ASSERT_NO_FATAL_FAILURE(open_edit_and_save(copy, app, win));
    type_text("ikinci");
    keys({"Return", "ctrl+h"});
    // The find dialog's backdrop greys the grid already: the questions are waited for by time.
    ASSERT_TRUE(dialog_shown(win, 20)) << "the find dialog did not open";

    ASSERT_TRUE(request_close(win));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    keys({"Escape"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(app.running());

    // Asked again, Enter takes "Kaydet ve kapat" as it did the first time.
    ASSERT_TRUE(request_close(win));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    keep_shot(win, "window-close-asks-again-over-find");
    keys({"Return"});
    EXPECT_EQ(app.wait_exit(30), 0);
    EXPECT_TRUE(fs::exists(copy.home / "Downloads/liste (2).xlsx"));
}
