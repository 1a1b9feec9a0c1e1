// The options every program of ours answers the way command-line users expect.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The version of every program, from the build.
inline constexpr const char* VERSION = VARNEKO_VERSION;

// One line of a program's option list: the option as typed and what it does. A text of
// several lines ("\n" between them) continues under its first line.
struct usage_row {
    std::string_view option;
    std::string_view text;
};

// What a program says about itself; the help and version lines are added to `options`.
struct usage {
    std::string_view synopsis;       // what follows the program's name on the first line
    std::string_view description;    // the lines under it, each ending in "\n"
    std::vector<usage_row> options;  // the program's own, in the order shown
};

// The whole usage text: "Kullanım: <program> <synopsis>", the description, a blank line, and
// the options with "-h, --help" and "-V, --version" last, their texts in one column.
std::string usage_text(std::string_view program, const usage& u);

// Looks through args (args[0] is the program) for the standard options. "--help" or "-h":
// prints the usage text on stdout and gives 0; "--version" or "-V": prints
// "<program> <VERSION>" and gives 0; any other argument that starts with "-" and is not in
// `known`: prints "Bilinmeyen seçenek: …" and the usage text on stderr and gives 2. Otherwise
// nothing: the program goes on with its arguments unchanged.
std::optional<int> standard_options(const std::vector<std::string>& args, std::string_view program,
                                    const usage& u, const std::vector<std::string>& known = {});

}  // namespace platform
