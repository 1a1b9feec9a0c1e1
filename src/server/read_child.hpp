// Each document is read in a child process of the service (this program run with
// READER_OPTION): a document that crashes the reader ends that child, never the service.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "extraction/extract.hpp"
#include "server/server.hpp"

namespace server {

inline constexpr const char* READER_CRASHED =
    "Bu PDF okunurken okuyucu çöktü; dosya bozuk olabilir.";

struct child_reading {
    enum outcome { read, failed, stopped, crashed } how = crashed;
    nlohmann::json answer;  // `read`: the answer's sheets and flags, as to_json gives them
    std::string message;    // `failed`: the reader's own message
};
// Reads `pdf` in a child running `s.reader`: `on_page` hears each page as the extraction's
// watch does, `unwanted` is asked between its lines and about every 100 ms (true kills the
// child and all it started).
child_reading read_in_child(const settings& s, const std::string& pdf, bool with_cell_boxes,
                            const std::function<void(int page, int pages, bool ocr)>& on_page,
                            const std::function<bool()>& unwanted);

// One uploaded document read, in a child when the settings name a reader program, else here.
struct reading {
    bool stopped = false;                // the watch stopped it
    std::optional<std::string> failure;  // the message of a reading that failed
    nlohmann::json answer;               // else the answer's sheets and flags
};
reading read_document_in_child(const settings& s, const std::string& pdf, bool with_cell_boxes,
                               const extraction::extract_watch& watch);

}  // namespace server
