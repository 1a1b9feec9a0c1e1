// Saving into Downloads (workbook or CSV) and pulling a PDF's images there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "cells/cells.hpp"
#include "cells/names.hpp"
#include "extraction/images.hpp"
#include "json_io.hpp"
#include "output/writers.hpp"
#include "platform/files.hpp"
#include "platform/platform.hpp"
#include "routes.hpp"
#include "update.hpp"
#include "uploads.hpp"

namespace server {

namespace {

// Any k below 2 gives the plain name, so the series runs "cikti.xlsx", "cikti (2).xlsx", "cikti
// (3).xlsx". Both unique_path and api_build number their files through here.
std::string candidate(const std::string& folder, const std::string& safe, const std::string& ext,
                      int k) {
    if (k < 2) return folder + "/" + safe + "." + ext;
    return folder + "/" + safe + " (" + std::to_string(k) + ")." + ext;
}

// Uses lstat, not stat, so a symbolic link whose target is gone still counts as a taken name.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A missing or falsy value gives the fallback, while any other value that is not text throws. In
// api_build that happens inside the try, so the message reaches the user.
std::string text_or(const nlohmann::json& body, const char* key, const std::string& fallback) {
    auto it = body.find(key);
    if (it == body.end() || is_falsy(&*it)) return fallback;
    if (!it->is_string()) throw std::runtime_error(std::string(key) + " metin olmalı");
    return it->get<std::string>();
}

}  // namespace

std::string unique_path(const std::string& folder, const std::string& name,
                        const std::string& ext) {
    const std::string safe = cells::safe_name(name, "cikti");
    // Creates nothing, only looks: with "a.csv" and "a (2).csv" present, the third round returns
    // "a (3).csv".
    for (int k = 1;; ++k) {
        std::string path = candidate(folder, safe, ext, k);
        if (!exists(path)) return path;
    }
}

void api_build(const settings& s, const httplib::Request& req, httplib::Response& res) {
    // An unreadable body, or a format that is not text, is the generic error (outside the guard).
    const auto body = nlohmann::json::parse(req.body);
    // find() on a list or number just reports the key as missing, so without this check a body
    // like [1] would pass for an empty request and save a file.
    if (!body.is_object()) throw std::runtime_error("body is not an object");
    std::string format = "xlsx";
    if (auto it = body.find("format"); it != body.end() && !is_falsy(&*it)) {
        format = it->get<std::string>();
    }
    // "CSV" and "csv" are the same request; any other text ends up as a workbook. The unsigned
    // char cast keeps tolower defined for bytes above 127.
    for (auto& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    std::string path;
    try {
        const std::string filename = text_or(body, "filename", "cikti");
        const nlohmann::json empty = nlohmann::json::array();
        auto sheets_it = body.find("sheets");
        // Both branches are const lvalues, so the reference binds without copying the sheets. That
        // is why the empty list has a name of its own: it must live as long as the reference.
        const nlohmann::json& sheets =
            sheets_it == body.end() || is_falsy(&*sheets_it) ? empty : *sheets_it;
        std::string bytes;
        std::string ext;
        if (format == "csv") {
            cells::value_grid rows;
            // An object also answers empty() and front(), so the type has to be settled before
            // either is asked.
            if (!sheets.is_array()) throw std::runtime_error("sayfalar bir liste olmalı");
            // A CSV holds one table: only the first sheet is written, and an empty list still goes
            // on to build_csv with no rows.
            if (!sheets.empty()) {
                const auto& first = sheets.front();
                if (!first.is_object() || !first.contains("rows")) {
                    throw std::runtime_error("ilk sayfada satır yok");
                }
                rows = grid_from_json(first["rows"]);
            }
            bytes = output::build_csv(rows);
            ext = "csv";
        } else {
            bytes = output::build_xlsx(sheets_from_json(sheets));
            ext = "xlsx";
        }
        // The bytes are ready before the file exists: a failure leaves nothing behind.
        const std::string safe = cells::safe_name(filename, "cikti");
        path = platform::write_new_file([&](int k) { return candidate(s.downloads, safe, ext, k); },
                                        bytes);
    } catch (const std::exception& e) {
        return answer_error(res, 500, std::string("Dosya yazılamadı: ") + e.what());
    }
    // Outside the try, because the file is already written and trouble from here on must not be
    // reported as a failed write.
    platform::reveal_file(path);
    // The name comes from the path really used, so the page learns of an added number such as "a
    // (2).xlsx".
    answer_json(res, 200, dump({{"saved", path}, {"name", path.substr(path.rfind('/') + 1)}}));
}

void api_images(const settings& s, const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& body) {
    upload up = receive_upload(s, "_tmp_images_", req, body);
    if (refuse_partial_upload(up, res)) return;
    if (up.temp_path.empty()) return answer_error(res, 400, "PDF dosyası gerekli.");
    extraction::image_extraction record;
    const auto failure = run_guarded([&] {
        record =
            extraction::extract_images(up.temp_path, s.downloads, cells::base_name(up.filename));
    });
    // The failure is held as a value, so the upload is removed on success and failure alike before
    // either is answered. The exchange leaves up.temp_path empty, so the path is not used twice.
    remove_upload(std::exchange(up.temp_path, {}));
    give_back_memory();
    if (failure) return answer_error(res, 500, "Resimler çıkarılamadı: " + *failure);
    // A PDF without images is still a 200 with its record; only the folder window is skipped.
    if (record.count > 0) platform::open_folder(record.folder);
    answer_json(res, 200, dump(to_json(record)));
}

void api_version(const settings& s, const httplib::Request&, httplib::Response& res) {
    answer_json(res, 200, version_record_json(check_update(s.update_url)));
}

}  // namespace server
