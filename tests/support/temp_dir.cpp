/*
 * Makes a uniquely named folder under the system's temporary path and deletes it on destruction,
 * with helpers that move whole files in and out as raw bytes and throw on failure.
 */
#include "temp_dir.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

temp_dir::temp_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varneko-test-XXXXXX").string();
    // Replaces the X's in place, so it needs a writable string.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

temp_dir::~temp_dir() {
    // Takes the error instead of an exception, which must not leave a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace testsupport
