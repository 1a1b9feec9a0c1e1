// Page previews of the PDF the page read last. The file stays in the private upload folder
// under a random token until the next PDF is read or the service ends (it is a tracked upload,
// so every way out removes it); only the page, which got the token, can ask for its pages.
#include <charconv>
#include <exception>
#include <mutex>
#include <random>
#include <string>
#include <utility>

#include "reader/pdf.hpp"
#include "routes.hpp"
#include "uploads.hpp"

namespace server {

namespace {

std::mutex g_preview_mutex;
std::string g_token, g_path;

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

}  // namespace

std::string _keep_for_preview(std::string path) {
    std::string token = random_token();
    std::string old;
    {
        std::lock_guard lock(g_preview_mutex);
        old = std::exchange(g_path, std::move(path));
        g_token = token;
    }
    _remove_upload(old);
    return token;
}

void api_page(const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.has_param("token") ? req.get_param_value("token") : "";
    const std::string page_text = req.has_param("page") ? req.get_param_value("page") : "";
    int page = 0;
    const auto [end, ec] = std::from_chars(page_text.data(), page_text.data() + page_text.size(), page);
    if (ec != std::errc() || end != page_text.data() + page_text.size() || page < 1)
        return answer_error(res, 400, "Sayfa numarası geçersiz.");
    std::string path;
    {
        std::lock_guard lock(g_preview_mutex);
        if (!token.empty() && token == g_token) path = g_path;
    }
    if (path.empty()) return answer_error(res, 410, "Bu PDF artık açık değil; önizleme için yeniden açın.");
    std::string png;
    try {
        const engine::pdf_document doc = engine::pdf_open(path);
        if (page > engine::pdf_page_count(doc)) return answer_error(res, 400, "Sayfa numarası geçersiz.");
        png = engine::pdf_render_png(doc, page - 1, PREVIEW_ZOOM);
    } catch (const std::exception& e) {
        return answer_error(res, 500, std::string("Sayfa görüntülenemedi: ") + e.what());
    }
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_content(png, "image/png");
}

}  // namespace server
