// Forms as report engines draw them: a tax accrual slip whose amounts table is one frame (a rule
// under its header, a narrow column headed by turned text, a TOPLAM row), and a form whose
// table is drawn as separate field boxes, and a ruled summary with open sides. Each varies with a
// seed: sizes, faces, columns, rows.
#pragma once

#include <string>
#include <vector>

#include "fixture_pdf.hpp"

namespace fixture {

// A page and the one table on it that a reader must give back, header row first.
struct form {
    page p;
    std::vector<std::vector<std::string>> table;
};

// Office, taxpayer and a small ruled table of the slip's number and date above the framed
// amounts table.
form tax_accrual_slip(unsigned seed);
// A title, lone field boxes (a taxpayer number, a date) and a table of field boxes: every
// header and value in a box of its own, a few points from the next.
form field_box_form(unsigned seed);

// A card statement's account summary drawn with open sides: rules under every row across the
// whole width, rules between the columns, none at the left of the labels or the right of the
// last amounts.
form card_summary(unsigned seed);

}  // namespace fixture
