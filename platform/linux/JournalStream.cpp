// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/JournalStream.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace quorandel::platform_linux {

bool isJournalStream(const char* journalStream, int fd) {
    if (journalStream == nullptr)
        return false;
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
    char rest = 0;
    // The %c makes sscanf return 3 when anything follows the inode, so only an exact
    // "device:inode" returns 2. For example, "8:1234" passes, while "8:1234x" and "8" fail.
    if (std::sscanf(journalStream, "%" SCNuMAX ":%" SCNuMAX "%c", &device, &inode, &rest) != 2)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    return static_cast<std::uintmax_t>(info.st_dev) == device &&
           static_cast<std::uintmax_t>(info.st_ino) == inode;
}

bool standardErrorIsJournal() {
    // The environment and standard error are looked at afresh on each call.
    return isJournalStream(std::getenv("JOURNAL_STREAM"), STDERR_FILENO);
}

} // namespace quorandel::platform_linux
