// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <dirent.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace quorandel::platform_linux {

// The one owner of a file descriptor in this layer: closes it when it goes, moves but never copies.
// -1 is "none".
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes the descriptor held (if any) and holds fd instead.
    void reset(int fd = -1) {
        if (fd_ >= 0 && fd_ != fd)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct DirCloser {
    void operator()(DIR* dir) const {
        if (dir != nullptr)
            ::closedir(dir);
    }
};
// An open directory stream; it owns its descriptor too.
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// A directory stream over fd, which it takes over; none (and fd closed) when it cannot be made.
inline UniqueDir dirStreamOf(UniqueFd fd) {
    UniqueDir dir(fd ? ::fdopendir(fd.get()) : nullptr);
    if (dir)
        fd.release();
    return dir;
}

} // namespace quorandel::platform_linux
