#include "platform/shared_limit.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace platform {

namespace {

// A waiting holder looks again this often: a place is held for seconds (a Tesseract run), so
// the wait costs nothing next to it.
constexpr auto RETRY_AFTER = std::chrono::milliseconds(20);

// Place k is byte k of the file, locked for writing. Open file description locks belong to the
// description, not to the process: threads of one process exclude each other as processes do.
bool take(int fd, unsigned k, bool& failed) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(k);
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    failed = errno != EAGAIN && errno != EACCES && errno != EINTR;
    return false;
}

}  // namespace

shared_place::shared_place(const std::string& lock_file, unsigned count,
                           const std::function<bool()>& stop) {
    if (lock_file.empty() || count == 0) return;
    fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool failed = fd_ < 0;
    while (!failed) {
        for (unsigned k = 0; k < count && !failed; ++k)
            if (take(fd_, k, failed)) return;
        if (failed) break;
        if (stop && stop()) {
            stopped_ = true;
            break;
        }
        std::this_thread::sleep_for(RETRY_AFTER);
    }
    if (failed)
        std::fprintf(stderr, "varneko: %s not usable as a shared limit (%s); going on without it\n",
                     lock_file.c_str(), std::strerror(errno));
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Closing the description gives its place back.
shared_place::~shared_place() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
