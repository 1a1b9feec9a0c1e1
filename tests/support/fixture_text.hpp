// Setting text for the drawn documents: widths, words, lines broken to a width.
#pragma once

#include <string>
#include <vector>

namespace fixture {

// Advance width of `s` in points at `size`, from per-character widths measured once.
double advance(const std::string& s, double size, const std::string& font);
// The words of `s`, split at spaces.
std::vector<std::string> words_of(const std::string& s);
// Lines of at most `width` points, broken between words; none for a text without words.
std::vector<std::string> wrap_lines(const std::string& s, double width, double size,
                                    const std::string& font);

}  // namespace fixture
