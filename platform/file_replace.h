// Replacing a small file whole, the way the card saves: the card's saves
// and the host's own files (the window's state, new outputs) go through it.
// The game never includes this header.
//
// The new contents go to a temporary file in the same directory, are synced
// to disk and renamed over the old file, then the directory is synced, so a
// failed or interrupted replace leaves the old file whole. Programs sharing
// a directory take turns through an advisory lock (flock) on the directory
// itself, so no lock file shows there. Temporary files carry a mark of this
// program (a name no user gives a file and, where the file system keeps
// extended attributes, one of its own), and only files so marked are ever
// removed.
#pragma once

#include <string>
#include <string_view>

#include "platform/storage.h"

namespace platform {

// Replaces dir/name with `contents` as above, waiting about a second at
// most for the directory's lock. A plain file under the name passes its
// permissions on; anything else there (a link, a pipe) is replaced as it
// is, and what a link points to stays. `rule`, when given, decides under the lock,
// just before the rename, whether the old file may go. True when the file
// was replaced or the rule kept it; false with what went wrong in *problem
// (a few words and the system's reason), the old file then as it was.
bool replace_file(const std::string& dir, const std::string& name, std::string_view contents, ReplaceRule rule,
                  std::string* problem);

// Removes the temporary files of `name` in `dir` (of any name when `name`
// is empty) that replaces killed on the way left behind. Never waits: while
// a replace is under way there they stay for the next time.
void remove_stale_temporaries(const std::string& dir, const std::string& name);

// The lock a directory's replaces take turns by, held for the life of the
// object: a host that weighs a file of its own against the card's (the best
// run against the highscore) holds it, so that no save comes in between.
// Waited for as a replace waits for it.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& dir);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    // Held, or the file system keeps no locks (a replace goes on unlocked
    // there too); else false, with why in a few words.
    bool held() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

private:
    int fd_;
    std::string problem_;
};

// A new, empty file put in place of whatever stands under `name` in the
// directory (a file, a link: the link goes, what it pointed to stays), by a
// rename, and open for reading and writing. -1 with errno set when it
// cannot be made (a directory under the name, say).
int new_file_in_place(int dir_fd, const std::string& name);

// A new, empty, marked temporary file in the directory (open for reading and
// writing), for a file that is to be renamed over `name`; its name in
// *temp_name. -1 with errno set when it cannot be made.
int create_temporary(int dir_fd, const std::string& name, std::string* temp_name);

// From now on a wait for a directory's lock gives up at once: the program is
// ending on a signal. Safe to call from a signal handler.
void give_up_lock_waits();

}  // namespace platform
