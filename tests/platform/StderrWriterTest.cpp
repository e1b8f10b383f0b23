#include "platform/linux/StderrWriter.h"

#include "platform/linux/UniqueFd.h"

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

TEST(StderrWriterTest, AFullPipeDropsLinesAndTheNextLineThroughCountsThem) {
    Pipe pipe;
    StderrWriter writer(pipe.writer.get());
    constexpr int total = 5000;
    // Far more than a pipe holds; none of it may block.
    for (int i = 0; i < total; ++i)
        writer.writeLine("line " + std::to_string(i) + " " + std::string(100, 'x'));
    ASSERT_GT(writer.dropped(), 0u);
    const std::size_t dropped = writer.dropped();
    // The descriptor shared with whoever started the program keeps blocking.
    EXPECT_EQ(::fcntl(pipe.writer.get(), F_GETFL) & O_NONBLOCK, 0);

    const auto before = lines(pipe.drain());
    writer.writeLine("after");
    const auto after = lines(pipe.drain());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], "quorandel: " + std::to_string(dropped) + " lines dropped: standard error was full");
    EXPECT_EQ(after[1], "after");
    // What got through came whole and in order, and with the dropped ones makes the total.
    EXPECT_EQ(before.size() + dropped, static_cast<std::size_t>(total));
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], "line " + std::to_string(i) + " " + std::string(100, 'x'));
    EXPECT_EQ(writer.dropped(), 0u);
}

TEST(StderrWriterTest, ALineLongerThanThePipeIsFinishedBeforeTheNext) {
    Pipe pipe;
    StderrWriter writer(pipe.writer.get());
    const std::string longLine(200 * 1024, 'y');
    writer.writeLine(longLine);
    std::string out = pipe.drain();
    // Still more to go: a line that starts is finished before any other, so this one waits.
    writer.writeLine("dropped while the long line is unfinished");
    out += pipe.drain();
    for (int i = 0; i < 8 && out.size() < longLine.size() + 1; ++i) {
        writer.writeLine("next");
        out += pipe.drain();
    }
    ASSERT_GE(out.size(), longLine.size() + 1);
    EXPECT_EQ(out.substr(0, longLine.size() + 1), longLine + "\n");
    const auto rest = lines(out.substr(longLine.size() + 1));
    ASSERT_FALSE(rest.empty());
    EXPECT_NE(rest.front().find("dropped: standard error was full"), std::string::npos);
    EXPECT_EQ(rest.back(), "next");
}

} // namespace
} // namespace quorandel::testing
