// Which of a region's two readings is kept: the letters' marks of the one with more of them,
// the word spaces the page shows, and otherwise the surer reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr_stages.hpp"

using ocr::ocr_word;

namespace {

// Words on one line, each `{text, left, width}`, 30 px tall, read at `conf`.
struct at {
    const char* text;
    int left, width;
};
std::vector<ocr_word> line(std::initializer_list<at> words, double conf = 90) {
    std::vector<ocr_word> out;
    for (const auto& a : words) {
        ocr_word w;
        w.text = a.text;
        w.left = a.left, w.width = a.width, w.top = 100, w.height = 30, w.conf = conf;
        out.push_back(w);
    }
    return out;
}

std::string text_of(const std::vector<ocr_word>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w.text;
    return out;
}

}  // namespace

TEST(OcrReadings, MarksOfOneReadingAndSpacesThePageShowsAreKept) {
    struct {
        std::vector<ocr_word> fresh, kept;
        bool marks_only;
        const char* want;
    } cases[] = {
        // The cell cut close reads the cedilla the block reading dropped.
        {line({{"Çelik", 0, 100}}), line({{"Celik", 0, 100}}), true, "Çelik"},
        // It joins an amount and its unit the page shows 12 px apart...
        {line({{"200TL", 0, 100}}, 96), line({{"200", 0, 60}, {"TL", 72, 28}}), false, "200 TL"},
        // ...and the block reading joins words 13 px apart that the close cut parts.
        {line({{"Mal", 0, 50}, {"/", 63, 10}, {"Hizmet", 86, 90}}), line({{"Mal/Hizmet", 0, 176}}),
         true, "Mal / Hizmet"},
        // Marks from the one, spaces from the other.
        {line({{"YAĞFİLTRESİ", 0, 200}}), line({{"YAG", 0, 60}, {"FİLTRESİ", 74, 126}}), false,
         "YAĞ FİLTRESİ"},
        // A space put where the page shows letters touching is none.
        {line({{"KOKU", 0, 70}, {"ÇAM", 72, 50}}), line({{"KOKUÇAM", 0, 122}}), false, "KOKUÇAM"},
        // Other letters: the surer reading, unless only marks were to be taken.
        {line({{"KDV", 0, 60}, {"%", 74, 20}}, 95), line({{"KDV", 0, 60}}, 85), true, "KDV"},
        {line({{"KDV", 0, 60}, {"%", 74, 20}}, 95), line({{"KDV", 0, 60}}, 85), false, "KDV %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_of(ocr::preferred_reading(c.fresh, c.kept, c.marks_only)), c.want)
            << text_of(c.fresh) << " / " << text_of(c.kept);
    // A photo's mono letters stand a space's width apart: there the surer reading's spaces stay.
    EXPECT_EQ(text_of(ocr::preferred_reading(line({{"SU", 0, 40}, {"LT", 52, 40}}, 60),
                                             line({{"SULT", 0, 92}}, 90), false, false)),
              "SULT");
}
