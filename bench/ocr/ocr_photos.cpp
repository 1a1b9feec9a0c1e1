// Phone photos of receipts made here (a thermal-printer face on wood, a grey table or in a
// hand; tilted, some turned far, crumpled, unevenly lit, colour cast, glare, JPEG, some stored
// sideways with an EXIF tag and some without), read back through extract_pdf and compared with
// plain Tesseract run on the photo itself (the best of page modes 3, 4 and 6). Prints per photo and
// overall: item lines right (name, rate and amount each a cell of one row), amounts right (each
// amount a cell of the row of its name or label), junk rows (rows sharing no word with the
// receipt), seconds. Usage: ocr_photos [FIRST_SEED] [COUNT] [KEEP_DIR]   (defaults 1, 6); SHOW=1
// prints the rows read (with TWIN=1 those of the digital receipt instead), MISSES=1 the receipt's
// lines that came back wrong, PLAIN=0 leaves plain Tesseract out (a quicker run of ours alone).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cells/grid.hpp"
#include "extraction/extract.hpp"
#include "fixture_photo.hpp"
#include "platform/platform.hpp"
#include "temp_dir.hpp"

using cells::grid;

namespace {

struct score {
    int items = 0, items_right = 0, amounts = 0, amounts_right = 0, junk = 0;
};

std::set<std::string> words_of(const std::string& s) {
    std::set<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;)
        if (w.size() >= 2) out.insert(w);
    return out;
}

// Every printed line of the receipt, for telling its rows from junk.
std::set<std::string> receipt_words(const fixture::receipt& r) {
    std::set<std::string> out;
    auto add = [&](const std::string& s) { out.merge(words_of(s)); };
    for (const auto& h : r.heading) add(h);
    for (const auto& it : r.items) add(it.name + " " + it.rate + " " + it.amount);
    for (const auto& [label, amount] : r.totals) add(label + " " + amount);
    add("TEŞEKKÜR EDERİZ");
    return out;
}

// Our rows: a line is right when one row holds each of its parts as a whole cell.
score score_rows(const fixture::receipt& r, const std::vector<grid>& sheets) {
    score s;
    const auto has_row = [&](const std::vector<std::string>& parts) {
        for (const auto& g : sheets)
            for (const auto& row : g) {
                bool all = true;
                for (const auto& p : parts) {
                    bool found = false;
                    for (const auto& c : row) found = found || c == p;
                    all = all && found;
                }
                if (all) return true;
            }
        return false;
    };
    const bool show = std::getenv("MISSES") != nullptr;
    for (const auto& it : r.items) {
        ++s.items, ++s.amounts;
        const bool right = has_row({it.name, it.rate, it.amount});
        s.items_right += right;
        s.amounts_right += has_row({it.name, it.amount});
        if (show && !right)
            std::printf("  missed: [%s] [%s] [%s]\n", it.name.c_str(), it.rate.c_str(),
                        it.amount.c_str());
    }
    for (const auto& [label, amount] : r.totals) {
        const bool right = has_row({label, amount});
        ++s.amounts, s.amounts_right += right;
        if (show && !right) std::printf("  missed: [%s] [%s]\n", label.c_str(), amount.c_str());
    }
    const auto known = receipt_words(r);
    for (const auto& g : sheets)
        for (const auto& row : g) {
            bool shared = false;
            for (const auto& c : row)
                for (const auto& w : words_of(c)) shared = shared || known.count(w);
            s.junk += !shared;
        }
    return s;
}

// Plain Tesseract's text: a line is right when one line holds its parts in order.
score score_text(const fixture::receipt& r, const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const auto has_line = [&](const std::vector<std::string>& parts) {
        for (const auto& l : lines) {
            size_t at = 0;
            bool all = true;
            for (const auto& p : parts) {
                const size_t f = l.find(p, at);
                if (f == std::string::npos) {
                    all = false;
                    break;
                }
                at = f + p.size();
            }
            if (all) return true;
        }
        return false;
    };
    score s;
    for (const auto& it : r.items) {
        ++s.items, ++s.amounts;
        s.items_right += has_line({it.name, it.rate, it.amount});
        s.amounts_right += has_line({it.name, it.amount});
    }
    for (const auto& [label, amount] : r.totals)
        ++s.amounts, s.amounts_right += has_line({label, amount});
    return s;
}

fixture::photo_setup setup_for(unsigned seed) {
    fixture::photo_setup s;
    s.seed = seed;
    s.back = static_cast<fixture::backdrop>(seed % 3);
    // Every fourth stored sideways with its EXIF tag, every fourth without one (either way).
    s.sideways = seed % 4 == 3 || seed % 4 == 1;
    s.exif = seed % 4 == 3;
    s.clockwise = seed % 8 == 5;
    // Most lie turned a few degrees, every fifth 25-40 degrees.
    s.turn = seed % 5 == 4 ? (seed % 2 ? 1 : -1) * (25.0 + 5 * (seed % 4))
                           : static_cast<double>(static_cast<int>(seed * 7 % 11) - 5);
    s.tilt = 0.03 + 0.01 * (seed % 5);
    s.light_low = 0.6 + 0.05 * (seed % 4);
    s.cast = seed % 2 ? std::array{1.0, 0.92, 0.78} : std::array{0.85, 0.95, 1.0};
    s.jpeg_quality = 70 + static_cast<int>(seed % 3) * 10;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned first = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1;
    const unsigned count = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 6;
    testsupport::temp_dir tmp;
    const std::string dir = argc > 3 ? argv[3] : tmp.path.string();
    score ours_all, plain_all;
    double seconds = 0;
    for (unsigned seed = first; seed < first + count; ++seed) {
        const fixture::receipt r = fixture::make_receipt(seed);
        const std::string base = dir + "/receipt" + std::to_string(seed);
        fixture::write_pdf(base + "-digital.pdf", {fixture::receipt_page(r)});
        const fixture::page photo = fixture::photo_page(base + "-digital.pdf", setup_for(seed));
        fixture::write_pdf(base + "-photo.pdf", {photo});
        testsupport::write_file(base + ".jpg", photo.images.at(0).bytes);

        const auto t0 = std::chrono::steady_clock::now();
        const auto result = extraction::extract_pdf(base + "-photo.pdf");
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        seconds += took;
        std::vector<grid> sheets;
        for (const auto& sh : result.sheets) sheets.push_back(sh.rows);
        const score ours = score_rows(r, sheets);
        // The photo as stored (a sideways one is read sideways, as Tesseract is given it), in
        // the page modes that suit a receipt best: the best of them is the one compared.
        score theirs;
        const char* plain_env = std::getenv("PLAIN");
        const bool plain_too = !plain_env || std::string(plain_env) != "0";
        for (const char* psm : {"3", "4", "6"}) {
            if (!plain_too) break;
            const auto plain =
                platform::run_capture({platform::find_in_path("tesseract"), base + ".jpg", "stdout",
                                       "-l", "tur+eng", "--psm", psm},
                                      "");
            const score s = score_text(r, plain.out);
            if (s.items_right + s.amounts_right >= theirs.items_right + theirs.amounts_right)
                theirs = s;
        }
        std::printf(
            "seed %u (%s%s%s): items %d/%d amounts %d/%d junk %d, %.1f s | plain tesseract: "
            "items %d/%d amounts %d/%d\n",
            seed,
            seed % 3 == 0   ? "wood"
            : seed % 3 == 1 ? "grey table"
                            : "hand",
            seed % 4 == 3   ? ", sideways"
            : seed % 4 == 1 ? ", sideways untagged"
                            : "",
            seed % 5 == 4 ? ", turned far" : "", ours.items_right, ours.items, ours.amounts_right,
            ours.amounts, ours.junk, took, theirs.items_right, theirs.items, theirs.amounts_right,
            theirs.amounts);
        if (std::getenv("SHOW"))
            for (const auto& sh : std::getenv("TWIN")
                                      ? extraction::extract_pdf(base + "-digital.pdf").sheets
                                      : result.sheets) {
                std::printf("  %s\n", sh.name.c_str());
                for (const auto& row : sh.rows) {
                    std::string line;
                    for (const auto& c : row) line += "[" + c + "] ";
                    std::printf("    %s\n", line.c_str());
                }
            }
        for (auto* acc : {&ours_all, &plain_all}) {
            const score& s = acc == &ours_all ? ours : theirs;
            acc->items += s.items, acc->items_right += s.items_right;
            acc->amounts += s.amounts, acc->amounts_right += s.amounts_right;
            acc->junk += s.junk;
        }
    }
    const auto pct = [](int a, int b) { return b ? 100.0 * a / b : 0.0; };
    std::printf(
        "overall: item lines %.1f %% (plain tesseract %.1f %%), amounts %.1f %% (plain "
        "%.1f %%), junk rows %d, %.1f s a photo\n",
        pct(ours_all.items_right, ours_all.items), pct(plain_all.items_right, plain_all.items),
        pct(ours_all.amounts_right, ours_all.amounts),
        pct(plain_all.amounts_right, plain_all.amounts), ours_all.junk,
        count ? seconds / count : 0);
    return 0;
}
