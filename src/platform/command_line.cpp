#include "platform/command_line.hpp"

#include <algorithm>
#include <cstdio>

namespace platform {

std::optional<int> standard_options(const std::vector<std::string>& args, std::string_view program,
                                    std::string_view usage,
                                    const std::vector<std::string>& known) {
    const auto print = [](std::FILE* to, std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), to);
        std::fflush(to);
    };
    // Help and version win over everything else on the line, as users expect.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            print(stdout, usage);
            return 0;
        }
        if (args[i] == "--version" || args[i] == "-V") {
            print(stdout, std::string(program) + " " + VERSION + "\n");
            return 0;
        }
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 1 && a[0] == '-' && std::find(known.begin(), known.end(), a) == known.end()) {
            print(stderr, "Bilinmeyen seçenek: " + a + "\n\n");
            print(stderr, usage);
            return 2;
        }
    }
    return std::nullopt;
}

}  // namespace platform
