// Currency and percent signs that Tesseract's models misread.
#include "cells/cells.hpp"
#include "ocr_stages.hpp"

namespace engine {

std::string _fix_signs(const std::vector<ocr_word>& words) {
    std::string out;
    for (const auto& w : words) {
        const std::string t = trim(w.text);
        if (t.empty()) continue;
        out += (out.empty() ? "" : " ") + t;
    }
    return out;
}

}  // namespace engine
