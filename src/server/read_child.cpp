/*
 * Reads one PDF in a separate process and carries the result back over that process's stdout, one
 * message per line. The child prints a "sayfa" line for each page it hears of, then ends with
 * "tamam" and the JSON or with "hata" and a message. The parent turns those lines, or their
 * absence, into an outcome. Callers enter through the function that picks child or in-process
 * reading and gives both the same form of result.
 */
#include "read_child.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "cells/errors.hpp"
#include "cells/stop.hpp"
#include "extraction/extract.hpp"
#include "json_io.hpp"
#include "ocr/ocr.hpp"
#include "platform/platform.hpp"
#include "platform/working_files.hpp"
#include "profiles/profiles.hpp"
#include "routes.hpp"

namespace server {

namespace {

// Tests make the reader crash on purpose for a document holding this environment variable's
// text, so that what a crash does is tested by design rather than by luck.
constexpr const char* CRASH_HOOK = "VARNEKO_TEST_READER_CRASH_MARK";

void crash_when_asked(const std::string& pdf) {
    const char* mark = std::getenv(CRASH_HOOK);
    if (!mark || !*mark) return;
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Ending by a signal leaves no final line behind, which is what the parent recognises as a
    // crash.
    if (bytes.find(mark) != std::string::npos) std::raise(SIGSEGV);
}

void say(const std::string& line) {
    // Stdout into a pipe is buffered in blocks, so without the flush the progress lines would
    // reach the parent late and in bunches.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One line of the child's answer: its word, and what follows the first space.
std::pair<std::string, std::string> split_line(const std::string& line) {
    // Only the first space splits: "sayfa 3 12 0" gives "sayfa" and "3 12 0", while JSON and
    // messages keep their own spaces.
    const auto space = line.find(' ');
    if (space == std::string::npos) return {line, ""};
    return {line.substr(0, space), line.substr(space + 1)};
}

}  // namespace

// Takes the PDF's path, the working folder, then options. Returns 2 when the first two are
// missing, 0 after a "tamam" line and 1 otherwise.
int read_one_document(const std::vector<std::string>& args) {
    if (args.size() < 2) return 2;
    // The child must not outlive the service (SIGKILL needs no help from us).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the prctl call can no longer trigger the signal; a child already
    // handed to process 1 leaves here instead.
    if (::getppid() == 1) return 1;
    const std::string& pdf = args[0];
    platform::set_working_root(args[1]);
    bool boxes = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--kutular") boxes = true;
        // The value is consumed by the increment; the option standing last, without a value, is
        // ignored.
        if (args[i] == TESSERACT_LIMIT_OPTION && i + 1 < args.size())
            ocr::share_tesseract_limit(args[++i]);
    }
    crash_when_asked(pdf);
    const extraction::extract_watch watch{.on_page = [](int page, int pages, bool ocr) {
        say("sayfa " + std::to_string(page) + " " + std::to_string(pages) + " " +
            (ocr ? "1" : "0"));
        // The child never asks itself to stop; the parent ends it from outside.
        return false;
    }};
    try {
        const auto result = extraction::extract_pdf(pdf, profiles::profile_pass, watch);
        // The JSON has to stay on one line, because the parent takes each line as a message of its
        // own.
        say("tamam " + dump(to_json(result, boxes)));
        return 0;
    } catch (const cells::detailed_error& e) {
        log_detail(e);
        say(std::string("hata ") + e.what());
    } catch (const std::exception& e) {
        say(std::string("hata ") + e.what());
    } catch (...) {
        cells::log_failure("PDF okunamadı", cells::current_reason());
        // Even an empty message counts as an answer, so the parent reports a failed reading rather
        // than a crash.
        say("hata ");
    }
    return 1;
}

child_reading read_in_child(const settings& s, const std::string& pdf, bool with_cell_boxes,
                            const std::function<void(int, int, bool)>& on_page,
                            const std::function<bool()>& unwanted) {
    // The child's page images go into a folder of ours, so every way out of the service
    // removes them even when the child had no time to.
    const platform::working_dir work("read");
    // The order matters: read_one_document expects the path and the folder ahead of its options.
    std::vector<std::string> argv = {s.reader, READER_OPTION, pdf, work.path};
    if (with_cell_boxes) argv.push_back("--kutular");
    // Every child's Tesseract runs count against one limit, not a limit each.
    if (!s.tesseract_limit.empty())
        argv.insert(argv.end(), {TESSERACT_LIMIT_OPTION, s.tesseract_limit});
    child_reading out;
    bool answered = false;
    const auto heard = [&](const std::string& line) {
        const auto [word, rest] = split_line(line);
        if (word == "sayfa") {
            // A progress line without three numbers is dropped and the reading goes on.
            int page = 0, pages = 0, ocr = 0;
            if (std::sscanf(rest.c_str(), "%d %d %d", &page, &pages, &ocr) == 3)
                on_page(page, pages, ocr != 0);
        } else if (word == "tamam") {
            // With exceptions off, broken JSON comes back as a discarded value; it leaves the
            // reading unanswered and ends as a crash.
            out.answer = nlohmann::json::parse(rest, nullptr, false);
            answered = !out.answer.is_discarded();
            out.how = answered ? child_reading::read : child_reading::crashed;
        } else if (word == "hata") {
            answered = true;
            out.how = child_reading::failed;
            out.message = rest;
        }
    };
    const platform::stream_result r = platform::run_streaming(argv, heard, unwanted);
    // A stop wins over an answer that came just before it. Otherwise the answer line decides, not
    // the exit code, as a child exits with 1 after an orderly "hata" too.
    if (r.stopped) {
        out.how = child_reading::stopped;
    } else if (!r.started || !answered) {
        std::fprintf(stderr, "varneko: the reader ended without an answer (exit %d, signal %d)\n",
                     r.exit_code, r.signal);
        out.how = child_reading::crashed;
    }
    return out;
}

reading read_document_in_child(const settings& s, const std::string& pdf, bool with_cell_boxes,
                               const extraction::extract_watch& watch) {
    reading out;
    if (!s.reader.empty()) {
        // What watch.on_page returns is dropped here; a child is stopped through watch.stop,
        // passed on below.
        const auto on_page = [&](int page, int pages, bool ocr) {
            if (watch.on_page) watch.on_page(page, pages, ocr);
        };
        child_reading r = read_in_child(s, pdf, with_cell_boxes, on_page, watch.stop);
        out.stopped = r.how == child_reading::stopped;
        if (r.how == child_reading::failed) out.failure = "PDF okunamadı: " + r.message;
        if (r.how == child_reading::crashed) out.failure = READER_CRASHED;
        out.answer = std::move(r.answer);
        return out;
    }
    cells::extraction_result result;
    const auto failure = run_guarded([&] {
        try {
            result = extraction::extract_pdf(pdf, profiles::profile_pass, watch);
        } catch (const cells::work_stopped&) {
            // Caught inside the guard, since run_guarded would otherwise turn a wanted stop into a
            // failure message.
            out.stopped = true;
        }
    });
    if (failure)
        out.failure = "PDF okunamadı: " + *failure;
    else if (!out.stopped)
        out.answer = to_json(result, with_cell_boxes);
    return out;
}

}  // namespace server
