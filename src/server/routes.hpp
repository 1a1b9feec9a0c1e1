// The route handlers and their helpers, shared between the service's files and its tests.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <utility>

#include "cells/errors.hpp"
#include "server/server.hpp"

namespace server {

void index(const settings& s, const httplib::Request& req, httplib::Response& res);
void api_extract(const settings& s, const httplib::Request& req, httplib::Response& res,
                 const httplib::ContentReader& body);
void api_quit(const httplib::Request& req, httplib::Response& res);
void api_build(const settings& s, const httplib::Request& req, httplib::Response& res);
void api_images(const settings& s, const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& body);
void api_version(const settings& s, const httplib::Request& req, httplib::Response& res);
// Reading that the page can follow and stop (routes_progress.cpp): POST "/api/read?job=NAME"
// works and answers as "/api/extract" does, or 409 when it was cancelled; GET
// "/api/progress?job=NAME" tells the page being read; POST "/api/cancel?job=NAME" stops it.
void api_read(const settings& s, const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& body);
void api_progress(const httplib::Request& req, httplib::Response& res);
void api_cancel(const httplib::Request& req, httplib::Response& res);
// GET /api/page?token=&page=: page `page` (1-based) of the PDF kept under `token`, as PNG.
void api_page(const httplib::Request& req, httplib::Response& res);
// Keeps a PDF the page has read for its previews; its token. The one kept under `held` (the
// document the page still shows) stays too; every other one kept before is removed.
std::string keep_for_preview(std::string path, const std::string& held = {});

// Answers `body` as JSON with `status`.
void answer_json(httplib::Response& res, int status, const std::string& body);
void answer_error(httplib::Response& res, int status, const std::string& message);

// The form's first file part "pdf". Its bytes are streamed into a fresh, exclusively created
// temporary file ("{prefix}XXXXXX.pdf" in the settings' upload folder) only when its name ends
// in ".pdf" (any letter case); the caller removes `temp_path`.
struct upload {
    bool found = false;     // a part "pdf" with a file name came
    std::string filename;   // as the client sent it
    std::string temp_path;  // empty when nothing was written
    // The body came whole: a form cut off before its closing boundary is not a document.
    bool complete = true;
    bool too_large = false;  // the body is beyond the upload limit
    upload() = default;
    upload(upload&& o) noexcept { *this = std::move(o); }
    upload& operator=(upload&& o) noexcept;
    upload(const upload&) = delete;
    upload& operator=(const upload&) = delete;
    // The file is removed when the request is done with it, whichever way it ends.
    ~upload();
};
// Throws when the temporary file cannot be written (it is removed again then). When the body
// is cut off or too large, nothing is kept: `complete` or `too_large` says so.
upload receive_upload(const settings& s, const std::string& prefix, const httplib::Request& req,
                      const httplib::ContentReader& body);
bool has_pdf_extension(const std::string& filename);
// Answers the refusal for an upload that did not come whole; false when it did.
bool refuse_partial_upload(const upload& up, httplib::Response& res);
// Hands memory freed by a large request back to the system.
void give_back_memory();

// Runs a route's work under its guard: nullopt when it succeeded, else the failure's own
// message (possibly empty).
// A library's own reason for a failure goes to the service's log on stderr, never to the page.
void log_detail(const cells::detailed_error& e);

template <class F>
std::optional<std::string> run_guarded(F&& work) {
    try {
        work();
        return std::nullopt;
    } catch (const cells::detailed_error& e) {
        log_detail(e);
        return std::string(e.what());
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        cells::log_failure("İstek yerine getirilemedi", cells::current_reason());
        return std::string();
    }
}

// The first free path "{safe}.{ext}", "{safe} (2).{ext}", ... in `folder`; creates nothing.
std::string unique_path(const std::string& folder, const std::string& name, const std::string& ext);
}  // namespace server
