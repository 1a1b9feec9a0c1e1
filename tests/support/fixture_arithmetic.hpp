// Documents whose numbers carry arithmetic, each as a ruled table a reader gives back cell for
// cell: statements with a running balance (either sign convention, a "Devir" row, a second
// page that carries the balance over), invoices (quantity x price, a VAT and totals box) and
// price lists (list price, discount, net). A copy may have one number changed by hand.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "fixture_pdf.hpp"

namespace fixture {

struct arithmetic_document {
    std::string name;
    std::vector<page> pages;
    // Per page, the table's rows as printed (header first).
    std::vector<std::vector<std::vector<std::string>>> tables;
    // The kinds of relation the document carries, per page ("balance", "product", ...).
    std::vector<std::vector<std::string>> kinds;
    // Where the changed number is: page (from 0), row and column of its table.
    std::optional<std::array<std::size_t, 3>> changed;
    std::string title;           // printed over each page's table
    std::vector<double> widths;  // the table's column widths
};

// The documents for one seed; with `change`, each with one number of one page changed.
std::vector<arithmetic_document> arithmetic_documents(unsigned seed, bool change);

// A number in Turkish notation with two decimals: 1234.5 is "1.234,50".
std::string turkish_amount(long long cents);

}  // namespace fixture
