/*
 * Writes whole files through POSIX descriptors. Both public functions only differ in how they open
 * the file; the descriptor then belongs to fill, which closes it whether it succeeds or throws.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

[[noreturn]] void fail(int err, const std::string& path) {
    throw std::runtime_error(std::string(std::strerror(err)) + ": '" + path + "'");
}

// Writes and closes `fd`; on failure removes `path` and throws.
void fill(int fd, const std::string& path, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so `done` moves on by what it took and the loop
        // offers the rest.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Kept before close and unlink, which may overwrite errno. A return of 0 sets no
            // errno, hence EIO.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(path.c_str());
            fail(err, path);
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(path.c_str());
        fail(err, path);
    }
}

}  // namespace

void write_file(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(errno, path);
    fill(fd, path, bytes);
}

std::string write_new_file(const std::function<std::string(int)>& candidate,
                           const std::string& bytes) {
    for (int k = 1;; ++k) {
        std::string path = candidate(k);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only a taken name leads to the next number; an error such as a missing folder could
            // repeat for every k and never end the loop.
            if (errno == EEXIST) continue;
            fail(errno, path);
        }
        fill(fd, path, bytes);
        return path;
    }
}

}  // namespace platform
