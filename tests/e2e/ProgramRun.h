// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ProbeLog.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorandel::testing {

// The real program copied into a temporary folder. By default a portable copy (an empty settings file
// beside it): its definition files, settings file and log all live beside the copied executable;
// otherwise they live in the data folder under its own XDG_CONFIG_HOME. Runs headless, with its own
// runtime folder so that it has its own single-instance lock.
class ProgramRun {
public:
    explicit ProgramRun(bool portable = true);
    ~ProgramRun();

    const TempDir& dir() const { return dir_; }
    std::string installDir() const { return dir_.str() + "/app"; }
    std::string configHome() const { return dir_.str() + "/config"; }
    // Where the definitions, the settings file and the log are.
    std::string dataDir() const { return portable_ ? installDir() : configHome() + "/quorandel"; }
    std::string settingsFile() const { return dataDir() + "/quorandel.ini"; }
    std::string errorFile(size_t instance = 0) const;
    std::string probeOut() const { return dir_.str() + "/probe.out"; }
    // A folder to watch, created.
    std::string folder(const std::string& name) const;

    void writeSettings(const std::string& content) const;
    // A definition file "<caption>.qd.ini" in the data folder.
    void writeDefinition(const std::string& caption, const std::string& folder, const std::string& mask,
                         int event, int action, const std::string& command, bool enabled = true) const;
    // The probe's command line; extra words follow it.
    static std::string probe() { return QUORANDEL_PROBE; }

    // Starts a new instance; returns its pid. Standard error goes to stderr<N>.txt in the temp folder.
    pid_t start();
    // Sends a signal (SIGTERM unless told) to an instance and waits for it; returns its exit status (or -1
    // after the deadline).
    int stop(pid_t pid, int signal = SIGTERM);
    // Waits for an instance to end by itself; returns its exit status, or -1 after the deadline.
    int wait(pid_t pid, int seconds = 20);
    bool running(pid_t pid);
    std::string errorOutput(size_t instance = 0) const;
    std::string standardOutput(size_t instance = 0) const;
    bool waitForOutput(const std::string& text, size_t instance = 0, int seconds = 20) const;
    std::vector<ProbeRun> runs() const { return readProbeLog(probeOut()); }
    bool waitForRuns(size_t count, int seconds = 20) const;

    std::map<std::string, std::string> environment;
    // Started instances get a standard error whose reader is already gone, instead of a file.
    bool closedStandardError = false;
    // The next instance started gets a pipe as standard error that nobody reads until drainStandardError
    // (one instance per run).
    bool unreadStandardError = false;
    // What the instances wrote into that pipe since the last call.
    std::string drainStandardError();
    // The folder the program starts in; empty: the test's own.
    std::string workingDir;
    // Words before the program (a wrapper that ends by running it) and the program's own arguments.
    std::vector<std::string> launcher;
    std::vector<std::string> arguments;

private:
    bool reap(pid_t pid);

    TempDir dir_;
    bool portable_;
    std::vector<pid_t> started_;
    std::map<pid_t, int> exited_;
    int unreadPipe_ = -1;
};

} // namespace quorandel::testing
