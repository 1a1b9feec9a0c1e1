// varneko-inspect FILE.pdf: what the reader finds on every page, as one JSON object on stdout.
// {"pages": [{"width": w, "height": h,
//             "tables": [{"kind": "ruled"|"aligned", "box": [x0, y0, x1, y1],
//                         "rows": [[cell|null, ...], ...]}, ...],
//             "refused": [{"kind": ..., "box": [...], "reason": "..."}, ...],
//             "text": "...", "layout": "...",
//             "images": [{"xref": n, "width": w, "height": h, "ext": "png"}, ...],
//             "hidden": {"covered": n, "clipped": n, "invisible": n, "background": n}}, ...]}
// "refused" lists what looked like a table and was not taken, and why; "hidden" counts the
// characters left unread because the page does not show them. Sizes and boxes are
// points on the page as displayed, from its top-left corner, y down.
// Exit status 1 with the reader's message on stderr when the file cannot be read.

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/command_line.hpp"
#include "reader/pdf.hpp"

namespace {

using nlohmann::json;

// Points to two decimals: enough to find a box on the page, short enough to read.
double rounded(double v) { return std::round(v * 100) / 100; }

json tables_json(const std::vector<reader::table>& tables) {
    json out = json::array();
    for (const auto& t : tables) {
        json rows = json::array();
        for (const auto& row : t.cells) {
            json cells = json::array();
            for (const auto& cell : row) cells.push_back(cell ? json(*cell) : json(nullptr));
            rows.push_back(std::move(cells));
        }
        const reader::rect& b = t.box;
        out.push_back({{"kind", t.kind},
                       {"box", {rounded(b.x0), rounded(b.y0), rounded(b.x1), rounded(b.y1)}},
                       {"rows", std::move(rows)}});
    }
    return out;
}

json hidden_json(const reader::hidden_text& h) {
    return {{"covered", h.covered},
            {"clipped", h.clipped},
            {"invisible", h.invisible},
            {"background", h.background}};
}

json page_findings(const std::string& path) {
    reader::pdf_document doc = reader::pdf_open(path);
    std::map<int, json> image_cache;  // an image used on many pages is read once
    json pages = json::array();
    const int count = reader::pdf_page_count(doc);
    for (int i = 0; i < count; ++i) {
        reader::page_content content = reader::pdf_read_page(doc, i);
        auto lines = reader::glyphs_to_lines(content.glyphs);
        json images = json::array();
        for (int xref : reader::pdf_page_images(doc, i)) {
            auto [it, fresh] = image_cache.emplace(xref, json());
            if (fresh) {
                // A damaged image is listed without a format rather than failing the file.
                std::optional<reader::image_info> info;
                try {
                    info = reader::pdf_image_info(doc, xref);
                } catch (const reader::pdf_error&) {
                }
                it->second =
                    info ? json{{"xref", xref},
                                {"width", info->width},
                                {"height", info->height},
                                {"ext", info->ext}}
                         : json{{"xref", xref}, {"width", 0}, {"height", 0}, {"ext", nullptr}};
            }
            images.push_back(it->second);
        }
        std::vector<reader::table_candidate> refused;
        json tables = tables_json(reader::page_tables(content, lines, &refused));
        json refusals = json::array();
        for (const auto& c : refused)
            refusals.push_back(
                {{"kind", c.kind},
                 {"box",
                  {rounded(c.box.x0), rounded(c.box.y0), rounded(c.box.x1), rounded(c.box.y1)}},
                 {"reason", c.reason}});
        pages.push_back({{"width", rounded(content.width)},
                         {"height", rounded(content.height)},
                         {"tables", std::move(tables)},
                         {"refused", std::move(refusals)},
                         {"text", reader::plain_text(lines)},
                         {"layout", reader::layout_text(lines)},
                         {"images", std::move(images)},
                         {"hidden", hidden_json(content.hidden)}});
    }
    return {{"pages", std::move(pages)}};
}

const platform::usage USAGE{
    .synopsis = "DOSYA.pdf",
    .description =
        "PDF okuyucusunun her sayfada bulduklarını (tablolar, düz metin, düzenli metin, resimler)\n"
        "tek bir JSON nesnesi olarak yazar. Geliştiriciler içindir.\n",
    .options = {}};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    if (auto code = platform::standard_options(args, "varneko-inspect", USAGE)) return *code;
    if (argc != 2) {
        std::cerr << platform::usage_text("varneko-inspect", USAGE);
        return 2;
    }
    try {
        std::string out =
            page_findings(argv[1]).dump(-1, ' ', false, json::error_handler_t::replace);
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    } catch (const cells::detailed_error& e) {
        // The user's sentence first, then MuPDF's own reason for whoever debugs the file.
        std::cerr << e.what() << '\n';
        if (!e.detail.empty()) std::cerr << "MuPDF: " << e.detail << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
