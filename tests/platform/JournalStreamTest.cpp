// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/JournalStream.h"

#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quorandel {
namespace {

// Only the stream the variable names is the journal's: a file or pipe the program writes to instead
// (standard error redirected by whoever started it) gets plain lines.
TEST(JournalStream, TheVariableMustNameTheVeryDescriptor) {
    testing::TempDir dir;
    const int journal = ::open((dir.str() + "/journal").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int other = ::open((dir.str() + "/other").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(journal, 0);
    ASSERT_GE(other, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(journal, &info), 0);
    const std::string named = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);

    struct Case {
        std::string value;
        int fd;
        bool journal;
    };
    const Case cases[] = {
        {named, journal, true},        {named, other, false},
        {named + "x", journal, false}, {std::to_string(info.st_dev) + ":", journal, false},
        {"", journal, false},          {"junk", journal, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform_linux::isJournalStream(c.value.c_str(), c.fd), c.journal) << c.value;
    EXPECT_FALSE(platform_linux::isJournalStream(nullptr, journal));
    ::close(journal);
    ::close(other);
}

} // namespace
} // namespace quorandel
