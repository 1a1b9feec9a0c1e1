/*
 * Runs a Python script as a child process and parses what it prints as JSON. Single files, lists
 * and in-memory workbooks all end up in one function that builds the command, collects the output
 * and checks the exit status.
 */
#include "workbook_reader.hpp"

#include <stdio.h>
#include <sys/wait.h>

#include <stdexcept>

#include "temp_dir.hpp"

namespace testsupport {

namespace {

nlohmann::json run_reader(const std::vector<std::string>& paths, bool values_only = false) {
    std::string command = "/usr/bin/python3 '" DUMP_WORKBOOK "'";
    if (values_only) command += " --values";
    for (const auto& path : paths) command += " '" + path + "'";
    // Error output joins the same pipe, so the exception below can show why the script failed.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot start the workbook reader");
    std::string out;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    // Called only after the output is read to its end, since a child blocked on a full pipe would
    // never exit.
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("workbook reader failed on " + paths.front() + "...: " + out);
    }
    return nlohmann::json::parse(out);
}

}  // namespace

nlohmann::json read_workbook(const std::string& path) { return run_reader({path}); }

std::vector<nlohmann::json> read_workbooks(const std::vector<std::string>& paths,
                                           bool values_only) {
    // Must come first: the failure message takes paths.front().
    if (paths.empty()) return {};
    // For one path the script's output is the record itself, not an array, so it is wrapped here.
    if (paths.size() == 1) return {run_reader(paths, values_only)};
    return run_reader(paths, values_only).get<std::vector<nlohmann::json>>();
}

nlohmann::json read_workbook_bytes(const std::string& bytes) {
    temp_dir dir;
    write_file(dir / "book.xlsx", bytes);
    return read_workbook(dir / "book.xlsx");
}

}  // namespace testsupport
