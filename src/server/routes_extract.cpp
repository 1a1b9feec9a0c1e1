// The page, the extraction route and the quit route.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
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

void answer_json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
}

void answer_error(httplib::Response& res, int status, const std::string& message) {
    // Passing through dump keeps the answer valid JSON even when the message holds bytes that are
    // not UTF-8.
    answer_json(res, status, dump({{"error", message}}));
}

void log_detail(const cells::detailed_error& e) {
    if (e.detail.empty()) return;
    std::fprintf(stderr, "varneko: %s (%s)\n", e.what(), e.detail.c_str());
}

bool has_pdf_extension(const std::string& filename) {
    if (filename.size() < 4) return false;
    std::string ext = filename.substr(filename.size() - 4);
    // The cast matters: tolower is undefined for negative values, which a plain char holds for
    // non-ASCII bytes.
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pdf";
}

// Drops the file held so far, then takes over the other's path and empties it there, so that the
// other's destructor does not delete a file now owned here.
upload& upload::operator=(upload&& o) noexcept {
    if (this != &o) {
        remove_upload(temp_path);
        found = o.found;
        filename = std::move(o.filename);
        temp_path = std::exchange(o.temp_path, {});
        complete = o.complete;
        too_large = o.too_large;
    }
    return *this;
}

upload::~upload() { remove_upload(temp_path); }

bool refuse_partial_upload(const upload& up, httplib::Response& res) {
    // Tested first because an oversized body is marked incomplete as well, and would otherwise be
    // answered with 400 instead of 413.
    if (up.too_large) {
        answer_error(res, 413,
                     "Dosya çok büyük: en fazla " +
                         std::to_string(cells::limits::MAX_UPLOAD_BYTES / (1024 * 1024)) +
                         " MB yüklenebilir.");
        return true;
    }
    if (!up.complete) {
        answer_error(res, 400,
                     "Dosya eksik geldi: yükleme yarıda kesildi. Lütfen yeniden deneyin.");
        return true;
    }
    return false;
}

// glibc tends to keep freed heap memory for reuse; trimming returns what it can.
void give_back_memory() { ::malloc_trim(0); }

upload receive_upload(const settings& s, const std::string& prefix, const httplib::Request& req,
                      const httplib::ContentReader& body) {
    upload up;
    if (!req.is_multipart_form_data()) {
        // A body that is not a form leaves `found` false, which api_extract answers as no file
        // sent.
        up.complete = body([](const char*, size_t) { return true; });  // read and forget
        return up;
    }
    int fd = -1;
    bool writing = false;
    std::string error;
    // Returning false makes the library stop reading the body; the message waits in `error` until
    // the descriptor is closed.
    auto fail = [&](const std::string& message) {
        error = message;
        return false;
    };
    up.complete = body(
        [&](const httplib::MultipartFormData& part) {
            // Reset at each part, so that the contents of a later form field are not appended to
            // the PDF.
            writing = false;
            if (up.found || part.name != "pdf" || part.filename.empty()) return true;
            up.found = true;
            up.filename = part.filename;
            // `found` with an empty `temp_path` tells the caller that a file came but with the
            // wrong extension.
            if (!has_pdf_extension(part.filename)) return true;
            // Each request has an upload file of its own, so overlapping requests stay apart.
            std::string path = upload_pattern(s.uploads.empty() ? s.base : s.uploads, prefix);
            // mkostemps fills in the X's within `path` itself, so the real name is known only
            // afterwards; 4 is the length of ".pdf". O_CLOEXEC keeps the descriptor out of
            // programs started meanwhile.
            fd = mkostemps(path.data(), 4, O_CLOEXEC);
            if (fd < 0) return fail(std::strerror(errno));
            track_upload(path);
            up.temp_path = path;
            writing = true;
            return true;
        },
        [&](const char* data, size_t len) {
            if (!writing) return true;
            while (len > 0) {
                // A write may take only part of the data: after 1000 of 4096 bytes the loop goes
                // on with the remaining 3096. An interrupted call is simply repeated.
                const ssize_t n = ::write(fd, data, len);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return fail(std::strerror(errno));
                data += n;
                len -= static_cast<size_t>(n);
            }
            return true;
        });
    // Closing can be the first to report a failed write; an earlier error keeps its place.
    if (fd >= 0 && ::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    // Must come before the completeness check: a callback that failed also ends the body early,
    // and a full disk would then pass for a cut-off upload.
    if (!error.empty()) {
        remove_upload(std::exchange(up.temp_path, {}));
        throw std::runtime_error(error);
    }
    if (!up.complete) {
        // The reader saw a 413 from the library when the declared length is beyond the limit.
        up.too_large = req.get_header_value<uint64_t>("Content-Length") >
                       (s.max_upload ? s.max_upload : cells::limits::MAX_UPLOAD_BYTES);
        remove_upload(std::exchange(up.temp_path, {}));
    }
    return up;
}

void index(const settings& s, const httplib::Request&, httplib::Response& res) {
    // Read at every request, so that a changed page shows at the next load.
    std::ifstream in(s.base + "/web/index.html", std::ios::binary);
    if (!in) throw std::runtime_error("index.html missing");
    std::ostringstream body;
    body << in.rdbuf();
    res.status = 200;
    res.set_content(body.str(), "text/html; charset=utf-8");
}

void api_extract(const settings& s, const httplib::Request& req, httplib::Response& res,
                 const httplib::ContentReader& body) {
    upload up = receive_upload(s, "_tmp_upload_", req, body);
    // Size and completeness are settled first, as a cut-off form may have lost its file part and
    // would be answered as if none had been sent.
    if (refuse_partial_upload(up, res)) return;
    if (!up.found) return answer_error(res, 400, "Dosya gelmedi.");
    if (up.temp_path.empty()) return answer_error(res, 400, "Sadece .pdf dosyası yükleyin.");
    // Nobody waits for the answer once the page has gone away: stop between pages (and end a
    // running Tesseract) rather than read on for minutes.
    const auto gone = [&] { return platform::tcp_peer_gone(req.local_port, req.remote_port); };
    // The same test serves both hooks: one is asked as pages go by, the other also during a page's
    // work.
    const extraction::extract_watch watch{.on_page = [&](int, int, bool) { return gone(); },
                                          .stop = gone};
    reading r = read_document_in_child(s, up.temp_path, false, watch);
    // The PDF is no longer needed once read, so it goes before the answer is built; emptying the
    // path leaves the destructor nothing to remove.
    remove_upload(std::exchange(up.temp_path, {}));
    give_back_memory();
    if (r.stopped) return answer_error(res, 409, "Okuma iptal edildi.");
    // Tests whether a failure is present, not its text: an empty message is still a failure.
    if (r.failure) return answer_error(res, 500, *r.failure);
    r.answer["filename"] = cells::base_name(up.filename);
    answer_json(res, 200, dump(r.answer));
}

// _exit runs no destructors, so uploads still held by other requests would stay on disk without
// the removal before it.
void api_quit(const httplib::Request&, httplib::Response&) {
    // At once and without an answer; only the user's uploaded documents are removed first.
    remove_uploads();
    ::_exit(0);
}

}  // namespace server
