// The page loop: tables, else text rows, else the page waits for OCR; then the two passes.
#include "extraction/extract.hpp"

#include <algorithm>
#include <exception>

#include "cells/cells.hpp"
#include "cells/errors.hpp"
#include "cells/grid.hpp"
#include "cells/stop.hpp"
#include "ocr/ocr.hpp"
#include "ocr/page_sheets.hpp"
#include "outside.hpp"
#include "reader/pdf.hpp"

namespace extraction {

using cells::current_message;
using cells::current_reason;
using cells::extraction_result;
using cells::log_failure;
using cells::sheet;
using cells::work_stopped;
using ocr::ocr_available;
using ocr::ocr_pass;
using ocr::ocr_watch;
using ocr::page_sheets;
using ocr::text_to_grid;
using reader::glyphs_to_lines;
using reader::layout_text_apart;
using reader::page_content;
using reader::page_tables;
using reader::pdf_claimed_page_count;
using reader::pdf_document;
using reader::pdf_open;
using reader::pdf_page_count;
using reader::pdf_read_page;
using reader::plain_text;
using reader::rect;
using reader::text_line;

namespace {

std::string join_lines(const std::vector<std::string>& pieces) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += '\n';
        out += pieces[i];
    }
    return out;
}

// Amounts in no table of a page with tables are told of beside the sheets, never left out
// silently: a digital page's, and a scanned page's as recognised.
void tell_outside(int page, const std::vector<text_line>& lines, const std::vector<sheet>& made,
                  extraction_result& result) {
    std::vector<rect> taken;
    for (const sheet& s : made) {
        if (s.page == page && s.box)
            taken.push_back({(*s.box)[0], (*s.box)[1], (*s.box)[2], (*s.box)[3]});
    }
    if (taken.empty()) return;
    outside_lines rest = lines_outside(lines, taken);
    if (rest.amounts > 0)
        result.outside.push_back({page, text_to_grid(layout_text_apart(rest.lines)), rest.amounts});
}

}  // namespace

extraction_result extract_pdf(const std::string& path, const profile_pass_fn& profile_pass,
                              const extract_watch& watch) {
    extraction_result result;
    bool any_text = false;
    std::vector<int> awaiting_ocr;
    std::vector<std::string> text_pieces;
    int pages = 0;
    {
        const pdf_document doc = pdf_open(path);
        pages = pdf_page_count(doc);
        // The pages a damaged tree only claims are named, and the others read.
        if (const int claimed = pdf_claimed_page_count(doc); claimed > pages)
            result.missing_pages = std::pair(pages + 1, claimed);
        for (int i = 0; i < pages; ++i) {
            const int pi = i + 1;
            if (watch.on_page && watch.on_page(pi, pages, false)) throw work_stopped();
            // The page's content is read once; a failure to read it is ignored for the
            // document text but ends the extraction at the table search.
            std::optional<page_content> content;
            std::exception_ptr content_error;
            try {
                content = pdf_read_page(doc, i);
            } catch (...) {
                content_error = std::current_exception();  // thrown again below
            }
            std::vector<text_line> lines;
            std::string plain;
            try {
                if (content) {
                    lines = glyphs_to_lines(content->glyphs);
                    plain = plain_text(lines);
                    text_pieces.push_back(plain);
                }
            } catch (...) {
                log_failure("Sayfa " + std::to_string(pi) + " metni belge metnine katılamadı",
                            current_reason());
            }
            if (content_error) std::rethrow_exception(content_error);

            if (lines.empty() && !content->glyphs.empty()) lines = glyphs_to_lines(content->glyphs);
            std::vector<sheet> made =
                page_sheets(pi, page_tables(*content, lines), lines, "table", "text");
            if (made.empty()) awaiting_ocr.push_back(pi);
            any_text = any_text || !made.empty();
            tell_outside(pi, lines, made, result);
            for (sheet& s : made) result.sheets.push_back(std::move(s));
        }
    }

    if (!awaiting_ocr.empty() && ocr_available()) {
        ocr_watch follow;
        if (watch.on_page)
            follow.before_page = [&](int p) { return watch.on_page(p, pages, true); };
        follow.stop = watch.stop;
        try {
            std::vector<ocr::page_lines> read;
            result.ocr_failed =
                ocr_pass(path, awaiting_ocr, result.sheets, result.ocr_used, follow, &read);
            for (const auto& p : read) tell_outside(p.page, p.lines, result.sheets, result);
            std::stable_sort(result.outside.begin(), result.outside.end(),
                             [](const auto& a, const auto& b) { return a.page < b.page; });
        } catch (const work_stopped&) {
            throw;
        } catch (...) {
            // The pass could not start: every page it was to read failed for the same reason.
            log_failure("OCR başlatılamadı", current_reason());
            const std::string why = current_message("Metin tanıma başlatılamadı.");
            for (int p : awaiting_ocr) result.ocr_failed.push_back({p, why});
        }
    }

    if (profile_pass) {
        try {
            std::vector<sheet> sheets = result.sheets;
            std::optional<std::string> profile;
            profile_pass(join_lines(text_pieces), sheets, profile);
            if (profile) {
                result.sheets = std::move(sheets);
                result.profile = std::move(profile);
            }
        } catch (...) {
            // The profiles are an extra: the sheets read so far stand.
            log_failure("Tedarikçi biçimi uygulanamadı", current_reason());
        }
    }

    result.scanned = !any_text && !result.ocr_used;
    result.ocr_available = ocr_available();
    return result;
}

}  // namespace extraction
