// Writing files whole, and creating a file under the first free name.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Writes all of `bytes` to `path`, creating or replacing it. Throws std::runtime_error
// ("<system message>: '<path>'") on failure.
void write_file(const std::string& path, const std::string& bytes);

// Creates the first of candidate(1), candidate(2), ... that does not exist yet, in one step
// with the choice (so two writers never share a name), and writes `bytes` into it. Returns
// its path. On failure nothing is left and std::runtime_error is thrown as above.
std::string write_new_file(const std::function<std::string(int)>& candidate,
                           const std::string& bytes);

}  // namespace platform
