// Failures that carry, beside the user's Turkish message, a library's own reason.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// what() is the Turkish message shown to users; `detail` is the underlying library's own
// reason (often English), for developers and the service's log; empty when there is none.
struct detailed_error : std::runtime_error {
    explicit detailed_error(const std::string& message, std::string why = {})
        : std::runtime_error(message), detail(std::move(why)) {}
    std::string detail;
};

}  // namespace engine
