// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/StderrWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorandel::platform_linux {

StderrWriter::StderrWriter(int fd) : fd_(fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return;
    if (S_ISSOCK(info.st_mode)) {
        mode_ = Mode::Socket;
        return;
    }
    if (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode))
        return; // a file, or nothing that can hold us up
    // Setting O_NONBLOCK on the inherited descriptor would change it for the shell and every command
    // that shares it; a description of our own changes nothing for them.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    own_.reset(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // Without it (no reader at the moment, no /proc) only what poll says fits is written.
    if (own_)
        fd_ = own_.get();
    mode_ = Mode::PollGuarded;
}

StderrWriter::~StderrWriter() {
    std::lock_guard lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!backlog_.empty() && mode_ != Mode::Plain && !writeBacklog()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        pollfd p{fd_, POLLOUT, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
    }
}

StderrWriter& StderrWriter::standardError() {
    static StderrWriter writer(STDERR_FILENO);
    return writer;
}

std::size_t StderrWriter::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void StderrWriter::setOnBacklog(std::function<void()> onBacklog) {
    std::lock_guard lock(mutex_);
    onBacklog_ = std::move(onBacklog);
}

bool StderrWriter::writeBacklog() {
    std::size_t written = 0;
    bool broken = false;
    while (written < backlog_.size()) {
        const char* data = backlog_.data() + written;
        std::size_t size = backlog_.size() - written;
        ssize_t count = 0;
        if (mode_ == Mode::Socket) {
            count = ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            if (mode_ == Mode::PollGuarded && !own_) {
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0)
                    break;
                // A pipe that polls writable takes this much without blocking.
                size = std::min<std::size_t>(size, PIPE_BUF);
            }
            count = ::write(fd_, data, size);
        }
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // Full (EAGAIN): the rest waits. Anything else: nobody will ever read it.
        broken = !(count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }
    backlog_.erase(0, written);
    if (broken) {
        dropped_ += static_cast<std::size_t>(std::count(backlog_.begin(), backlog_.end(), '\n'));
        backlog_.clear();
    }
    return broken;
}

bool StderrWriter::flush() {
    std::lock_guard lock(mutex_);
    writeBacklog();
    return backlog_.empty();
}

void StderrWriter::writeLine(std::string_view line) {
    std::function<void()> onBacklog;
    {
        std::lock_guard lock(mutex_);
        writeBacklog();
        std::string text;
        if (dropped_ > 0)
            text = "quorandel: " + std::to_string(dropped_) + (dropped_ == 1 ? " line" : " lines") +
                   " dropped: standard error was full\n";
        text.append(line);
        text.push_back('\n');
        if (!backlog_.empty() && backlog_.size() + text.size() > MaxBacklog) {
            ++dropped_;
            return;
        }
        const bool wasEmpty = backlog_.empty();
        backlog_ += text;
        dropped_ = 0;
        writeBacklog();
        if (wasEmpty && !backlog_.empty())
            onBacklog = onBacklog_;
    }
    if (onBacklog)
        onBacklog();
}

} // namespace quorandel::platform_linux
