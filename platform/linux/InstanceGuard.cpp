// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/InstanceGuard.h"

#include "platform/linux/ErrnoCode.h"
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

// The frame header in front of each payload: readFrom takes bytes 8 to 11 as the payload length
// and deliver takes bytes 0 to 7 as dwData. For example, dwData 1 with 3 bytes of data travels as
// 12 + 3 = 15 bytes.
constexpr std::size_t HeaderSize = 12; // dwData (64-bit) and cbData (32-bit), little-endian
// acceptAll accepts any connection beyond this many peers and drops it straight away instead of
// queueing it.
constexpr std::size_t MaxPeers = 16;

using platform::InstanceError;
using platform::InstanceStep;
using Failure = platform::Result<void, InstanceError>;

// The failure of a step the system refused, with its errno (read before anything here may change it).
InstanceError failed(InstanceStep step, const std::string& path = {}, int error = errno) {
    // The default argument errno is evaluated at the call, so it is read before this body builds
    // any string that could change it.
    return {step, errnoCode(error), path};
}

// SO_PEERCRED reports the process on the other end of a connected Unix socket. Both ends use this:
// the receiver checks accepted peers, and send() checks the listener before writing. A failed
// query or a short structure counts as a different user.
bool sameUser(int socket) {
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof(cred))
        return false;
    return cred.uid == ::geteuid();
}

platform::Result<sockaddr_un, InstanceError> socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= test leaves room for the terminating NUL. With Linux's 108-byte sun_path, 107
    // characters is the longest path accepted.
    if (path.size() >= sizeof(address.sun_path))
        return InstanceError{InstanceStep::SocketPathTooLong,
                             std::make_error_code(std::errc::filename_too_long), path};
    // size() + 1 copies the NUL that c_str() supplies.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int remainingMs(Clock::time_point deadline) {
    // The time left is rounded up, so 2.4 ms left gives 3 and a deadline 0.3 ms away still gives
    // poll 1 ms rather than a busy 0. A past deadline becomes 0, and the cap keeps the value
    // within poll's int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

// Waits for events on one descriptor until the deadline; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    // Only EINTR restarts the wait. Each round recomputes the time left, so interruptions cannot
    // stretch the deadline.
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
    // Writes the low `bytes` bytes, least significant first, and drops any higher ones. For
    // example, 0x0102 with 4 bytes gives 02 01 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t getLe(const std::string& in, std::size_t offset, int bytes) {
    std::uint64_t value = 0;
    // Walks from the highest byte down, shifting the earlier ones up, so 02 01 00 00 reads back as
    // 0x0102. The caller must have offset + bytes within the string.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[offset + i]);
    return value;
}

// The lock in the data folder: the same name as the one in the runtime folder.
std::string dataLockPath(std::string folder) {
    // Stripping trailing slashes makes "/data/" and "/data" name one lock file. A lone "/" is left
    // as it is.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + platform::InstanceName + ".lock";
}

} // namespace

struct InstanceGuard::Impl {
    // A connection being read: the bytes received so far, and the time by which its whole message
    // must be in.
    struct Peer {
        UniqueFd fd;
        std::string buffer;
        Clock::time_point deadline;
    };

    // Members are destroyed in reverse order after ~Impl's body, so this lock goes last. The
    // socket is unlinked and the receiver stopped while the lock is still held.
    UniqueFd lock;
    UniqueFd dataLock;
    UniqueFd listener;
    UniqueFd wake;
    std::string socketPath;
    std::thread receiver;
    std::function<void(const platform::InstanceMessage&)> onMessage;
    std::chrono::milliseconds peerTimeout{};
    std::uint8_t answer = 0;

    // Writing to the eventfd makes poll report slot 0, which run() takes as the order to return.
    // The join happens before any descriptor is closed. The socket is unlinked only if listen()
    // got as far as binding, so a copy that merely sent a message never removes the running
    // instance's socket.
    ~Impl() {
        if (receiver.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wake.get(), &one, sizeof(one));
            receiver.join();
        }
        if (listener)
            ::unlink(socketPath.c_str());
    }

    // The poll set is rebuilt each round: wake at slot 0, the listener at 1, and the peers from
    // slot 2 in their order. With no peers the wait has no time-out; otherwise it ends at the
    // nearest peer deadline, so a stalled peer is dropped on time. Any poll error other than EINTR
    // ends the receiver for good.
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
            // Any event on the eventfd stops the loop, and only ~Impl writes to it.
            if (polled[0].revents != 0)
                return;
            // Peers first: the indexes in polled match peers only before accept() adds to it.
            std::vector<bool> finished(peers.size(), false);
            for (std::size_t i = 0; i < peers.size(); ++i)
                if (polled[i + 2].revents != 0)
                    finished[i] = readFrom(peers[i]);
            // The peer list is compacted in order. A peer stays only if it is not finished and its
            // deadline has not passed, so an expired peer is dropped without an answer. For
            // example, A, B, C with B finished becomes A, C.
            const auto now = Clock::now();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < peers.size(); ++i)
                if (!finished[i] && peers[i].deadline > now)
                    peers[kept++] = std::move(peers[i]);
            peers.resize(kept);
            // Accepting comes after compaction, so new peers are appended and get poll slots only
            // in the next round.
            if (polled[1].revents != 0)
                acceptAll(peers);
        }
    }

    void acceptAll(std::vector<Peer>& peers) {
        // The listener is non-blocking, so this loop empties the backlog and returns on EAGAIN or
        // any other error. Each peer's deadline is counted from its own accept. Peers over
        // MaxPeers, or of another user, are taken off the backlog and dropped.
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
            // The target is first the 12-byte header, then the header plus cbData, and no read
            // goes past it, so bytes beyond one message are never consumed. For example, cbData 3
            // gives wanted 15. An oversized cbData ends the peer before any payload is read.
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
            // A count of 0 means the peer closed before a whole message arrived, so it is done.
            // EAGAIN means nothing more yet, so the peer keeps waiting. Any other error ends it.
            return !(count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        }
    }

    // The handler runs on the receiver thread, one message at a time, and no other peer is read
    // meanwhile. The one reply byte is sent without blocking and its failure is ignored, so a
    // sender that has already given up cannot stall the receiver.
    void deliver(Peer& peer) {
        platform::InstanceMessage message;
        message.dwData = getLe(peer.buffer, 0, 8);
        message.data = peer.buffer.substr(HeaderSize);
        try {
            onMessage(message);
        } catch (...) {
            // The handler's failure is the handler's business; the receiver carries on.
        }
        const char reply = static_cast<char>(answer);
        [[maybe_unused]] const auto sent = ::send(peer.fd.get(), &reply, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
};

InstanceGuard::InstanceGuard(std::string folder) : InstanceGuard(std::move(folder), Timeouts{}) {}

InstanceGuard::InstanceGuard(std::string folder, Timeouts timeouts)
    : folder_(std::move(folder)), timeouts_(timeouts), impl_(std::make_unique<Impl>()) {}

InstanceGuard::~InstanceGuard() = default;

platform::Result<std::string, InstanceError> InstanceGuard::instanceFolder() {
    // XDG_RUNTIME_DIR is taken only if it is absolute and, following links, is a directory owned
    // by the effective user. Otherwise the per-user folder is made under TMPDIR if that is
    // absolute, else under /tmp.
    const uid_t uid = ::geteuid();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        struct stat info {};
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid)
            return std::string(runtime);
    }
    std::string temp = "/tmp";
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] == '/')
        temp = tmpdir;
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    const std::string folder = temp + "/quorandel-" + std::to_string(uid);
    // EEXIST is accepted, because an earlier run may have made the folder. The lstat check after
    // it decides whether an existing folder will do: lstat refuses a link in its place instead of
    // following it, and any group or other bit refuses the folder, so 0750 fails and 0700 passes.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return failed(InstanceStep::CreateFolder, folder);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return failed(InstanceStep::InspectFolder, folder);
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0)
        return InstanceError{InstanceStep::FolderNotPrivate,
                             std::make_error_code(std::errc::permission_denied), folder};
    return folder;
}

Failure InstanceGuard::resolveFolder() {
    // The folder is looked up at most once. A failure leaves folder_ empty, so the next call tries
    // again.
    if (!folder_.empty())
        return {};
    auto folder = instanceFolder();
    if (!folder)
        return folder.error();
    folder_ = std::move(*folder);
    return {};
}

Failure InstanceGuard::tryBecomeFirst() {
    // A guard that already holds the lock succeeds again at once. O_NOFOLLOW refuses a link
    // planted at the lock path. The flock lasts as long as the descriptor kept in impl_->lock
    // stays open, and EWOULDBLOCK from LOCK_NB means another process holds it.
    if (impl_->lock)
        return {};
    if (auto resolved = resolveFolder(); !resolved)
        return resolved;
    const std::string path = folder_ + "/" + platform::InstanceName + ".lock";
    UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock)
        return failed(InstanceStep::OpenLock, path);
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return failed(errno == EWOULDBLOCK ? InstanceStep::LockHeldElsewhere : InstanceStep::Lock, path);
    }
    impl_->lock = std::move(lock);
    // The data-folder lock is tried only once the runtime lock is ours.
    if (auto data = lockDataFolder(); !data) {
        // Not the first after all: this runtime folder's lock is not ours to keep.
        impl_->lock.reset();
        return data;
    }
    return {};
}

Failure InstanceGuard::lockDataFolder() {
    // Only a data lock held by another copy fails the start. Open failures and other flock errors
    // are recorded in dataLockProblem_, and this copy runs without the data lock.
    dataLockProblem_.reset();
    if (dataFolder_.empty())
        return {};
    const std::string path = dataLockPath(dataFolder_);
    UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        // A folder this user may not write holds no lock; the copy still runs, and says so.
        dataLockProblem_ = failed(InstanceStep::OpenLock, path);
        return {};
    }
    // Comparing device and inode detects that both paths open one file, for example when the data
    // folder is the runtime folder. A second LOCK_EX through a new open would conflict with our
    // own lock and look held elsewhere.
    struct stat mine {
    }, runtime{};
    if (::fstat(lock.get(), &mine) == 0 && ::fstat(impl_->lock.get(), &runtime) == 0 &&
        mine.st_dev == runtime.st_dev && mine.st_ino == runtime.st_ino)
        return {}; // the runtime folder is the data folder: locked already
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK) {
            // This flag makes handOverPath read the holder's socket path from the data lock file
            // instead of using the runtime folder.
            dataFolderHeld_ = true;
            return failed(InstanceStep::LockHeldElsewhere, path);
        }
        dataLockProblem_ = failed(InstanceStep::Lock, path);
        return {};
    }
    impl_->dataLock = std::move(lock);
    return {};
}

std::string InstanceGuard::handOverPath() const {
    // listen() writes one line into the lock file: the absolute socket path and a newline. At most
    // sizeof(sun_path) bytes are read. A failed open or read, no newline, empty text or no leading
    // '/' all give "", which send() treats as not written yet.
    if (!dataFolderHeld_)
        return folder_ + "/" + platform::InstanceName;
    // The holder writes its socket's path once it listens; until then there is none.
    UniqueFd file(::open(dataLockPath(dataFolder_).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    char buffer[sizeof(sockaddr_un::sun_path) + 1] = {};
    const auto count = file ? ::read(file.get(), buffer, sizeof(buffer) - 1) : -1;
    const std::string text(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
    const auto end = text.find('\n');
    if (end == std::string::npos || text.empty() || text[0] != '/')
        return {};
    return text.substr(0, end);
}

Failure InstanceGuard::listen(std::function<void(const platform::InstanceMessage&)> onMessage,
                              std::uint8_t answer) {
    // listen() needs the lock and runs only once, and it throws otherwise. The steps run in this
    // order: remove the stale socket, create, bind, restrict to 0600, listen, make the wake
    // descriptor, record the path, start the thread. A failure after binding leaves listener set,
    // so ~Impl still unlinks the socket.
    if (!impl_->lock)
        throw std::logic_error("listen() needs the instance lock");
    if (impl_->receiver.joinable())
        throw std::logic_error("the instance receiver runs already");
    impl_->socketPath = folder_ + "/" + platform::InstanceName;
    const auto address = socketAddress(impl_->socketPath);
    if (!address)
        return address.error();

    // We hold the lock, so a socket file left there belongs to an instance that has died.
    if (::unlink(impl_->socketPath.c_str()) != 0 && errno != ENOENT)
        return failed(InstanceStep::RemoveStaleSocket, impl_->socketPath);
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener)
        return failed(InstanceStep::CreateListener);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return failed(InstanceStep::Bind, impl_->socketPath);
    impl_->listener = std::move(listener);
    if (::chmod(impl_->socketPath.c_str(), 0600) != 0)
        return failed(InstanceStep::Restrict, impl_->socketPath);
    if (::listen(impl_->listener.get(), 8) != 0)
        return failed(InstanceStep::Listen, impl_->socketPath);
    // The wake descriptor is made non-blocking. ~Impl writes 1 to it to stop run().
    impl_->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!impl_->wake)
        return failed(InstanceStep::CreateWake);
    if (impl_->dataLock) {
        // A second start from another runtime folder finds us here.
        const std::string line = impl_->socketPath + "\n";
        // Truncating before writing at offset 0 keeps a longer path left by a dead holder from
        // outliving the new line. A failure is only recorded, so a sender that finds the data lock
        // held may then see no path or an old one.
        if (::ftruncate(impl_->dataLock.get(), 0) != 0 ||
            ::pwrite(impl_->dataLock.get(), line.data(), line.size(), 0) != static_cast<ssize_t>(line.size()))
            dataLockProblem_ = failed(InstanceStep::RecordSocket, dataLockPath(dataFolder_));
    }
    impl_->onMessage = std::move(onMessage);
    impl_->peerTimeout = timeouts_.peer;
    impl_->answer = answer;
    // The handler, time-out and answer are set before the thread starts, so it sees them. The raw
    // pointer it captures stays valid because ~Impl joins the thread before any member goes.
    impl_->receiver = std::thread([impl = impl_.get()] { impl->run(); });
    return {};
}

Failure InstanceGuard::send(const platform::InstanceMessage& message, std::uint8_t* answer) {
    // The size is checked before any file-system work. One deadline covers waiting for the path,
    // connecting, sending and the answer. With the default 10 s, if connecting takes 4 s, at most
    // 6 s remain for the reply.
    if (message.data.size() > platform::MaxInstanceData)
        return InstanceError{
            InstanceStep::MessageTooLarge, std::make_error_code(std::errc::message_size), {}};
    if (auto resolved = resolveFolder(); !resolved)
        return resolved;
    const auto deadline = Clock::now() + timeouts_.reply;
    std::string path = handOverPath();
    // A holder of the data folder that is still starting has not written where it listens yet.
    while (path.empty()) {
        if (Clock::now() >= deadline)
            return InstanceError{InstanceStep::Connect, std::make_error_code(std::errc::connection_refused),
                                 dataLockPath(dataFolder_)};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        path = handOverPath();
    }
    auto address = socketAddress(path);
    if (!address)
        return address.error();

    // The socket is non-blocking, so connecting to a full backlog returns EAGAIN instead of
    // waiting. The send and read below wait through poll against the deadline.
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket)
        return failed(InstanceStep::CreateSocket);
    // A full backlog refuses with EAGAIN; the receiver drains it soon. A missing or refusing socket is
    // one that the holder of the lock is still setting up. Either way, try again until the deadline.
    while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        const int error = errno;
        const bool transient = error == EAGAIN || error == EINTR || error == ENOENT || error == ECONNREFUSED;
        if (!transient || Clock::now() >= deadline)
            return failed(InstanceStep::Connect, path, error);
        // EINTR retries at once and the other transient errors wait 20 ms. Each round also rereads
        // the hand-over path, so a newly recorded holder's socket is tried next.
        std::this_thread::sleep_for(std::chrono::milliseconds(error == EINTR ? 0 : 20));
        // A new holder of the data folder replaces the path a dead one left there once it listens.
        if (const std::string now = handOverPath(); !now.empty() && now != path) {
            auto renewed = socketAddress(now);
            if (!renewed)
                return renewed.error();
            path = now;
            address = std::move(renewed);
        }
    }
    // The listening end must belong to the same effective user before any message byte is written.
    if (!sameUser(socket.get()))
        return InstanceError{InstanceStep::OtherUser, std::make_error_code(std::errc::permission_denied),
                             path};

    std::string bytes;
    putLe(bytes, message.dwData, 8);
    putLe(bytes, message.data.size(), 4);
    bytes += message.data;
    std::size_t offset = 0;
    // Partial sends advance offset. EAGAIN waits for POLLOUT until the deadline. A count of 0 or
    // any other error fails the send, reported as EPIPE when errno has nothing to say.
    while (offset < bytes.size()) {
        const auto count = ::send(socket.get(), bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (count > 0) {
            offset += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && errno == EAGAIN && waitFor(socket.get(), POLLOUT, deadline)) {
            continue;
        } else {
            return failed(InstanceStep::Send, {}, count < 0 ? errno : EPIPE);
        }
    }
    // The single reply byte is the answer the receiver passed to listen(), and a null answer
    // pointer skips storing it. End of stream before that byte, as when the receiver dropped the
    // message or died, gives ClosedWithoutAnswer with ECONNRESET.
    for (;;) {
        if (!waitFor(socket.get(), POLLIN, deadline))
            return InstanceError{InstanceStep::NoAnswer, std::make_error_code(std::errc::timed_out), {}};
        char reply = 0;
        const auto count = ::read(socket.get(), &reply, 1);
        if (count == 1) {
            if (answer != nullptr)
                *answer = static_cast<std::uint8_t>(reply);
            return {};
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return failed(InstanceStep::ClosedWithoutAnswer, {}, count < 0 ? errno : ECONNRESET);
    }
}

} // namespace quorandel::platform_linux
