#include "platform/linux/StderrWriter.h"

#include <algorithm>
#include <cerrno>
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
    if (own_) {
        fd_ = own_.get();
        return;
    }
    // No reader at the moment, or no /proc: write only what poll says fits.
    mode_ = Mode::PollGuarded;
}

StderrWriter::~StderrWriter() {
    std::lock_guard lock(mutex_);
    finishPending();
}

StderrWriter& StderrWriter::standardError() {
    static StderrWriter writer(STDERR_FILENO);
    return writer;
}

std::size_t StderrWriter::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::size_t StderrWriter::writeSome(std::string_view text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const char* data = text.data() + written;
        std::size_t size = text.size() - written;
        ssize_t count = 0;
        if (mode_ == Mode::Socket) {
            count = ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            if (mode_ == Mode::PollGuarded) {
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
        break; // full (EAGAIN), or the reader is gone
    }
    return written;
}

bool StderrWriter::finishPending() {
    if (pending_.empty())
        return true;
    pending_.erase(0, writeSome(pending_));
    return pending_.empty();
}

void StderrWriter::writeLine(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (!finishPending()) {
        ++dropped_;
        return;
    }
    std::string text;
    if (dropped_ > 0)
        text = "quorandel: " + std::to_string(dropped_) + (dropped_ == 1 ? " line" : " lines") +
               " dropped: standard error was full\n";
    text.append(line);
    text.push_back('\n');
    const std::size_t written = writeSome(text);
    if (written == 0) {
        ++dropped_;
        return;
    }
    dropped_ = 0;
    pending_ = text.substr(written);
}

} // namespace quorandel::platform_linux
