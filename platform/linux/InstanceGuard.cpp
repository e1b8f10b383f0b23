#include "platform/linux/InstanceGuard.h"

#include "platform/linux/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorandel::platform_linux {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t HeaderSize = 12; // dwData (64-bit) and cbData (32-bit), little-endian
constexpr std::size_t MaxPeers = 16;

std::string errorText(int error) {
    return std::strerror(error);
}

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + errorText(error));
}

bool sameUser(int socket) {
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof(cred))
        return false;
    return cred.uid == ::geteuid();
}

sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        throw std::runtime_error("instance socket path is too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

// Waits for events on one descriptor until the deadline; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

void putLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t getLe(const std::string& in, std::size_t offset, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[offset + i]);
    return value;
}

} // namespace

struct InstanceGuard::Impl {
    struct Peer {
        UniqueFd fd;
        std::string buffer;
        Clock::time_point deadline;
    };

    UniqueFd lock;
    UniqueFd listener;
    UniqueFd wake;
    std::string socketPath;
    std::thread receiver;
    std::function<void(const platform::InstanceMessage&)> onMessage;
    std::chrono::milliseconds peerTimeout{};

    ~Impl() {
        if (receiver.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wake.get(), &one, sizeof(one));
            receiver.join();
        }
        if (listener)
            ::unlink(socketPath.c_str());
    }

    void run() {
        std::vector<Peer> peers;
        std::vector<pollfd> polled;
        for (;;) {
            polled.clear();
            polled.push_back({wake.get(), POLLIN, 0});
            polled.push_back({listener.get(), POLLIN, 0});
            auto nearest = Clock::time_point::max();
            for (const auto& peer : peers) {
                polled.push_back({peer.fd.get(), POLLIN, 0});
                nearest = std::min(nearest, peer.deadline);
            }
            const int timeout = peers.empty() ? -1 : remainingMs(nearest);
            const int ready = ::poll(polled.data(), polled.size(), timeout);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (polled[0].revents != 0)
                return;
            // Peers first: the indexes in polled match peers only before accept() adds to it.
            std::vector<bool> finished(peers.size(), false);
            for (std::size_t i = 0; i < peers.size(); ++i)
                if (polled[i + 2].revents != 0)
                    finished[i] = readFrom(peers[i]);
            const auto now = Clock::now();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < peers.size(); ++i)
                if (!finished[i] && peers[i].deadline > now)
                    peers[kept++] = std::move(peers[i]);
            peers.resize(kept);
            if (polled[1].revents != 0)
                acceptAll(peers);
        }
    }

    void acceptAll(std::vector<Peer>& peers) {
        for (;;) {
            UniqueFd peer(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!peer) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            if (peers.size() >= MaxPeers || !sameUser(peer.get()))
                continue;
            peers.push_back({std::move(peer), {}, Clock::now() + peerTimeout});
        }
    }

    // Reads what the peer has sent; true when the peer is done with (answered, malformed or gone).
    bool readFrom(Peer& peer) {
        for (;;) {
            std::size_t wanted = HeaderSize;
            if (peer.buffer.size() >= HeaderSize) {
                const auto cbData = getLe(peer.buffer, 8, 4);
                if (cbData > platform::MaxInstanceData)
                    return true;
                wanted = HeaderSize + cbData;
            }
            if (peer.buffer.size() == wanted) {
                deliver(peer);
                return true;
            }
            char chunk[4096];
            const auto count =
                ::read(peer.fd.get(), chunk, std::min(sizeof(chunk), wanted - peer.buffer.size()));
            if (count > 0) {
                peer.buffer.append(chunk, static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            return !(count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        }
    }

    void deliver(Peer& peer) {
        platform::InstanceMessage message;
        message.dwData = getLe(peer.buffer, 0, 8);
        message.data = peer.buffer.substr(HeaderSize);
        try {
            onMessage(message);
        } catch (...) {
            // The handler's failure is the handler's business; the receiver carries on.
        }
        const char reply = 0;
        [[maybe_unused]] const auto sent = ::send(peer.fd.get(), &reply, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
};

InstanceGuard::InstanceGuard(std::string folder) : InstanceGuard(std::move(folder), Timeouts{}) {}

InstanceGuard::InstanceGuard(std::string folder, Timeouts timeouts)
    : folder_(std::move(folder)), timeouts_(timeouts), impl_(std::make_unique<Impl>()) {}

InstanceGuard::~InstanceGuard() = default;

std::string InstanceGuard::InstanceFolder() {
    const uid_t uid = ::geteuid();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        struct stat info {};
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid)
            return runtime;
    }
    std::string temp = "/tmp";
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] == '/')
        temp = tmpdir;
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    const std::string folder = temp + "/quorandel-" + std::to_string(uid);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        fail("cannot create the instance folder " + folder, errno);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        fail("cannot inspect the instance folder " + folder, errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0)
        throw std::runtime_error("the instance folder " + folder +
                                 " is not a private folder of this user; remove it and start again");
    return folder;
}

bool InstanceGuard::resolveFolder() {
    if (!folder_.empty())
        return true;
    try {
        folder_ = InstanceFolder();
        return true;
    } catch (const std::exception& error) {
        lastError_ = error.what();
        return false;
    }
}

bool InstanceGuard::tryBecomeFirst() {
    if (impl_->lock)
        return true;
    lastError_.clear();
    heldElsewhere_ = false;
    if (!resolveFolder())
        return false;
    const std::string path = folder_ + "/" + platform::InstanceName + ".lock";
    UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        lastError_ = "cannot open " + path + ": " + errorText(errno);
        return false;
    }
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        heldElsewhere_ = errno == EWOULDBLOCK;
        lastError_ = heldElsewhere_ ? "another instance holds " + path
                                    : "cannot lock " + path + ": " + errorText(errno);
        return false;
    }
    impl_->lock = std::move(lock);
    return true;
}

void InstanceGuard::listen(std::function<void(const platform::InstanceMessage&)> onMessage) {
    if (!impl_->lock)
        throw std::logic_error("listen() needs the instance lock");
    if (impl_->receiver.joinable())
        throw std::logic_error("the instance receiver runs already");
    impl_->socketPath = folder_ + "/" + platform::InstanceName;
    const sockaddr_un address = socketAddress(impl_->socketPath);

    // We hold the lock, so a socket file left there belongs to an instance that has died.
    if (::unlink(impl_->socketPath.c_str()) != 0 && errno != ENOENT)
        fail("cannot remove the stale socket " + impl_->socketPath, errno);
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener)
        fail("cannot create the instance socket", errno);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        fail("cannot bind " + impl_->socketPath, errno);
    impl_->listener = std::move(listener);
    if (::chmod(impl_->socketPath.c_str(), 0600) != 0)
        fail("cannot restrict " + impl_->socketPath, errno);
    if (::listen(impl_->listener.get(), 8) != 0)
        fail("cannot listen on " + impl_->socketPath, errno);
    impl_->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!impl_->wake)
        fail("cannot create the receiver's wake-up descriptor", errno);
    impl_->onMessage = std::move(onMessage);
    impl_->peerTimeout = timeouts_.peer;
    impl_->receiver = std::thread([impl = impl_.get()] { impl->run(); });
}

bool InstanceGuard::send(const platform::InstanceMessage& message) {
    lastError_.clear();
    if (message.data.size() > platform::MaxInstanceData) {
        lastError_ = "the message is too large";
        return false;
    }
    if (!resolveFolder())
        return false;
    const std::string path = folder_ + "/" + platform::InstanceName;
    const sockaddr_un address = socketAddress(path);
    const auto deadline = Clock::now() + timeouts_.reply;

    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket) {
        lastError_ = "cannot create a socket: " + errorText(errno);
        return false;
    }
    // A full backlog refuses with EAGAIN; the receiver drains it soon. A missing or refusing socket is
    // one that the holder of the lock is still setting up. Either way, try again until the deadline.
    while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        const bool transient = error == EAGAIN || error == EINTR || error == ENOENT || error == ECONNREFUSED;
        if (!transient || Clock::now() >= deadline) {
            lastError_ = "no running instance answers at " + path + ": " + errorText(error);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(error == EINTR ? 0 : 20));
    }
    if (!sameUser(socket.get())) {
        lastError_ = "the instance socket " + path + " belongs to another user";
        return false;
    }

    std::string bytes;
    putLe(bytes, message.dwData, 8);
    putLe(bytes, message.data.size(), 4);
    bytes += message.data;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const auto count = ::send(socket.get(), bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (count > 0) {
            offset += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && errno == EAGAIN && waitFor(socket.get(), POLLOUT, deadline)) {
            continue;
        } else {
            lastError_ = "cannot send to the running instance";
            return false;
        }
    }
    for (;;) {
        if (!waitFor(socket.get(), POLLIN, deadline)) {
            lastError_ = "the running instance did not answer";
            return false;
        }
        char reply = 0;
        const auto count = ::read(socket.get(), &reply, 1);
        if (count == 1)
            return true;
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        lastError_ = "the running instance closed the connection without an answer";
        return false;
    }
}

} // namespace quorandel::platform_linux
