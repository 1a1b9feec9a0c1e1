// The options every program of ours answers the way command-line users expect.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The version of every program, from the build.
inline constexpr const char* VERSION = VARNEKO_VERSION;

// Looks through args (args[0] is the program) for the standard options. "--help" or "-h":
// prints `usage` on stdout and gives 0; "--version" or "-V": prints "<program> <VERSION>" and
// gives 0; any other argument that starts with "-" and is not in `known`: prints `usage` on
// stderr and gives 2. Otherwise nothing: the program goes on with its arguments unchanged.
std::optional<int> standard_options(const std::vector<std::string>& args, std::string_view program,
                                    std::string_view usage,
                                    const std::vector<std::string>& known = {});

}  // namespace platform
