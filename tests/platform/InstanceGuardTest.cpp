// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/InstanceGuard.h"

#include "host/InstanceMessage.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quorandel {
namespace {

using platform_linux::InstanceGuard;
using testing::TempDir;
using testing::waitFor;

// Passes, or fails with the text the log would show.
::testing::AssertionResult succeeded(const platform::Result<void, platform::InstanceError>& result) {
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << instanceErrorText(result.error());
}

// A raw client of the instance socket, to send what a well-behaved sender never would.
class RawPeer {
public:
    // SOCK_CLOEXEC keeps this descriptor out of any process the test starts. A failed connect
    // throws, and gtest reports the exception as a failure of the running test.
    explicit RawPeer(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying at most sizeof(sun_path) - 1 bytes into the value-initialised address keeps the
        // last byte zero, so the path stays terminated even when truncated.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            throw std::runtime_error("cannot connect to " + path);
    }
    ~RawPeer() { ::close(fd_); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    void write(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to an already closed connection into a -1 result instead of a
        // SIGPIPE that would end the whole test process. The ASSERT only leaves write itself, not
        // the calling test.
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // True when the receiver closed the connection without answering.
    bool closedWithoutAnswer() {
        // Waits at most 10 s for a byte or a hang-up; a timeout or a poll error counts as "not
        // closed", so a peer that is never dropped fails the expectation.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1)
            return false;
        char byte = 0;
        return ::read(fd_, &byte, 1) <= 0; // a reset counts: unread bytes were dropped with it
    }

private:
    int fd_;
};

// Builds the twelve-byte message header: dwData in 8 bytes, then cbData in 4 bytes, each least
// significant byte first whatever the host order. For example, header(7, 10) gives 07 00 00 00 00
// 00 00 00 0a 00 00 00.
std::string header(std::uint64_t dwData, std::uint32_t cbData) {
    std::string out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((dwData >> (8 * i)) & 0xff));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((cbData >> (8 * i)) & 0xff));
    return out;
}

// Each test gets a fresh temporary folder, so sockets and lock files never carry over between
// tests.
class InstanceGuardTest : public ::testing::Test {
protected:
    // The lock file sits beside this path with ".lock" appended, as the refusal texts below show.
    std::string socketPath() const { return dir.str() + "/Quorandel.FrmInstance"; }

    // Starts the first instance, collecting the commands it receives.
    void startFirst(InstanceGuard& first) {
        // The lock must be taken before listening; a listener without the lock is never set up
        // here.
        ASSERT_TRUE(succeeded(first.tryBecomeFirst()));
        // The handler may run on another thread, so it appends under the mutex that receivedSoFar
        // also takes.
        ASSERT_TRUE(succeeded(listenForInstanceCommands(first, [this](InstanceCommand command) {
            std::lock_guard lock(mutex);
            received.push_back(command);
        })));
    }
    std::vector<InstanceCommand> receivedSoFar() {
        std::lock_guard lock(mutex);
        return received;
    }

    TempDir dir;
    // Tests that expect a sender to fail replace the second value with a short one, because a
    // sender keeps trying while no instance answers.
    InstanceGuard::Timeouts timeouts{std::chrono::milliseconds(300), std::chrono::seconds(10)};
    std::mutex mutex;
    std::vector<InstanceCommand> received;
};

TEST_F(InstanceGuardTest, OneHolderOfTheLockAtATime) {
    std::optional<InstanceGuard> first(std::in_place, dir.str());
    InstanceGuard second(dir.str());
    EXPECT_TRUE(first->tryBecomeFirst());
    // Asking again while already holding the lock still succeeds; the holder does not refuse
    // itself.
    EXPECT_TRUE(first->tryBecomeFirst());
    const auto refused = second.tryBecomeFirst();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().step, platform::InstanceStep::LockHeldElsewhere);
    EXPECT_EQ(instanceErrorText(refused.error()), "another instance holds " + socketPath() + ".lock");
    // Destroying the first guard releases its lock, so the second guard can now take it.
    first.reset();
    EXPECT_TRUE(second.tryBecomeFirst());
}

TEST_F(InstanceGuardTest, SecondStartIsHandledBeforeItsSendReturns) {
    InstanceGuard first(dir.str(), timeouts);
    startFirst(first);

    struct stat info {};
    ASSERT_EQ(::stat(socketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Only the owner may connect, because the socket is mode 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    InstanceGuard second(dir.str(), timeouts);
    EXPECT_FALSE(second.tryBecomeFirst());
    // Per the expectation below, "4" and "260" both yield INST_DEFAULT, while the non-numeric
    // "abc" yields INST_PARAM.
    EXPECT_TRUE(succeeded(sendInstanceMessage(second, u"4")));
    EXPECT_TRUE(succeeded(sendInstanceMessage(second, u"260")));
    EXPECT_TRUE(succeeded(sendInstanceMessage(second, u"abc")));
    // The answer comes only after the handler ran, so no waiting is needed here.
    EXPECT_EQ(receivedSoFar(), (std::vector<InstanceCommand>{INST_DEFAULT, INST_DEFAULT, INST_PARAM}));
}

// A service and a login shell have different runtime folders, but share the data folder.
TEST_F(InstanceGuardTest, TheDataFolderHasOneHolderWhateverTheRuntimeFolder) {
    // Both guards get their own runtime folders but the same data folder, which is where the
    // shared lock lives.
    const std::string data = dir.str() + "/data";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(dir.str() + "/run2");
    InstanceGuard first(dir.str(), timeouts);
    // The data folder is passed with its trailing slash. The lock name is appended directly,
    // giving data + "/Quorandel.FrmInstance.lock".
    first.setDataFolder(data + "/");
    startFirst(first);
    EXPECT_FALSE(first.dataFolderLockProblem());

    InstanceGuard second(dir.str() + "/run2", timeouts);
    second.setDataFolder(data + "/");
    const auto refused = second.tryBecomeFirst();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(instanceErrorText(refused.error()),
              "another instance holds " + data + "/Quorandel.FrmInstance.lock");
    // The hand-over reaches the holder through the socket its data-folder lock names.
    EXPECT_TRUE(succeeded(sendInstanceMessage(second, u"4")));
    EXPECT_EQ(receivedSoFar(), std::vector<InstanceCommand>{INST_DEFAULT});
    // Refused, it holds no lock of its own runtime folder either.
    InstanceGuard third(dir.str() + "/run2", timeouts);
    // The third guard has no data folder set, so only the run2 lock is tried, and that lock is
    // free.
    EXPECT_TRUE(succeeded(third.tryBecomeFirst()));

    // A data folder that cannot hold a lock does not stop the start; it is said.
    InstanceGuard readOnly(dir.str() + "/run3", timeouts);
    // The run3 folder is created after the guard is constructed, so construction does not need the
    // folder to exist; only tryBecomeFirst uses it.
    std::filesystem::create_directories(dir.str() + "/run3");
    readOnly.setDataFolder(dir.str() + "/no-such-folder/");
    EXPECT_TRUE(succeeded(readOnly.tryBecomeFirst()));
    ASSERT_TRUE(readOnly.dataFolderLockProblem());
    // The missing data folder fails at opening the lock file. This is reported through
    // dataFolderLockProblem, while tryBecomeFirst itself still succeeds.
    EXPECT_EQ(readOnly.dataFolderLockProblem()->step, platform::InstanceStep::OpenLock);
}

TEST_F(InstanceGuardTest, NothingHappensWithoutARunningInstance) {
    // Without an instance the sender tries until its deadline; keep that short here.
    InstanceGuard second(dir.str(), {std::chrono::milliseconds(300), std::chrono::milliseconds(500)});
    EXPECT_FALSE(sendInstanceMessage(second, u"4"));

    // A socket file left by an instance that died refuses the connection ...
    {
        InstanceGuard dead(dir.str(), timeouts);
        ASSERT_TRUE(dead.tryBecomeFirst());
        ASSERT_TRUE(succeeded(dead.listen([](const platform::InstanceMessage&) {})));
        // The hard link keeps the socket file after the guard goes out of scope.
        ASSERT_EQ(::link(socketPath().c_str(), (dir.str() + "/kept").c_str()), 0);
    }
    // Renaming the link back leaves a socket file with no listener behind it.
    std::filesystem::rename(dir.path() / "kept", socketPath());
    EXPECT_FALSE(sendInstanceMessage(second, u"4"));

    // ... and the next first instance replaces it.
    InstanceGuard first(dir.str(), timeouts);
    // The new first instance starts over the leftover socket file.
    startFirst(first);
    EXPECT_TRUE(succeeded(sendInstanceMessage(second, u"1")));
    // Per this expectation, "1" yields INST_POPUP.
    EXPECT_EQ(receivedSoFar(), std::vector<InstanceCommand>{INST_POPUP});
}

// The holder of the lock may still be setting up its socket when a second start comes.
TEST_F(InstanceGuardTest, ASecondStartWaitsForTheSocketOfTheLockHolder) {
    InstanceGuard first(dir.str(), timeouts);
    ASSERT_TRUE(first.tryBecomeFirst());
    InstanceGuard second(dir.str(), timeouts);
    const auto refused = second.tryBecomeFirst();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().step, platform::InstanceStep::LockHeldElsewhere);
    std::optional<::testing::AssertionResult> sent;
    // The sender runs on its own thread because it blocks, retrying until the listener appears or
    // its 10 s deadline passes.
    std::thread sender([&] { sent = succeeded(sendInstanceMessage(second, u"4")); });
    // The 300 ms pause makes sure the sender is already waiting before listen starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(succeeded(listenForInstanceCommands(first, [this](InstanceCommand command) {
        std::lock_guard lock(mutex);
        received.push_back(command);
    })));
    sender.join();
    // The join above makes reading sent safe; an empty value would mean the thread never stored a
    // result.
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(*sent);
    EXPECT_EQ(receivedSoFar(), std::vector<InstanceCommand>{INST_DEFAULT});
}

TEST_F(InstanceGuardTest, MalformedAndSilentPeersAreDroppedWithoutBlockingOthers) {
    InstanceGuard first(dir.str(), timeouts);
    startFirst(first);

    // This peer connects and never writes anything.
    RawPeer silent(socketPath());
    RawPeer tooLarge(socketPath());
    // The header declares one byte more than MaxInstanceData allows.
    tooLarge.write(header(0, platform::MaxInstanceData + 1) + std::string(16, 'x'));
    RawPeer shortHeader(socketPath());
    // Only three of the twelve header bytes arrive.
    shortHeader.write("\x01\x02\x03");
    RawPeer shortData(socketPath());
    // The header declares 10 bytes of data, and only the encoding of u"1" follows it.
    shortData.write(header(0, 10) + encodeInstanceData(u"1"));

    // A well-formed message gets through while the others are still connected.
    InstanceGuard second(dir.str(), timeouts);
    // This message must be handled even though the four peers above still hold open connections.
    EXPECT_TRUE(succeeded(sendInstanceMessage(second, u"4")));
    EXPECT_EQ(receivedSoFar(), std::vector<InstanceCommand>{INST_DEFAULT});

    // A closed connection with no byte read means the listener gave up on that peer without acting
    // on it; no command was added for any of them.
    EXPECT_TRUE(tooLarge.closedWithoutAnswer());
    EXPECT_TRUE(silent.closedWithoutAnswer());
    EXPECT_TRUE(shortHeader.closedWithoutAnswer());
    EXPECT_TRUE(shortData.closedWithoutAnswer());

    // The largest message allowed still counts.
    RawPeer largest(socketPath());
    std::string data = encodeInstanceData(u"1");
    // The encoded text is padded with 'z' to exactly MaxInstanceData bytes, the upper bound that
    // is still accepted.
    data.resize(platform::MaxInstanceData, 'z');
    largest.write(header(7, platform::MaxInstanceData) + data);
    // Here an answer byte arrives within the poll limit, and the command is still read as
    // INST_POPUP despite the padding.
    EXPECT_FALSE(largest.closedWithoutAnswer());
    EXPECT_EQ(receivedSoFar(), (std::vector<InstanceCommand>{INST_DEFAULT, INST_POPUP}));
}

TEST_F(InstanceGuardTest, LockIsFreedWhenItsHolderDies) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child takes the lock, reports the outcome through the pipe, then pauses until it is
    // killed.
    if (child == 0) {
        ::close(ready[0]);
        InstanceGuard holder(dir.str());
        const char result = holder.tryBecomeFirst() ? '1' : '0';
        [[maybe_unused]] const auto written = ::write(ready[1], &result, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char result = 0;
    // Blocks until the child has reported, so the lock is settled before the second guard tries.
    ASSERT_EQ(::read(ready[0], &result, 1), 1);
    ::close(ready[0]);

    InstanceGuard second(dir.str());
    EXPECT_EQ(result, '1');
    EXPECT_FALSE(second.tryBecomeFirst());
    ::kill(child, SIGKILL);
    int status = 0;
    // Reaping the child ensures it has fully ended before the lock is tried again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(succeeded(second.tryBecomeFirst()));
}

// Restores an environment variable when the test ends.
class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char* name) : name_(name) {
        // The value is copied, because later setenv calls may invalidate the pointer getenv
        // returned.
        if (const char* value = std::getenv(name))
            saved_ = value;
    }
    // Restores the saved value, or removes the variable when it was unset at construction.
    ~EnvironmentVariable() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST_F(InstanceGuardTest, FallbackFolderMustBeAPrivateFolderOfTheUser) {
    EnvironmentVariable runtime("XDG_RUNTIME_DIR");
    EnvironmentVariable tmpdir("TMPDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", dir.str().c_str(), 1);
    // With XDG_RUNTIME_DIR unset, the fallback is TMPDIR/quorandel-<effective uid>, created with
    // mode 0700.
    const std::string expected = dir.str() + "/quorandel-" + std::to_string(::geteuid());

    EXPECT_EQ(InstanceGuard::instanceFolder().value_or(""), expected);
    struct stat info {};
    // lstat checks the entry itself rather than whatever it might link to.
    ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
    EXPECT_EQ(InstanceGuard::instanceFolder().value_or(""), dir.str());
    ::setenv("XDG_RUNTIME_DIR", "relative/folder", 1);
    // A relative XDG_RUNTIME_DIR is ignored in favour of the fallback.
    EXPECT_EQ(InstanceGuard::instanceFolder().value_or(""), expected);

    const std::string refusal = "the instance folder " + expected +
                                " is not a private folder of this user; remove it and start again";
    ::chmod(expected.c_str(), 0755);
    const auto open = InstanceGuard::instanceFolder();
    ASSERT_FALSE(open.ok());
    EXPECT_EQ(instanceErrorText(open.error()), refusal);
    std::filesystem::remove(expected);
    std::filesystem::create_directory(dir.path() / "elsewhere");
    ::chmod((dir.str() + "/elsewhere").c_str(), 0700);
    // A symlink is refused even when it points to a 0700 folder of this user.
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", expected);
    const auto linked = InstanceGuard::instanceFolder();
    ASSERT_FALSE(linked.ok());
    EXPECT_EQ(instanceErrorText(linked.error()), refusal);

    // A refused folder means "not first", never a crash at start-up.
    InstanceGuard guard;
    const auto first = guard.tryBecomeFirst();
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(instanceErrorText(first.error()), refusal);
}

// The log's texts: the step, the path where there is one, and the system's reason where it gave one.
TEST(instanceErrorText, NamesTheStepThePathAndTheSystemsReason) {
    using platform::InstanceStep;
    // Per the table, an empty path leaves the path out of the text, and the NoAnswer text leaves
    // out the system's reason.
    const auto denied = std::make_error_code(std::errc::permission_denied);
    const struct {
        platform::InstanceError error;
        std::string text;
    } cases[] = {
        {{InstanceStep::OpenLock, denied, "/run/x.lock"}, "cannot open /run/x.lock: Permission denied"},
        {{InstanceStep::Lock, denied, "/run/x.lock"}, "cannot lock /run/x.lock: Permission denied"},
        {{InstanceStep::CreateListener, denied, ""}, "cannot create the instance socket: Permission denied"},
        {{InstanceStep::Connect, std::make_error_code(std::errc::connection_refused), "/run/s"},
         "no running instance answers at /run/s: Connection refused"},
        {{InstanceStep::NoAnswer, std::make_error_code(std::errc::timed_out), ""},
         "the running instance did not answer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(instanceErrorText(c.error), c.text);
}

} // namespace
} // namespace quorandel
