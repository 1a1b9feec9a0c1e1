// A limit that cooperating processes share through a lock file: at most `count` holders at once
// among all the processes that name the same file. A place is given back when its holder is
// destroyed, and by the system when the holding process dies, so a killed process holds none.
#pragma once

#include <functional>
#include <string>

namespace platform {

class shared_place {
  public:
    // Waits for one of `count` places of `lock_file` (made 0600 when missing), asking `stop`
    // between tries; a true answer gives up waiting and stopped() says so. An empty file name
    // is no limit; a file that cannot be used is no limit either, after a line on stderr.
    shared_place(const std::string& lock_file, unsigned count,
                 const std::function<bool()>& stop = {});
    ~shared_place();
    shared_place(const shared_place&) = delete;
    shared_place& operator=(const shared_place&) = delete;

    bool stopped() const { return stopped_; }

  private:
    int fd_ = -1;  // an open file description of its own: its lock is this holder's alone
    bool stopped_ = false;
};

}  // namespace platform
