// Setting text for the drawn documents; see fixture_text.hpp.
#include "fixture_text.hpp"

#include <map>
#include <utility>

#include "fixture_pdf.hpp"

namespace fixture {

// Measures each character once per font at size 1 and scales the sum, so a later call at another
// size reuses the cached widths.
double advance(const std::string& s, double size, const std::string& font) {
    static std::map<std::pair<std::string, std::string>, double> cache;
    double w = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Length of the UTF-8 character, from its lead byte: "Ş" starts with 0xC5 and takes 2
        // bytes. Splitting it would measure broken text.
        const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        auto [it, fresh] = cache.emplace(std::make_pair(font, s.substr(i, n)), 0.0);
        if (fresh) it->second = text_width(s.substr(i, n), 1, font);
        w += it->second;
        i += n;
    }
    return w * size;
}

std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        // Trailing spaces leave `j` equal to `i`, and no empty word is added.
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::vector<std::string> wrap_lines(const std::string& s, double width, double size,
                                    const std::string& font) {
    std::vector<std::string> out;
    std::string line;
    for (const std::string& word : words_of(s)) {
        const std::string longer = line.empty() ? word : line + " " + word;
        // The first word of a line is taken without measuring, so a word wider than `width` gets a
        // line to itself instead of an empty line before it.
        if (!line.empty() && advance(longer, size, font) > width) {
            out.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace fixture
