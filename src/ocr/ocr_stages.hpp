// The OCR pass's stages: recognition of one page and rows rebuilt from word boxes.
// Private to the OCR unit and its tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ocr/ocr.hpp"
#include "reader/pdf.hpp"

namespace engine {

// One element of Tesseract's word data (a TSV row).
struct ocr_word {
    std::string text;
    int block_num = 0, par_num = 0, line_num = 0;
    int left = 0, top = 0, width = 0, height = 0;
};
struct ocr_cell {
    int x = 0;
    std::string text;
};

// Rebuilds rows and columns from word data alone.
grid _rows_from_words(const std::vector<ocr_word>& words);
std::vector<double> _cluster_columns(const std::vector<std::vector<ocr_cell>>& cells, double tol);
grid _merge_exclusive_cols(const grid& rows);
// Paints thin ruling lines (dark runs of half an inch or more) white, in place.
void _erase_rules(pixmap& pix, int dpi);
// Renders page idx, recognises it and rebuilds its grid (empty when recognition fails).
grid _ocr_page_rows(const pdf_document& doc, int idx, int dpi = 300,
                    const std::function<bool()>& stop = {});
// Stable sort by the page number in names beginning "S<digits>" (others count as page 0).
void _sort_by_page(std::vector<sheet>& sheets);

}  // namespace engine
