// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorandel::platform_linux {

// True when standard error is the system journal's stream: JOURNAL_STREAM ("device:inode", set by the
// service manager) names the very file standard error is. A child that inherited the variable but
// writes elsewhere (a terminal, a file) does not count.
bool standardErrorIsJournal();

// The same test on the variable's value and a descriptor.
bool isJournalStream(const char* journalStream, int fd);

} // namespace quorandel::platform_linux
