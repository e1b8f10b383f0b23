// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"

#include "tests/support/DefinitionText.h"
#include "tests/support/WaitFor.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// The test's own environment, which start() copies into each child's before applying the overrides
// in environment.
extern char** environ;

namespace quorandel::testing {

// Everything lives under the temporary folder: the copied executable, a runtime folder that gives
// this run its own single-instance lock, and a config home. The three environment entries set here
// are only defaults; a test may change them before start(), which applies whatever the map holds
// at that moment.
ProgramRun::ProgramRun(bool portable) : portable_(portable) {
    std::filesystem::create_directories(installDir());
    std::filesystem::create_directories(dir_.str() + "/run");
    // Replaces the folder's permissions with owner read, write and execute (0700), the mode XDG
    // runtime folders are expected to have.
    std::filesystem::permissions(dir_.str() + "/run", std::filesystem::perms::owner_all);
    std::filesystem::copy_file(QUORANDEL_EXE, installDir() + "/quorandel");
    // An empty settings file beside the executable is what marks the copy as portable, matching
    // dataDir()'s choice of installDir().
    if (portable_)
        std::ofstream(settingsFile(), std::ios::binary).flush();
    environment["XDG_RUNTIME_DIR"] = dir_.str() + "/run";
    environment["XDG_CONFIG_HOME"] = configHome();
    environment["QUORANDEL_PROBE_OUT"] = probeOut();
}

// Kills and reaps only the instances not yet reaped, so no child outlives the test and none is
// left a zombie; running() reaps those that already ended.
ProgramRun::~ProgramRun() {
    for (pid_t pid : started_)
        if (running(pid)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    if (unreadPipe_ >= 0)
        close(unreadPipe_);
}

// Reads until read() returns 0 (every write end closed) or -1; because the test's end is
// O_NONBLOCK, -1 with EAGAIN ends the loop as soon as the pipe is empty instead of blocking.
// Without an unread pipe it returns an empty string.
std::string ProgramRun::drainStandardError() {
    std::string text;
    char chunk[65536];
    for (ssize_t n; unreadPipe_ >= 0 && (n = read(unreadPipe_, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(n));
    return text;
}

std::string ProgramRun::folder(const std::string& name) const {
    const std::string path = dir_.str() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

// In non-portable mode the config folder does not exist until something makes it, hence the
// create_directories before the write.
void ProgramRun::writeSettings(const std::string& content) const {
    std::filesystem::create_directories(dataDir());
    std::ofstream(settingsFile(), std::ios::binary) << content;
}

void ProgramRun::writeDefinition(const std::string& caption, const std::string& folder,
                                 const std::string& mask, int event, int action, const std::string& command,
                                 bool enabled) const {
    std::filesystem::create_directories(dataDir());
    std::ofstream(dataDir() + "/" + caption + ".qd.ini", std::ios::binary)
        << definitionText(folder, mask, event, action, command, enabled);
}

// Builds the child's environment from the test's own, minus DISPLAY and WAYLAND_DISPLAY (so the
// program runs headless) and minus every key the environment map holds, whose values are then
// appended. For example, an inherited XDG_RUNTIME_DIR=/run/user/1000 is dropped in favour of
// <temp>/run.
pid_t ProgramRun::start() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key == "DISPLAY" || key == "WAYLAND_DISPLAY" || environment.count(key))
            continue;
        env.push_back(entry);
    }
    for (const auto& [key, value] : environment)
        env.push_back(key + "=" + value);
    std::vector<char*> envp;
    // The pointers point into env's strings, which must stay alive and unmodified until
    // posix_spawnp returns.
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The instance number is the count started before, so the first instance writes stderr0.txt,
    // the second stderr1.txt; a failed spawn does not use up a number.
    const std::string err = errorFile(started_.size());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null so the program never waits on the test's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int pipeEnds[2] = {-1, -1};
    // The read end is closed here in the test, before the spawn, so the child's standard error is
    // a pipe with no reader. Both ends are O_CLOEXEC; dup2 onto descriptor 2 clears that flag on
    // the copy only, so the child keeps just its standard error.
    if (closedStandardError) {
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        close(pipeEnds[0]);
    } else if (unreadStandardError) {
        // Throws on a second unread pipe for the same ProgramRun as well as when pipe2 fails.
        if (unreadPipe_ >= 0 || pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error("one pipe for one instance");
        unreadPipe_ = pipeEnds[0];
        // The program's end blocks like any inherited pipe; only the test's end does not wait.
        fcntl(pipeEnds[1], F_SETFL, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // File actions run in the order they were added, so the chdir happens after the standard-error
    // open and before the standard-output open below.
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    const std::string out = dir_.str() + "/stdout" + std::to_string(started_.size()) + ".txt";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // argv is the launcher's words, then the copied program, then its arguments. posix_spawnp
    // searches PATH for argv[0], so a launcher such as unshare can be given by name.
    std::vector<std::string> words = launcher;
    words.push_back(installDir() + "/quorandel");
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Closing the test's copy of the write end leaves the child as its only holder, so
    // drainStandardError sees end of file once every instance holding it has ended.
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
    if (rc != 0)
        throw std::runtime_error("cannot start the program");
    started_.push_back(pid);
    return pid;
}

// waitpid can collect a child only once, so the status is cached in exited_ and later calls answer
// from the cache. A normal exit keeps its code; a signal gives 128 plus its number, e.g. SIGKILL
// (9) gives 137.
bool ProgramRun::reap(pid_t pid) {
    if (exited_.count(pid))
        return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return false;
    exited_[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// Polls reap until it succeeds or the deadline passes; -1 on timeout.
int ProgramRun::wait(pid_t pid, int seconds) {
    if (!waitFor([&] { return reap(pid); }, std::chrono::seconds(seconds)))
        return -1;
    return exited_[pid];
}

// The result of kill is not checked; whatever happens, the outcome comes from wait with its
// default 20 seconds.
int ProgramRun::stop(pid_t pid, int signal) {
    kill(pid, signal);
    return wait(pid);
}

// Reaps as a side effect, so an instance found ended here has its status cached for wait().
bool ProgramRun::running(pid_t pid) {
    return !reap(pid);
}

std::string ProgramRun::errorFile(size_t instance) const {
    return dir_.str() + "/stderr" + std::to_string(instance) + ".txt";
}

std::string ProgramRun::errorOutput(size_t instance) const {
    return dir_.read("stderr" + std::to_string(instance) + ".txt");
}

std::string ProgramRun::standardOutput(size_t instance) const {
    return dir_.read("stdout" + std::to_string(instance) + ".txt");
}

// Rereads the whole standard-error file on each poll, so text written at any time since the start
// matches.
bool ProgramRun::waitForOutput(const std::string& text, size_t instance, int seconds) const {
    return waitFor([&] { return errorOutput(instance).find(text) != std::string::npos; },
                   std::chrono::seconds(seconds));
}

// Counts the runs the probe logged, however many files each run carried.
bool ProgramRun::waitForRuns(size_t count, int seconds) const {
    return waitFor([&] { return runs().size() >= count; }, std::chrono::seconds(seconds));
}

} // namespace quorandel::testing
