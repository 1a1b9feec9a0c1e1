/*
 * Builds the usage text and answers the standard options before a program looks at its own
 * arguments. standard_options scans the arguments twice, first for help and version, then for
 * unknown options, and prints what usage_text builds. Its result is the exit code to end with, 0
 * or 2, and nullopt means the program goes on.
 */
#include "platform/command_line.hpp"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// Room between the longest option and the column of texts, and the indent of every row.
constexpr std::size_t TEXT_GAP = 3;
constexpr std::string_view ROW_INDENT = "  ";

const usage_row HELP_ROW{"-h, --help", "Bu yardımı gösterir."};
const usage_row VERSION_ROW{"-V, --version", "Sürümü gösterir."};

// Characters, not bytes: the column must line up under Turkish letters too.
std::size_t chars(std::string_view s) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "ö" is two bytes but
    // counts as one.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void print(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

}  // namespace

std::string usage_text(std::string_view program, const usage& u) {
    std::vector<usage_row> rows = u.options;
    rows.push_back(HELP_ROW);
    rows.push_back(VERSION_ROW);
    std::size_t width = 0;
    for (const auto& r : rows) width = std::max(width, chars(r.option));
    // Continuation lines start where the texts do: with "-V, --version" (13) as the longest
    // option, at 2 + 13 + 3 = 18 columns.
    const std::string indent = std::string(ROW_INDENT) + std::string(width + TEXT_GAP, ' ');

    std::string out = "Kullanım: " + std::string(program);
    if (!u.synopsis.empty()) out.append(" ").append(u.synopsis);
    // The description brings its own line ends, so the "\n" after it makes the blank line.
    out.append("\n").append(u.description).append("\n");
    for (const auto& r : rows) {
        // width is the maximum over these same rows, so the unsigned subtraction cannot wrap: "-h,
        // --help" (10) beside 13 gets 6 spaces.
        out += std::string(ROW_INDENT) + std::string(r.option) +
               std::string(width + TEXT_GAP - chars(r.option), ' ');
        std::string_view text = r.text;
        for (std::size_t nl; (nl = text.find('\n')) != std::string_view::npos;) {
            out += std::string(text.substr(0, nl)) + "\n" + indent;
            text.remove_prefix(nl + 1);
        }
        out += std::string(text) + "\n";
    }
    return out;
}

std::optional<int> standard_options(const std::vector<std::string>& args, std::string_view program,
                                    const usage& u, const std::vector<std::string>& known) {
    // Help and version win over everything else on the line, as users expect.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            print(stdout, usage_text(program, u));
            return 0;
        }
        if (args[i] == "--version" || args[i] == "-V") {
            print(stdout, std::string(program) + " " + VERSION + "\n");
            return 0;
        }
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" passes as an ordinary argument. The match is on the whole argument, so
        // "--x=1" is unknown even when `known` holds "--x".
        if (a.size() > 1 && a[0] == '-' &&
            std::find(known.begin(), known.end(), a) == known.end()) {
            print(stderr, "Bilinmeyen seçenek: " + a + "\n\n");
            print(stderr, usage_text(program, u));
            return 2;
        }
    }
    return std::nullopt;
}

}  // namespace platform
