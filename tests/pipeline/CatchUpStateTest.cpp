// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/CatchUpState.h"

#include "config/AtomicFile.h"
#include "config/CatchUpFile.h"
#include "platform/FileSync.h"
#include "tests/support/FullDiskSync.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace quorandel {
namespace {

using testing::TempDir;

// CATCH_UP is read from a fresh settings file per case. The lower-case section and key with spaces
// round '=' are still taken, and an empty file leaves it off with no error. Any value but 0 or 1,
// an empty one included, turns catch-up off and gives an error naming the key and the settings
// path.
TEST(CatchUpSetting, OnlyZeroOrOneIsTakenAndAnythingElseIsSaidAndOff) {
    const struct {
        const char* file;
        bool enabled;
        bool error;
    } cases[] = {
        {"", false, false},
        {"[EXECUTE_SETTINGS]\nCATCH_UP=0\n", false, false},
        {"[EXECUTE_SETTINGS]\nCATCH_UP=1\n", true, false},
        {"[execute_settings]\ncatch_up = 1\n", true, false},
        {"[EXECUTE_SETTINGS]\nCATCH_UP=2\n", false, true},
        {"[EXECUTE_SETTINGS]\nCATCH_UP=yes\n", false, true},
        {"[EXECUTE_SETTINGS]\nCATCH_UP=\n", false, true},
    };
    // Each case gets its own TempDir, so no settings file carries over from the case before.
    for (const auto& c : cases) {
        TempDir dir;
        Settings settings(dir.write("quorandel.ini", c.file));
        settings.load();
        const CatchUpSetting read = readCatchUpSetting(settings);
        EXPECT_EQ(read.enabled, c.enabled) << c.file;
        if (c.error) {
            // Only the prefix naming the key and the file is fixed; the wording after it may
            // change.
            EXPECT_NE(read.error.find("CATCH_UP in " + settings.path() + ": "), std::string::npos)
                << read.error;
        } else {
            EXPECT_EQ(read.error, "") << c.file;
        }
    }
}

// Files reported but not yet run are saved so that the next start reports them again; the others are
// saved as seen.
TEST(CatchUpState, QueuedFilesAreSavedAsNotYetSeen) {
    // The queued list names one path that is not in the snapshot; nothing is saved for it in any
    // case, so only snapshot entries are ever saved.
    const std::vector<ListedFile> snapshot = {{"/in/ran", 10}, {"/in/queued", 20}, {"/in/also queued", 30}};
    const std::vector<std::string> queued = {"/in/queued", "/in/gone meanwhile", "/in/also queued"};
    // The stamp the cases expect for a queued file that is kept in the save; it is one above the
    // lowest int64.
    constexpr std::int64_t never = std::numeric_limits<std::int64_t>::min() + 1;
    // Watching new files, queued files are dropped from the save, so the next start finds them
    // new. Watching only changes, they are kept with the stamp above, so they read as changed.
    // Watching neither, the snapshot is saved as it is.
    const struct {
        bool newFiles;
        bool changedFiles;
        std::vector<ListedFile> saved;
    } cases[] = {
        {true, false, {{"/in/ran", 10}}},
        {true, true, {{"/in/ran", 10}}},
        {false, true, {{"/in/ran", 10}, {"/in/queued", never}, {"/in/also queued", never}}},
        {false, false, snapshot},
    };
    for (const auto& c : cases) {
        const auto saved = snapshotToSave(snapshot, queued, c.newFiles, c.changedFiles);
        ASSERT_EQ(saved.size(), c.saved.size()) << c.newFiles << c.changedFiles;
        for (std::size_t i = 0; i < saved.size(); ++i) {
            EXPECT_EQ(saved[i].path, c.saved[i].path);
            EXPECT_EQ(saved[i].lastWrite, c.saved[i].lastWrite) << saved[i].path;
        }
    }
    // With nothing queued, every snapshot entry is saved, even when both events are watched.
    EXPECT_EQ(snapshotToSave(snapshot, {}, true, true).size(), snapshot.size());
}

// Every test here works on one definition file, w.qd.ini, in a temp folder. The state's log lines
// are collected in order, so the last line is what a step said.
class CatchUpStateFiles : public ::testing::Test {
protected:
    // Each call rewrites the same w.qd.ini and loads it back. The definition returned is the copy
    // compared with what a state was saved for.
    WatcherDefinition definition(const std::string& folder, const std::string& mask, int event) {
        const std::string file =
            dir.write("w.qd.ini", "[FolderInfo]\ntxtFolder=" + folder + "\ncbxType=" + mask +
                                      "\n[Event]\ncbxEvent=" + std::to_string(event) +
                                      "\n[Action]\ncbxAction=0\ntxtCommand=cmd %s\n");
        WatcherDefinition loaded;
        loaded.load(file);
        return loaded;
    }
    std::string file() const { return dir.at("w.qd.ini"); }

    TempDir dir;
    std::vector<std::string> log;
    CatchUpState state{[this](const std::string& line) { log.push_back(line); }};
};

TEST_F(CatchUpStateFiles, AStartUsesOnlyAStateSavedForTheSameWatcher) {
    state.setEnabled(true);
    const WatcherDefinition saved = definition("/in", "*.txt", 2);
    // /in/b.txt is saved as queued, so the baseline read back for the same definition holds only
    // /in/a.txt with its stamp 5.
    state.save(file(), saved, {{"/in/a.txt", 5}, {"/in/b.txt", 6}}, {"/in/b.txt"});
    const auto back = state.baseline(file(), saved);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->front().path, "/in/a.txt");
    EXPECT_EQ(back->front().lastWrite, 5);
    EXPECT_EQ(log.back(), "w: catching up on files that arrived while the program was stopped (" +
                              catchUpFilePath(file()) + ")");

    const std::string prefix =
        "w: no catch-up of files that arrived while the program was stopped: " + catchUpFilePath(file()) +
        " ";
    // Each definition differs from the saved one in just one of folder, mask or event, and each is
    // refused with the same reason.
    const struct {
        WatcherDefinition definition;
        const char* why;
    } others[] = {
        {definition("/elsewhere", "*.txt", 2), "was saved for another folder, mask or events"},
        {definition("/in", "*.jpg", 2), "was saved for another folder, mask or events"},
        {definition("/in", "*.txt", 0), "was saved for another folder, mask or events"},
    };
    for (const auto& c : others) {
        EXPECT_FALSE(state.baseline(file(), c.definition).has_value());
        EXPECT_EQ(log.back(), prefix + c.why);
    }
    const WatcherDefinition current = definition("/in", "*.txt", 2);
    // A header and a folder line with no end line stand for a save that was cut short.
    dir.write("w.qd.ini.catchup", "quorandel catch-up 1\nfolder /in\n");
    EXPECT_FALSE(state.baseline(file(), current).has_value());
    EXPECT_EQ(log.back(), prefix + "is damaged (cut short: no end line)");
    std::filesystem::remove(catchUpFilePath(file()));
    EXPECT_FALSE(state.baseline(file(), current).has_value());
    EXPECT_EQ(log.back(), prefix + "does not exist yet");

    // Off, it neither reads nor writes.
    state.setEnabled(false);
    // The log is emptied, so an empty log afterwards shows that neither call read or wrote
    // anything.
    log.clear();
    EXPECT_FALSE(state.baseline(file(), current).has_value());
    state.save(file(), current, {}, {});
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(std::filesystem::exists(catchUpFilePath(file())));
}

// Replacing the state file fails the way a full disk makes it fail: at the sync of the new copy.
using FullDisk = testing::FullDiskSync;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A state that could not be saved is older than what has run since: the next start must not catch up from
// it (those files would run again), and says why, naming the watcher and the file.
TEST_F(CatchUpStateFiles, AStateThatCouldNotBeSavedIsNeverTrustedAndTheNextStartSaysWhy) {
    state.setEnabled(true);
    const WatcherDefinition current = definition("/in", "*.txt", 0);
    // A first save that succeeds gives a trusted state that the failed save must then take away.
    state.save(file(), current, {{"/in/a.txt", 5}}, {});
    ASSERT_TRUE(state.baseline(file(), current).has_value());

    FullDisk full;
    // The full-disk sync is set for this one save only and cleared straight after, so later saves
    // do not meet it.
    setFileSync(&full);
    state.save(file(), current, {{"/in/a.txt", 5}, {"/in/ran since.txt", 6}}, {});
    setFileSync(nullptr);
    const std::string path = catchUpFilePath(file());
    EXPECT_EQ(log.back(), "w: the catch-up state was not saved: Unable to write to " + path +
                              ": No space left on device; the state file is marked as not saved, so the next "
                              "start does not catch up from it");
    // The older state is not left in place; the file now holds only the unsaved mark with the
    // error text.
    EXPECT_EQ(contentOf(path), formatUnsavedMark("No space left on device"));

    // The next start (another state object: a new process) trusts nothing of it and says why.
    std::vector<std::string> nextLog;
    // A fresh state object with a log of its own stands for the next process, which knows only
    // what is on disk.
    CatchUpState next{[&nextLog](const std::string& line) { nextLog.push_back(line); }};
    next.setEnabled(true);
    EXPECT_FALSE(next.baseline(file(), current).has_value());
    ASSERT_FALSE(nextLog.empty());
    EXPECT_EQ(nextLog.back(), "w: no catch-up of files that arrived while the program was stopped: " + path +
                                  " is out of date: its last save failed (No space left on device)");
    // That start saves a fresh state, which is trusted again.
    EXPECT_TRUE(next.needsSaveAfterStart(file(), current, false));
    next.save(file(), current, {{"/in/a.txt", 5}}, {});
    EXPECT_TRUE(next.baseline(file(), current).has_value());
}

#ifndef _WIN32
// Where the state file cannot be marked either, it is removed; where it can be neither, the log says that
// the next start may run files again.
TEST_F(CatchUpStateFiles, AStateThatCanBeNeitherSavedNorMarkedIsRemovedOrSaidToBeStale) {
    namespace fs = std::filesystem;
    state.setEnabled(true);
    const WatcherDefinition current = definition("/in", "*.txt", 0);
    const std::string path = catchUpFilePath(file());
    // The folder is opened to everyone, so the unprivileged user may create and remove files in
    // it.
    fs::permissions(dir.path(), fs::perms::all);
    // Runs a save by a new state object as an unprivileged user and returns its last log line, or
    // "nothing logged" when it said nothing.
    const auto saveAsNobody = [&]() -> std::string {
        return testing::runUnprivileged([&]() -> std::string {
            std::vector<std::string> lines;
            CatchUpState asNobody{[&lines](const std::string& line) { lines.push_back(line); }};
            asNobody.setEnabled(true);
            asNobody.save(file(), current, {{"/in/a.txt", 5}}, {});
            return lines.empty() ? "nothing logged" : lines.back();
        });
    };
    const std::string failed =
        "w: the catch-up state was not saved: Unable to write to " + path + ": Permission denied; ";

    // A state file this user may not write, in a folder it may change: removed.
    state.save(file(), current, {{"/in/a.txt", 5}}, {});
    // A state file that everyone may only read can be neither replaced nor marked by that user,
    // but the open folder still lets it be removed.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(saveAsNobody(),
              failed + "the state file is removed, so the next start does not catch up from it");
    EXPECT_FALSE(fs::exists(path));

    // In a folder it may not change either: it stays, and the log says what that means.
    state.save(file(), current, {{"/in/a.txt", 5}}, {});
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Read and search only: now the file cannot be removed from the folder either.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string said = saveAsNobody();
    // The folder's permissions are restored before the checks, so the temp folder can still be
    // cleaned up when an expectation fails.
    fs::permissions(dir.path(), fs::perms::all);
    EXPECT_EQ(said, failed + "the state file could be neither marked as not saved (Unable to write to " +
                        path +
                        ": Permission denied) nor removed (Permission denied): the next start may run again "
                        "the files that ran since it was saved");
    EXPECT_TRUE(fs::exists(path));
}
#endif

} // namespace
} // namespace quorandel
