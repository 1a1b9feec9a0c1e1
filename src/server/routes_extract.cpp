// The page, the extraction route and the quit route.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "extract.hpp"
#include "json_io.hpp"
#include "profiles.hpp"
#include "routes.hpp"

namespace server {

void answer_json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
}

void answer_error(httplib::Response& res, int status, const std::string& message) {
    answer_json(res, status, dump({{"error", message}}));
}

std::string _base_name(const std::string& filename) {
    std::string name = filename.substr(filename.rfind('/') == std::string::npos ? 0 : filename.rfind('/') + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    if (name.find_first_not_of('.') >= dot) return name;  // only dots before it: no extension
    return name.substr(0, dot);
}

std::string _write_temp_upload(const std::string& folder, const std::string& prefix,
                               const std::string& bytes) {
    std::string path = folder + "/" + prefix + "XXXXXX.pdf";
    const int fd = mkostemps(path.data(), 4, O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string err = std::strerror(errno);
            ::close(fd);
            throw std::runtime_error(err);
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) throw std::runtime_error(std::strerror(errno));
    return path;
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

void api_extract(const settings& s, const httplib::Request& req, httplib::Response& res) {
    if (!req.has_file("pdf") || req.get_file_value("pdf").filename.empty()) {
        return answer_error(res, 400, "Dosya gelmedi.");
    }
    const auto file = req.get_file_value("pdf");
    std::string lower = file.filename;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".pdf") != 0) {
        return answer_error(res, 400, "Sadece .pdf dosyası yükleyin.");
    }
    // Each request has an upload file of its own, so overlapping extractions stay apart.
    const std::string tmp = _write_temp_upload(s.uploads.empty() ? s.base : s.uploads, "_tmp_upload_", file.content);
    engine::extraction_result result;
    std::string failure;
    bool failed = false;
    try {
        result = engine::extract_pdf(tmp, profiles::profile_pass);
    } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
    } catch (...) {
        failed = true;
    }
    ::unlink(tmp.c_str());
    if (failed) return answer_error(res, 500, "PDF okunamadı: " + failure);
    auto j = to_json(result);
    j["filename"] = _base_name(file.filename);
    answer_json(res, 200, dump(j));
}

void api_quit(const httplib::Request&, httplib::Response&) {
    // At once, without an answer and without clean-up.
    ::_exit(0);
}

}  // namespace server
