// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderMonitor.h"
#include "engine/NotifierThreads.h"
#include "tests/support/ScriptedChangeNotification.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorandel {
namespace {

using testing::ScriptedChangeNotification;
using Arm = ScriptedChangeNotification::Arm;
using Wait = ScriptedChangeNotification::Wait;
using Trace = std::vector<std::string>;

// Runs each hand-over on the calling thread, as the UI thread would.
class InlineUiThread final : public platform::UiThread {
public:
    // Runs the step at once and reports it accepted, so each hand-over happens inside loop.step()
    // and its trace entries fall in order between the notification's entries.
    bool runAndWait(const std::function<void()>& step) override {
        step();
        return true;
    }
};

// The loop only asks whether the folder is there.
class FolderPresence final : public platform::Directory {
public:
    // present decides what isDirectory answers, which the case of a folder that went away depends
    // on.
    explicit FolderPresence(bool present) : present_(present) {}
    platform::Result<std::vector<platform::DirectoryEntry>>
    list(const std::string&, const std::function<bool(std::string_view)>&, bool,
         const std::function<bool(std::string_view)>&) override {
        return std::vector<platform::DirectoryEntry>{};
    }
    platform::Result<std::string> finalPath(const std::string& path) override { return path; }
    bool isDirectory(const std::string&) override { return present_; }

private:
    bool present_;
};

// The loop is given its notification; the monitor never starts a thread here.
class NoNotifications final : public platform::ChangeNotificationFactory {
public:
    std::unique_ptr<platform::ChangeNotification> create() override { return nullptr; }
};

// One scripted run: arms and waits feed the scripted notification, the other flags set up the loop
// and the monitor, and expected is the whole trace.
struct LoopCase {
    const char* name;
    // When false, the thread arms the watch itself before any wait.
    bool armedAtStart = true;
    // Copied to loop.handOverFirst.
    bool handOverFirst = false;
    std::vector<Arm> arms = {};
    std::vector<Wait> waits = {};
    std::vector<bool> failingHandOvers = {}; // the n-th hand-over fails when set; later ones succeed
    // What FolderPresence answers when the loop asks whether the folder exists.
    bool folderPresent = true;
    bool withWork = false; // the thread prepares each hand-over and finishes it (traced)
    Trace expected = {};
};

// Work that records when the thread does it.
class TracedWork final : public HandOverWork {
public:
    explicit TracedWork(Trace& trace) : trace_(trace) {}
    void prepare(platform::ChangeNotification&, std::uint64_t) override { trace_.push_back("prepare"); }
    void finish() override { trace_.push_back("finish"); }

private:
    Trace& trace_;
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.name;
}

// Drives the loop on this thread until it stops (the script's waits run out), recording what the
// notification saw and what the monitor's callbacks received.
Trace runLoop(const LoopCase& c) {
    Trace trace;
    InlineUiThread ui;
    NoNotifications factory;
    FolderPresence directory(c.folderPresent);
    NotifierThreads threads;
    // The monitor gets the same UI thread and directory as the loop, together with the factory
    // that creates nothing.
    FolderMonitor monitor({ui, factory, directory, threads});
    std::size_t handOvers = 0;
    monitor.setOnChange([&](FolderMonitor&) {
        // handOvers counts every call, failed ones included, so failingHandOvers is indexed by
        // hand-over, not by success. Past the end of that list, every hand-over succeeds.
        const bool fails = handOvers < c.failingHandOvers.size() && c.failingHandOvers[handOvers];
        ++handOvers;
        trace.push_back(fails ? "hand-over fails" : "hand-over");
        if (fails)
            throw std::runtime_error("boom");
    });
    monitor.setOnError(
        [&](FolderMonitor&, const std::string& message) { trace.push_back("error: " + message); });
    // Shared carries the notification and the monitor to the loop. The loop is built directly and
    // stepped by hand, so no thread runs.
    auto shared = std::make_shared<FolderMonitorThread::Shared>();
    shared->notification = std::make_unique<ScriptedChangeNotification>(c.arms, c.waits, trace);
    shared->monitor = &monitor;
    FolderMonitorThread loop(shared, ui, directory, "/watched/", c.armedAtStart);
    loop.handOverFirst = c.handOverFirst;
    if (c.withWork)
        loop.setWork(std::make_shared<TracedWork>(trace));
    // At most 200 steps, ending earlier when step returns false; in every expected trace that
    // happens after "stopped".
    for (int steps = 0; steps < 200 && loop.step(); ++steps) {
    }
    return trace;
}

// Every attempt of one arming cycle failing: a pause between attempts, none after the last.
Trace wholeCycleUnavailable() {
    // With three attempts, for example, this gives unavailable, pause 100ms, unavailable, pause
    // 100ms, unavailable.
    Trace trace;
    for (int attempt = 1; attempt <= FolderMonitorThread::kArmAttempts; ++attempt) {
        trace.push_back("unavailable");
        if (attempt < FolderMonitorThread::kArmAttempts)
            trace.push_back("pause 100ms");
    }
    return trace;
}

// Appends the parts in order into one trace.
Trace concat(std::initializer_list<Trace> parts) {
    Trace all;
    for (const Trace& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One Arm::Unavailable per failed arming attempt.
std::vector<Arm> unavailable(int times) {
    return std::vector<Arm>(static_cast<std::size_t>(times), Arm::Unavailable);
}

// The "error: " prefix matches what runLoop's onError callback adds.
const std::string kUnavailable = "error: The folder is not available: /watched/ (No such file or directory)";
const std::string kRestarts = "error: The watch failed and restarts: no watch today";

// Each expected list is the order of events: the notification's entries, the monitor's hand-overs
// and errors, and the work's prepare and finish. In WaitsThatFailInARow, for example, a 1000ms
// pause appears only after the second failing wait in a row. No pause follows the last failing
// wait, because a successful change came before it.
const LoopCase kCases[] = {
    {.name = "ArmedAtStartWaitsBeforeEachHandOver",
     .waits = {Wait::Changed, Wait::Changed},
     .expected = {"changed", "hand-over", "changed", "hand-over", "stopped"}},
    {.name = "TheFirstHandOverComesBeforeAnyWaitWhenTheSnapshotMayBeBehind",
     .handOverFirst = true,
     .waits = {Wait::Changed},
     .expected = {"hand-over", "changed", "hand-over", "stopped"}},
    {.name = "ArmedByTheThreadAtTheFirstAttemptHandsNothingOver",
     .armedAtStart = false,
     .expected = {"armed", "stopped"}},
    {.name = "ArmingIsRetriedAfterAPauseAndHandsOverOnceArmed",
     .armedAtStart = false,
     .arms = unavailable(2),
     .expected = {"unavailable", "pause 100ms", "unavailable", "pause 100ms", "armed", "hand-over",
                  "stopped"}},
    {.name = "ACycleWithoutAWatchIsReportedOnceAndTheNextBeginsAtOnce",
     .armedAtStart = false,
     .arms = unavailable(2 * FolderMonitorThread::kArmAttempts),
     .expected = concat({wholeCycleUnavailable(),
                         {kUnavailable},
                         wholeCycleUnavailable(),
                         {"armed", "hand-over", "stopped"}})},
    {.name = "AFolderThatVanishesAndReturnsIsWatchedAgainWithOneHandOver",
     .arms = unavailable(2),
     .waits = {Wait::Gone, Wait::Changed},
     .expected = {"gone", "unavailable", "pause 100ms", "unavailable", "pause 100ms", "armed", "hand-over",
                  "changed", "hand-over", "stopped"}},
    {.name = "AFailedWaitCountsAsAChangeAndArmsAFreshWatch",
     .waits = {Wait::Throws, Wait::Changed},
     .expected = {"wait throws", "hand-over", "disarm", "armed", "changed", "hand-over", "stopped"}},
    {.name = "WaitsThatFailInARowPauseBeforeTheNextCycle",
     .waits = {Wait::Throws, Wait::Throws, Wait::Changed, Wait::Throws},
     .expected = {"wait throws", "hand-over", "disarm", "armed", "wait throws", "hand-over", "disarm",
                  "pause 1000ms", "armed", "changed", "hand-over", "wait throws", "hand-over", "disarm",
                  "armed", "stopped"}},
    {.name = "AnUnexpectedErrorIsReportedAndTheWatchRestartsAfterAPause",
     .armedAtStart = false,
     .arms = {Arm::Throws},
     .expected = {"arm throws", "disarm", kRestarts, "pause 1000ms", "armed", "hand-over", "stopped"}},
    {.name = "AnErrorWhileArmingAfterAFailedWaitRestartsTheWatch",
     .arms = {Arm::Throws},
     .waits = {Wait::Throws},
     .expected = {"wait throws", "hand-over", "disarm", "arm throws", "disarm", kRestarts, "pause 1000ms",
                  "armed", "hand-over", "stopped"}},
    {.name = "AFailingHandOverIsReportedOnceAndTriedAgainOnlyAtTheNextChange",
     .waits = {Wait::Changed, Wait::Changed, Wait::Changed},
     .failingHandOvers = {true, true},
     .expected = {"changed", "hand-over fails", "error: boom", "changed", "hand-over fails", "changed",
                  "hand-over", "stopped"}},
    {.name = "AHandOverThatSucceedsLetsTheNextFailureBeReported",
     .waits = {Wait::Changed, Wait::Changed, Wait::Changed},
     .failingHandOvers = {true, false, true},
     .expected = {"changed", "hand-over fails", "error: boom", "changed", "hand-over", "changed",
                  "hand-over fails", "error: boom", "stopped"}},
    {.name = "AFailingHandOverOfAFolderThatWentAwayWatchesForItsReturn",
     .arms = {Arm::Unavailable},
     .waits = {Wait::Changed},
     .failingHandOvers = {true},
     .folderPresent = false,
     .expected = {"changed", "hand-over fails", "error: boom", "disarm", "unavailable", "pause 100ms",
                  "armed", "hand-over", "stopped"}},
    {.name = "EachHandOverIsPreparedBeforeItsStepAndFinishedAfter",
     .waits = {Wait::Changed, Wait::Changed},
     .withWork = true,
     .expected = {"changed", "prepare", "hand-over", "finish", "changed", "prepare", "hand-over", "finish",
                  "stopped"}},
    {.name = "AFailingStepIsFinishedToo",
     .waits = {Wait::Changed},
     .failingHandOvers = {true},
     .withWork = true,
     .expected = {"changed", "prepare", "hand-over fails", "error: boom", "finish", "stopped"}},
};

class NotifierLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(NotifierLoop, FollowsItsScript) {
    EXPECT_EQ(runLoop(GetParam()), GetParam().expected);
}

// Each generated test is named after its case, so case names must be unique and valid test
// identifiers.
INSTANTIATE_TEST_SUITE_P(Steps, NotifierLoop, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

// A hand-over the UI thread refuses (it is shutting down) ends the loop without calling back.
TEST(NotifierLoopEnd, ARefusedHandOverStopsTheLoop) {
    class RefusingUiThread final : public platform::UiThread {
    public:
        // Returning false means the step never ran, so no hand-over reaches the monitor.
        bool runAndWait(const std::function<void()>&) override { return false; }
    };
    Trace trace;
    RefusingUiThread ui;
    NoNotifications factory;
    FolderPresence directory(true);
    NotifierThreads threads;
    FolderMonitor monitor({ui, factory, directory, threads});
    auto shared = std::make_shared<FolderMonitorThread::Shared>();
    // Two changes are scripted, but the expected trace shows only the first being consumed.
    shared->notification = std::make_unique<ScriptedChangeNotification>(
        std::vector<Arm>{}, std::vector<Wait>{Wait::Changed, Wait::Changed}, trace);
    shared->monitor = &monitor;
    FolderMonitorThread loop(shared, ui, directory, "/watched/", true);
    loop.setWork(std::make_shared<TracedWork>(trace));
    int steps = 0;
    // The cap of ten steps stops a loop that fails to end from running forever.
    while (steps < 10 && loop.step())
        ++steps;
    // The reading prepared for it is let go all the same.
    EXPECT_EQ(trace, (Trace{"changed", "prepare", "finish"}));
}

} // namespace
} // namespace quorandel
