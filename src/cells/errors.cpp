// Failures that the program goes on after, said on stderr.
#include "cells/errors.hpp"

#include <cstdio>
#include <exception>

namespace cells {

namespace {

// Characters of a reason kept in one log line: a program's last messages, not its whole output.
constexpr std::size_t MAX_REASON = 400;

}  // namespace

void log_failure(const std::string& what, const std::string& why) {
    // One write, so that lines from several threads do not interleave.
    const std::string line = "varneko: " + what + ": " + one_line(why) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string current_reason() {
    try {
        throw;
    } catch (const detailed_error& e) {
        return e.detail.empty() ? e.what() : std::string(e.what()) + " (" + e.detail + ")";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "bilinmeyen bir hata";  // nothing says more; the caller tells what failed
    }
}

std::string current_message(const std::string& otherwise) {
    try {
        throw;
    } catch (const detailed_error& e) {
        return e.what();
    } catch (...) {
        return otherwise;  // a message not written for users; the caller logs the reason
    }
}

std::string one_line(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) out += (out.empty() ? "" : " | ") + line;
        at = end + 1;
    }
    if (out.size() > MAX_REASON) {
        std::size_t from = out.size() - MAX_REASON;
        while (from < out.size() && (static_cast<unsigned char>(out[from]) & 0xC0) == 0x80) ++from;
        out = "…" + out.substr(from);
    }
    return out;
}

}  // namespace cells
