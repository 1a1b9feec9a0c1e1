#include "workbook_reader.hpp"

#include <stdio.h>
#include <sys/wait.h>

#include <stdexcept>

#include "temp_dir.hpp"

namespace testsupport {

nlohmann::json read_workbook(const std::string& path) {
    const std::string command = "/usr/bin/python3 '" DUMP_WORKBOOK "' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot start the workbook reader");
    std::string out;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("workbook reader failed on " + path + ": " + out);
    }
    return nlohmann::json::parse(out);
}

nlohmann::json read_workbook_bytes(const std::string& bytes) {
    temp_dir dir;
    write_file(dir / "book.xlsx", bytes);
    return read_workbook(dir / "book.xlsx");
}

}  // namespace testsupport
