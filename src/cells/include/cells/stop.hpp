// Stopping long work when the user asks for it.
#pragma once

#include <stdexcept>

namespace cells {

// Thrown by work that was asked to stop. Steps that swallow their own failures let it pass.
struct work_stopped : std::runtime_error {
    work_stopped() : std::runtime_error("İptal edildi.") {}
};

}  // namespace cells
