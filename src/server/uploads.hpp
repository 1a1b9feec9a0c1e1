// Uploaded PDFs while they are read: a private folder for them, the files alive now, and their
// removal on every way out of the process that can still run code.
#pragma once

#include <string>

namespace server {

// $XDG_RUNTIME_DIR/varneko, else <temporary folder>/varneko-<uid>: created with mode 0700 and
// used only when it is a real folder of ours that nobody else can read. Throws otherwise.
std::string private_upload_dir();

// When that folder is refused: a fresh one of ours alone (0700), made in one step,
// "<temporary folder>/varneko-<uid>-<owner tag>-XXXXXX". Throws when none can be made.
std::string fallback_upload_dir();
// Removes such folders, with all they hold, of processes that have ended.
void remove_stale_fallbacks();

// Removes upload files and working folders ("_tmp_<kind>_<owner>_...") left in `dir` by a
// process that is gone.
void remove_stale_uploads(const std::string& dir);

// The name pattern of a new upload file for mkostemps: "{dir}/{prefix}{owner tag}_XXXXXX.pdf".
std::string upload_pattern(const std::string& dir, const std::string& prefix);

// Remembers a file until it is removed with remove_upload (or remove_uploads).
void track_upload(const std::string& path);
// Removes the file and forgets it. Failures are ignored.
void remove_upload(const std::string& path);

}  // namespace server
