#pragma once

#include "platform/linux/UniqueFd.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace quorandel::platform_linux {

// Lines to standard error that never block the program. A pipe or terminal is written through a
// non-blocking description of its own (the one the program inherited, shared with the shell, keeps its
// flags), a socket with non-blocking sends. When the reader does not keep up, lines are dropped and
// counted, and the next line that gets through is preceded by a line saying how many were dropped. A line
// the reader took only in part is finished before any other line, so lines never interleave.
// Safe to call from any thread.
class StderrWriter {
public:
    // fd: where the lines go; the writer does not own it.
    explicit StderrWriter(int fd);
    ~StderrWriter();
    StderrWriter(const StderrWriter&) = delete;
    StderrWriter& operator=(const StderrWriter&) = delete;

    // Writes line and a line end; when it cannot go now, drops it.
    void writeLine(std::string_view line);
    // Lines dropped since the last one that got through.
    std::size_t dropped() const;

    // The program's standard error, set up at first use.
    static StderrWriter& standardError();

private:
    enum class Mode { Plain, Socket, PollGuarded };
    // Writes what it can of text without blocking; the number of bytes written.
    std::size_t writeSome(std::string_view text);
    bool finishPending();

    mutable std::mutex mutex_;
    int fd_;
    // A non-blocking description of the same pipe or terminal; none when it could not be opened.
    UniqueFd own_;
    Mode mode_ = Mode::Plain;
    // The rest of a line that a full pipe took only in part.
    std::string pending_;
    std::size_t dropped_ = 0;
};

} // namespace quorandel::platform_linux
