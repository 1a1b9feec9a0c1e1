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

#include "cells/names.hpp"
#include "cells/stop.hpp"
#include "extraction/extract.hpp"
#include "json_io.hpp"
#include "profiles/profiles.hpp"
#include "routes.hpp"
#include "uploads.hpp"

namespace server {

namespace {

struct job {
    std::atomic<int> page{0}, pages{0};
    std::atomic<bool> ocr{false};
    std::atomic<bool> cancelled{false};
};

// The jobs in progress, by the page's name for them. A cancel can arrive before its job has
// started (the page gave up during the upload): it leaves the job already cancelled.
std::mutex jobs_lock;
std::map<std::string, std::shared_ptr<job>> jobs;

std::shared_ptr<job> job_named(const std::string& name) {
    std::lock_guard<std::mutex> hold(jobs_lock);
    auto& j = jobs[name];
    if (!j) j = std::make_shared<job>();
    return j;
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

}  // namespace

void api_read(const settings& s, const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& body) {
    const std::string name = job_param(req);
    if (!usable_name(name)) {
        drain(req, body);
        return answer_error(res, 400, BAD_JOB);
    }
    const auto j = job_named(name);
    struct forget {
        std::string name;
        ~forget() { forget_job(name); }
    } forget_at_end{name};

    upload up = _receive_upload(s, "_tmp_upload_", req, body);
    if (_refuse_partial_upload(up, res)) return;
    if (!up.found) return answer_error(res, 400, "Dosya gelmedi.");
    if (up.temp_path.empty()) return answer_error(res, 400, "Sadece .pdf dosyası yükleyin.");
    engine::extraction_result result;
    bool stopped = j->cancelled;
    const engine::extract_watch watch{.on_page =
                                          [&](int page, int pages, bool ocr) {
                                              j->pages = pages;
                                              j->page = page;
                                              j->ocr = ocr;
                                              return j->cancelled.load();
                                          },
                                      .stop = [&] { return j->cancelled.load(); }};
    std::optional<std::string> failure;
    if (!stopped) {
        failure = _guarded([&] {
            try {
                result = engine::extract_pdf(up.temp_path, profiles::profile_pass, watch);
            } catch (const engine::work_stopped&) {
                stopped = true;
            }
        });
    }
    // A PDF read whole stays for the page's previews; any other is removed now.
    std::string preview;
    if (!stopped && !failure) {
        const std::string held = req.has_param("held") ? req.get_param_value("held") : "";
        preview = _keep_for_preview(std::exchange(up.temp_path, {}), held);
    } else
        _remove_upload(std::exchange(up.temp_path, {}));
    _give_back_memory();
    if (stopped) return answer_error(res, 409, STOPPED);
    if (failure) return answer_error(res, 500, "PDF okunamadı: " + *failure);
    auto out = to_json(result, true);
    out["preview"] = preview;
    out["filename"] = engine::base_name(up.filename);
    answer_json(res, 200, dump(out));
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
    job_named(name)->cancelled = true;
    answer_json(res, 200, dump({{"cancelled", true}}));
}

}  // namespace server
