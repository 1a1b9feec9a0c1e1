// Is this data? What it takes for rows of cells to be a table and not prose, a form, an
// address or a chart's scattered labels: precision first.

#include <algorithm>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"

namespace reader::tables::aligned {

namespace {

bool filled(const std::optional<std::string>& c) { return c && !c->empty(); }

size_t filled_in(const std::vector<std::optional<std::string>>& row) {
    return static_cast<size_t>(std::count_if(row.begin(), row.end(), filled));
}

// Per column, what its cells hold; over the whole, how many cells are filled.
struct column_counts {
    std::vector<size_t> nonempty, numbers, words, sentences, labels;
    size_t all_nonempty = 0;
};

column_counts count_columns(const cell_grid& rows, size_t cols) {
    column_counts k;
    for (auto* v : {&k.nonempty, &k.numbers, &k.words, &k.sentences, &k.labels}) v->assign(cols, 0);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t c = 0; c < cols; ++c) {
            const auto& cell = rows[i][c];
            if (!filled(cell)) continue;
            ++k.all_nonempty;
            ++k.nonempty[c];
            k.words[c] += grouped_number(*cell) ? 1 : word_count(*cell);
            k.sentences[c] += ends_sentence(*cell);
            k.labels[c] += cell->back() == ':' || cell->find(": ") != std::string::npos;
            // The first row may be a header: its numbers make no column of numbers.
            if (i > 0) k.numbers[c] += numeric(*cell) && !list_marker(*cell);
        }
    return k;
}

// Two columns of which one runs like prose: numbered lines of a transcript, a list. Labels with
// amounts from the first line on and no header: the totals under an invoice, a statement's
// summary; entries each with its date (certificates, events) are a list.
std::optional<std::string> not_a_pair(const cell_grid& rows, size_t numeric_columns,
                                      size_t long_columns) {
    const size_t nrows = rows.size();
    if (nrows < pair_min_rows) return "two columns, fewer than four rows";
    const bool all_dated = std::all_of(rows.begin(), rows.end(), [](const auto& r) {
        return !r[1] || r[1]->empty() || dated(*r[1]);
    });
    if (nrows < totals_max_rows && rows[0][1] && numeric(*rows[0][1]) && rows[0][0] &&
        !numeric(*rows[0][0]) && !all_dated)
        return "two columns, a few labels with amounts";
    if (numeric_columns == 0) return "two columns, no numbers";
    if (long_columns > 0) return "two columns, one of long lines";
    return std::nullopt;
}

}  // namespace

// A small box of labels with amounts: every row a label and a Turkish amount with its kuruş,
// the amounts flush right (a statement's summary beside its table, a slip's totals box). The
// lines of a letterhead or an address carry phone, tax and account numbers and dates, and
// labels with colons: none of them is such a box.
bool label_amount_box(const cell_grid& rows) {
    if (rows.size() < box_min_rows || rows.size() >= totals_max_rows || rows[0].size() != 2)
        return false;
    // A statement's summary may give a date among its amounts ("Son Ödeme Tarihi").
    size_t amounts = 0;
    const bool pairs = std::all_of(rows.begin(), rows.end(), [&](const auto& r) {
        if (!filled(r[0]) || !filled(r[1]) || numeric(*r[0]) || r[0]->back() == ':') return false;
        amounts += turkish_amount(*r[1]);
        return turkish_amount(*r[1]) || dated(*r[1]);
    });
    return pairs && amounts + box_dates_at_most >= rows.size();
}

std::optional<std::string> not_data(const cell_grid& rows, size_t least_rows,
                                    bool amounts_flush_right) {
    if (amounts_flush_right && label_amount_box(rows)) return std::nullopt;
    const size_t nrows = rows.size();
    if (nrows < least_rows)
        return least_rows == min_rows ? "fewer than three rows" : "fewer than two rows";
    const size_t cols = rows[0].size();
    const column_counts k = count_columns(rows, cols);
    size_t numeric_columns = 0, long_columns = 0, short_columns = 0, sentence_cells = 0;
    for (size_t c = 0; c < cols; ++c) {
        if (k.nonempty[c] == 0) return "an empty column";
        const double body = static_cast<double>(k.nonempty[c] - filled(rows[0][c]));
        const double mean_words =
            static_cast<double>(k.words[c]) / static_cast<double>(k.nonempty[c]);
        // One number makes no column of numbers (a stray "< 0" in a figure's labels).
        numeric_columns +=
            k.numbers[c] >= 2 && static_cast<double>(k.numbers[c]) >= number_column.value() * body;
        long_columns += mean_words >= long_words;
        short_columns += mean_words <= short_words;
        sentence_cells += k.sentences[c];
    }
    // Columns of long lines outnumbering those of numbers: prose set in columns.
    if (long_columns >= 2 && long_columns > numeric_columns) return "prose: columns of long lines";
    if (prose_sentences.den * sentence_cells > prose_sentences.num * k.all_nonempty)
        return "prose: sentences";
    // Labels and their values ("Fatura No:", "IBAN: TR12 ..."): a form or an address block.
    for (size_t c = 0; c < cols; ++c)
        if (k.labels[c] >= 2 && 2 * k.labels[c] >= k.nonempty[c]) return "labels and values";
    if (2 * k.all_nonempty < nrows * cols) return "fewer than half the cells filled";
    // Rows of one cell each, mostly: labels of a chart beside its legend, not a table.
    const size_t single = static_cast<size_t>(
        std::count_if(rows.begin(), rows.end(), [](const auto& r) { return filled_in(r) == 1; }));
    if (2 * single > nrows) return "most rows hold a single cell";
    // A few rows must fill their grid: labels scattered over a chart fill a column here, a
    // column there.
    if (nrows < few_rows) {
        for (size_t c = 0; c < cols; ++c)
            if (2 * k.nonempty[c] < nrows) return "a few rows with a column half empty";
        for (const auto& r : rows)
            if (filled_in(r) < 2) return "a few rows, one with a single cell";
    }
    if (cols == 2) return not_a_pair(rows, numeric_columns, long_columns);
    if (numeric_columns == 0) {
        // Without numbers only a list of short entries (names, places, codes) is data: columns
        // of running text, however narrow, are prose.
        if (nrows < list_min_rows) return "no numbers, fewer than five rows";
        if (short_columns < cols) return "no numbers, a column of long lines";
        for (size_t c = 0; c < cols; ++c)
            if (2 * k.nonempty[c] < nrows) return "no numbers, a column half empty";
    }
    return std::nullopt;
}

}  // namespace reader::tables::aligned
