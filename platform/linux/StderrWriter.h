// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/UniqueFd.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace quorandel::platform_linux {

// Lines to standard error that never block the program. A pipe or terminal is written through a
// non-blocking description of its own (the one the program inherited, shared with the shell, keeps its
// flags), a socket with non-blocking sends. What the reader cannot take at once waits in a bounded
// backlog, written as the reader makes room (flush); a line that does not fit there is dropped and
// counted, and the next line that gets through is preceded by a line saying how many were dropped. Lines
// are always written whole and never interleave. Safe to call from any thread. SIGPIPE is to be ignored
// (ProgramSignals does), or a reader that is gone ends the process.
class StderrWriter {
public:
    // The most the backlog holds; a single longer line is still taken whole when the backlog is empty.
    static constexpr std::size_t MaxBacklog = 1024 * 1024;

    // fd: where the lines go; the writer does not own it.
    explicit StderrWriter(int fd);
    // Gives a backlog one last chance, waiting at most a second for the reader.
    ~StderrWriter();
    StderrWriter(const StderrWriter&) = delete;
    StderrWriter& operator=(const StderrWriter&) = delete;

    // Writes line and a line end, or queues them behind the backlog; drops them when the backlog is full.
    void writeLine(std::string_view line);
    // Writes what the reader takes now of the backlog; true when nothing is left.
    bool flush();
    // Lines dropped since the last one that got through.
    std::size_t dropped() const;

    // The descriptor written to, for an event loop to wait until it takes more; -1 when writes never
    // have to wait (a file).
    int waitableFd() const { return mode_ == Mode::Plain ? -1 : fd_; }
    // Called (with no lock held, from the writing thread) when lines are left in the backlog, so that
    // the event loop calls flush once waitableFd can take more.
    void setOnBacklog(std::function<void()> onBacklog);

    // The program's standard error, set up at first use.
    static StderrWriter& standardError();

private:
    enum class Mode { Plain, Socket, PollGuarded };
    // Writes what it can of the backlog without blocking; true when the reader is gone or broken.
    bool writeBacklog();

    mutable std::mutex mutex_;
    int fd_;
    // A non-blocking description of the same pipe or terminal; none when it could not be opened.
    UniqueFd own_;
    Mode mode_ = Mode::Plain;
    // Whole lines not yet written; the first may be written in part.
    std::string backlog_;
    std::size_t dropped_ = 0;
    std::function<void()> onBacklog_;
};

} // namespace quorandel::platform_linux
