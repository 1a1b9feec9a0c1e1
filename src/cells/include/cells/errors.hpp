// Failures that carry, beside the user's Turkish message, a library's own reason.
#pragma once

#include <stdexcept>
#include <string>

namespace cells {

// what() is the Turkish message shown to users; `detail` is the underlying library's own
// reason (often English), for developers and the service's log; empty when there is none.
struct detailed_error : std::runtime_error {
    explicit detailed_error(const std::string& message, std::string why = {})
        : std::runtime_error(message), detail(std::move(why)) {}
    std::string detail;
};

// Writes one line on stderr for a failure the program goes on after: what failed and why.
void log_failure(const std::string& what, const std::string& why);
// Inside a catch: why the exception being handled happened, in one line: its message and a
// library's own reason when it carries one.
std::string current_reason();
// Inside a catch: the words for the user: our own Turkish message (a detailed_error's), else
// `otherwise`.
std::string current_message(const std::string& otherwise);
// Text of several lines (a program's error output) as one line, its end kept when it is long.
std::string one_line(const std::string& text);

}  // namespace cells
