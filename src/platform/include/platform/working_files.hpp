// Files a process keeps only while it works on them (uploads, page images for OCR): named
// after their owner, so that those of a process that has ended can be told and removed.
#pragma once

#include <string>

namespace platform {

// This process's name on its working files: "<pid>-<start time>". The start time tells it
// from a later process that got the same pid.
std::string owner_tag();
// True when the process that `tag` names ("<pid>-<start>", or a bare "<pid>" of older files)
// has ended; a pid held now by a process started at another time counts as ended.
bool owner_gone(const std::string& tag);

// Removes the entries "_tmp_<kind>_<tag>_<random>[.<ext>]" of `dir` (files, or folders with
// all they hold) whose owner has ended. Entries of other names are left alone.
void remove_stale_working_files(const std::string& dir);

// Where working folders are made: the app's private folder, set once at start; the system's
// temporary folder until then.
void set_working_root(const std::string& dir);
std::string working_root();

// Makes a folder of ours alone (0700), "<root>/_tmp_<kind>_<tag>_XXXXXX", that stays listed
// until remove_working_dir (or remove_working_dirs) removes it with all it holds. Throws when
// none can be made.
std::string make_working_dir(const std::string& kind);
void remove_working_dir(const std::string& path);
// The same for a scope.
struct working_dir {
    std::string path;
    explicit working_dir(const std::string& kind);
    ~working_dir();
    working_dir(const working_dir&) = delete;
    working_dir& operator=(const working_dir&) = delete;
};
// Removes every working folder alive now: for the ways out of the process. Any thread.
void remove_working_dirs();

}  // namespace platform
