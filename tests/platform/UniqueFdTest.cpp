// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace quorandel {
namespace {

using platform_linux::UniqueFd;

// A pipe whose read end tells whether every copy of the write end is closed (it hangs up then), so no
// test depends on which descriptor numbers are free.
struct Pipe {
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        read.reset(ends[0]);
        write = ends[1];
    }
    bool writerOpen() const {
        pollfd p{read.get(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }
    UniqueFd read;
    int write = -1;
};

TEST(UniqueFd, TheLastOwnerClosesAndNoOtherOne) {
    Pipe pipe;
    {
        UniqueFd first(pipe.write);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first);
        UniqueFd third;
        third = std::move(second);
        EXPECT_FALSE(second);
        UniqueFd& alias = third;
        third = std::move(alias); // onto itself: still held
        EXPECT_EQ(third.get(), pipe.write);
        EXPECT_TRUE(pipe.writerOpen());
    }
    EXPECT_FALSE(pipe.writerOpen());
}

TEST(UniqueFd, ReleaseGivesUpAndResetClosesWhatWasHeld) {
    Pipe released;
    int raw = -1;
    {
        UniqueFd owner(released.write);
        raw = owner.release();
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(released.writerOpen());
    ::close(raw);

    Pipe replaced;
    UniqueFd owner(replaced.write);
    owner.reset(replaced.write); // the same descriptor again: still held, not closed
    EXPECT_TRUE(replaced.writerOpen());
    owner.reset();
    EXPECT_FALSE(replaced.writerOpen());
}

} // namespace
} // namespace quorandel
