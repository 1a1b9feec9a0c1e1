// Page previews of the PDFs the page holds. The PDF read last stays in the private upload
// folder under a random token, and so does the one the page still shows while it read that
// one (it names it as "held"); any other goes at the next read, and all go when the service
// ends (they are tracked uploads, so every way out removes them). Only the page, which got
// the tokens, can ask for their pages.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <mutex>
#include <random>
#include <semaphore>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "reader/pdf.hpp"
#include "routes.hpp"
#include "uploads.hpp"

namespace server {

namespace {

struct kept_pdf {
    std::string token, path;
};
std::mutex g_preview_mutex;
std::vector<kept_pdf> g_kept;  // at most two: the one held and the one read last

std::string random_token() {
    std::random_device rd;  // the system's own source of randomness
    static const char* HEX = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < 8; ++i) {
        const unsigned v = rd();
        for (int k = 0; k < 4; ++k) {
            const unsigned byte = (v >> (8 * k)) & 0xff;
            t += HEX[byte >> 4];
            t += HEX[byte & 15];
        }
    }
    return t;
}

// Pages are shown at 108 dpi: a scan's digits stay legible, an A4 page stays under 1.3 MP.
constexpr double PREVIEW_ZOOM = 1.5;
// A preview fills a pane beside the sheet: a larger page is shown at the zoom that fits this
// many pixels (an A3 page at 108 dpi is 2.6 million), never at hundreds of millions.
constexpr double PREVIEW_MAX_PIXELS = 4'000'000;

// Renders at once, whatever the number of requests: one per core. Each holds one page image
// of at most PREVIEW_MAX_PIXELS and its PNG.
std::counting_semaphore<256>& render_slots() {
    static std::counting_semaphore<256> slots(
        static_cast<std::ptrdiff_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 256u)));
    return slots;
}

double preview_zoom(const reader::rect& box) {
    const double area = (box.x1 - box.x0) * (box.y1 - box.y0);
    if (!(area > 0)) return PREVIEW_ZOOM;
    return std::min(PREVIEW_ZOOM, std::sqrt(PREVIEW_MAX_PIXELS / area));
}

}  // namespace

std::string keep_for_preview(std::string path, const std::string& held) {
    std::string token = random_token();
    std::vector<kept_pdf> gone;
    {
        std::lock_guard lock(g_preview_mutex);
        std::vector<kept_pdf> stay;
        for (auto& k : g_kept)
            (!held.empty() && k.token == held ? stay : gone).push_back(std::move(k));
        stay.push_back({token, std::move(path)});
        g_kept = std::move(stay);
    }
    for (const auto& k : gone) remove_upload(k.path);
    return token;
}

void api_page(const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.has_param("token") ? req.get_param_value("token") : "";
    const std::string page_text = req.has_param("page") ? req.get_param_value("page") : "";
    int page = 0;
    const auto [end, ec] =
        std::from_chars(page_text.data(), page_text.data() + page_text.size(), page);
    if (ec != std::errc() || end != page_text.data() + page_text.size() || page < 1)
        return answer_error(res, 400, "Sayfa numarası geçersiz.");
    std::string path;
    {
        std::lock_guard lock(g_preview_mutex);
        for (const auto& k : g_kept)
            if (!token.empty() && token == k.token) path = k.path;
    }
    if (path.empty())
        return answer_error(res, 410, "Bu PDF artık açık değil; önizleme için yeniden açın.");
    std::string png;
    double zoom = PREVIEW_ZOOM;
    try {
        render_slots().acquire();
        struct release {
            ~release() { render_slots().release(); }
        } on_exit;
        // The page may have moved on while this request waited for its turn.
        if (platform::tcp_peer_gone(req.local_port, req.remote_port)) return;
        const reader::pdf_document doc = reader::pdf_open(path);
        if (page > reader::pdf_page_count(doc))
            return answer_error(res, 400, "Sayfa numarası geçersiz.");
        zoom = preview_zoom(reader::pdf_page_box(doc, page - 1));
        png = reader::pdf_render_png(doc, page - 1, zoom);
    } catch (const std::exception& e) {
        return answer_error(res, 500, std::string("Sayfa görüntülenemedi: ") + e.what());
    }
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    // The page places table and cell boxes (in points) over the image with it.
    res.set_header("X-Preview-Zoom", std::to_string(zoom));
    res.set_content(png, "image/png");
}

}  // namespace server
