// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/StderrWriter.h"

#include "platform/linux/UniqueFd.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorandel::testing {
namespace {

using platform_linux::StderrWriter;
using platform_linux::UniqueFd;

// A pipe whose reader the test holds and reads only when it chooses to.
struct Pipe {
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        reader.reset(ends[0]);
        writer.reset(ends[1]);
    }
    // Everything written so far.
    std::string drain() {
        const int flags = ::fcntl(reader.get(), F_GETFL);
        ::fcntl(reader.get(), F_SETFL, flags | O_NONBLOCK);
        std::string text;
        char chunk[65536];
        for (ssize_t n; (n = ::read(reader.get(), chunk, sizeof chunk)) > 0;)
            text.append(chunk, static_cast<std::size_t>(n));
        ::fcntl(reader.get(), F_SETFL, flags);
        return text;
    }
    UniqueFd reader;
    UniqueFd writer;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// A reader that stalls: what does not fit waits in a bounded backlog, the rest is dropped and counted.
TEST(StderrWriterTest, AStalledReaderDropsLinesAndTheNextLineThroughCountsThem) {
    Pipe pipe;
    StderrWriter writer(pipe.writer.get());
    int backlogs = 0;
    writer.setOnBacklog([&] { ++backlogs; });
    constexpr int total = 20000;
    const std::string filler(100, 'x');
    // Far more than the pipe and the backlog hold; none of it may block.
    for (int i = 0; i < total; ++i)
        writer.writeLine("line " + std::to_string(i) + " " + filler);
    EXPECT_EQ(backlogs, 1);
    const std::size_t dropped = writer.dropped();
    ASSERT_GT(dropped, 0u);
    // The descriptor shared with whoever started the program keeps blocking.
    EXPECT_EQ(::fcntl(pipe.writer.get(), F_GETFL) & O_NONBLOCK, 0);

    // The reader comes back: the backlog follows, whole lines in order.
    std::string text;
    do
        text += pipe.drain();
    while (!writer.flush());
    text += pipe.drain();
    const auto before = lines(text);
    EXPECT_EQ(before.size() + dropped, static_cast<std::size_t>(total));
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(before[i], "line " + std::to_string(i) + " " + filler);

    writer.writeLine("after");
    const auto after = lines(pipe.drain());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], "quorandel: " + std::to_string(dropped) + " lines dropped: standard error was full");
    EXPECT_EQ(after[1], "after");
    EXPECT_EQ(writer.dropped(), 0u);
}

// A reader that is slow but reads: a line longer than the pipe, and what follows it, arrive whole.
TEST(StderrWriterTest, ALineLongerThanThePipeArrivesWholeAndFirst) {
    Pipe pipe;
    StderrWriter writer(pipe.writer.get());
    const std::string longLine(200 * 1024, 'y');
    writer.writeLine(longLine);
    writer.writeLine("next");
    std::string out;
    do
        out += pipe.drain();
    while (!writer.flush());
    out += pipe.drain();
    EXPECT_EQ(out, longLine + "\nnext\n");
    EXPECT_EQ(writer.dropped(), 0u);
}

// Nobody will ever read: what waits is dropped at once instead of being kept. (The program ignores
// SIGPIPE, as here.)
TEST(StderrWriterTest, AReaderThatIsGoneLosesTheLinesWithoutAnError) {
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    Pipe pipe;
    StderrWriter writer(pipe.writer.get());
    pipe.reader.reset();
    writer.writeLine("lost");
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(writer.dropped(), 1u);
    std::signal(SIGPIPE, previous);
}

} // namespace
} // namespace quorandel::testing
