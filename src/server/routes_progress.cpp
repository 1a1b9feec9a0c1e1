// Reading a PDF that the page can follow page by page and stop: the same work and answer as
// the extraction route, under a job name that the page chooses, with a progress route and a
// cancel route beside it.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "cells/limits.hpp"
#include "cells/names.hpp"
#include "cells/stop.hpp"
#include "extraction/extract.hpp"
#include "json_io.hpp"
#include "platform/platform.hpp"
#include "profiles/profiles.hpp"
#include "read_child.hpp"
#include "routes.hpp"
#include "uploads.hpp"

namespace server {

namespace {

struct job {
    std::atomic<int> page{0}, pages{0};
    std::atomic<bool> ocr{false};
    std::atomic<bool> cancelled{false};
};

// The reads in progress, by the page's name for them. A name belongs to one read at a time,
// from the moment its request arrives (so a cancel during the upload finds it) until it is
// answered; a cancel for any other name changes nothing. A read holds a request worker, so
// there are never more jobs than workers.
std::mutex jobs_lock;
std::map<std::string, std::shared_ptr<job>> jobs;

// The new job under `name`; nullptr when a read of that name is running already.
std::shared_ptr<job> start_job(const std::string& name) {
    std::lock_guard<std::mutex> hold(jobs_lock);
    if (jobs.count(name) || jobs.size() >= cells::limits::SERVICE_WORKERS) return nullptr;
    return jobs[name] = std::make_shared<job>();
}

std::shared_ptr<job> find_job(const std::string& name) {
    std::lock_guard<std::mutex> hold(jobs_lock);
    auto it = jobs.find(name);
    return it == jobs.end() ? nullptr : it->second;
}

void forget_job(const std::string& name) {
    std::lock_guard<std::mutex> hold(jobs_lock);
    jobs.erase(name);
}

// A name the page made up: 1 to 64 letters, digits and dashes.
bool usable_name(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-') return false;
    return true;
}

std::string job_param(const httplib::Request& req) {
    return req.has_param("job") ? req.get_param_value("job") : std::string();
}

// Reads a refused request's body to its end, so the connection stays usable.
void drain(const httplib::Request& req, const httplib::ContentReader& body) {
    if (req.is_multipart_form_data())
        body([](const httplib::MultipartFormData&) { return true; },
             [](const char*, size_t) { return true; });
    else
        body([](const char*, size_t) { return true; });
}

constexpr const char* BAD_JOB = "İş adı eksik ya da geçersiz.";
constexpr const char* STOPPED = "Okuma iptal edildi.";
constexpr const char* NAME_TAKEN = "Bu adla bir okuma zaten sürüyor.";

}  // namespace

void api_read(const settings& s, const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& body) {
    const std::string name = job_param(req);
    if (!usable_name(name)) {
        drain(req, body);
        return answer_error(res, 400, BAD_JOB);
    }
    const auto j = start_job(name);
    if (!j) {
        drain(req, body);
        return answer_error(res, 409, NAME_TAKEN);
    }
    struct forget {
        std::string name;
        ~forget() { forget_job(name); }
    } forget_at_end{name};

    upload up = receive_upload(s, "_tmp_upload_", req, body);
    if (refuse_partial_upload(up, res)) return;
    if (!up.found) return answer_error(res, 400, "Dosya gelmedi.");
    if (up.temp_path.empty()) return answer_error(res, 400, "Sadece .pdf dosyası yükleyin.");
    // A cancel, or the page gone (a closed tab): nobody waits for the answer any more.
    const auto unwanted = [&] {
        return j->cancelled.load() || platform::tcp_peer_gone(req.local_port, req.remote_port);
    };
    const extraction::extract_watch watch{.on_page =
                                              [&](int page, int pages, bool ocr) {
                                                  j->pages = pages;
                                                  j->page = page;
                                                  j->ocr = ocr;
                                                  return unwanted();
                                              },
                                          .stop = unwanted};
    reading r;
    r.stopped = unwanted();
    if (!r.stopped) r = read_document_in_child(s, up.temp_path, true, watch);
    // A PDF read whole stays for the page's previews; any other, or one whose page has gone
    // meanwhile, is removed now.
    if (!r.stopped && !r.failure && unwanted()) r.stopped = true;
    std::string preview;
    if (!r.stopped && !r.failure) {
        const std::string held = req.has_param("held") ? req.get_param_value("held") : "";
        preview = keep_for_preview(std::exchange(up.temp_path, {}), held);
    } else
        remove_upload(std::exchange(up.temp_path, {}));
    give_back_memory();
    if (r.stopped) return answer_error(res, 409, STOPPED);
    if (r.failure) return answer_error(res, 500, *r.failure);
    r.answer["preview"] = preview;
    r.answer["filename"] = cells::base_name(up.filename);
    answer_json(res, 200, dump(r.answer));
}

void api_progress(const httplib::Request& req, httplib::Response& res) {
    const std::string name = job_param(req);
    if (!usable_name(name)) return answer_error(res, 400, BAD_JOB);
    const auto j = find_job(name);
    nlohmann::json out = {{"running", j != nullptr},
                          {"page", j ? j->page.load() : 0},
                          {"pages", j ? j->pages.load() : 0},
                          {"ocr", j ? j->ocr.load() : false}};
    answer_json(res, 200, dump(out));
}

void api_cancel(const httplib::Request& req, httplib::Response& res) {
    const std::string name = job_param(req);
    if (!usable_name(name)) return answer_error(res, 400, BAD_JOB);
    const auto j = find_job(name);
    if (j) j->cancelled = true;
    answer_json(res, 200, dump({{"cancelled", j != nullptr}}));
}

}  // namespace server
