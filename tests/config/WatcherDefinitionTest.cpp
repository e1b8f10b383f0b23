// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/WatcherDefinition.h"

#include "base/Text.h"
#include "config/Captions.h"
#include "platform/PathRules.h"
#include "tests/support/ConfigDataFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorandel {
namespace {

namespace fs = std::filesystem;
using testing::ConfigDataFolder;

// Creates a watcher the way the editor does for a new one: a blank load, a folder, then saveEdit,
// which picks the caption and returns the path it wrote. Tests create a ConfigDataFolder before
// calling this and compare the result with its file().
std::string newWatcher(const std::string& folder, bool enabled = true) {
    WatcherDefinition def;
    // An empty name loads no file and leaves the values of a new definition, enabled included.
    def.load("");
    def.setFolder(folder);
    std::string file = def.saveEdit();
    // A disabled watcher is made by rewriting the file just saved, so the returned path is still
    // the one saveEdit chose.
    if (!enabled)
        def.setEnabledAndSave(false);
    return file;
}

// Builds a full definition in the writer's own section order; extra goes after enabled=1, so any
// section or comment passed here comes last in the file.
std::string definitionFile(const std::string& folder, const std::string& extra = {}) {
    return "[FolderInfo]\ntxtFolder=" + folder +
           "\ncbxType=*.*\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\n" +
           "txtCommand=run %s\n[Misc]\nenabled=1\n" + extra;
}

// The file name is the folder's last name, Incoming, plus the lowest free number; indices are
// written as plain numbers and enabled=1 closes the file.
TEST(WatcherDefinition, NewWatcherIsWrittenInTheDocumentedLayout) {
    ConfigDataFolder data;
    WatcherDefinition def;
    def.load("");
    def.setFolder("/data/Incoming");
    def.setMask("*.jp*g");
    def.setEventIndex(WatcherDefinition::kEventNew);
    def.setRunModeIndex(WatcherDefinition::kActionEachFile);
    def.setCommand("/tools/resize %s");
    // saveEdit returns the path it wrote; with an empty data folder the first Incoming watcher
    // takes number 1.
    EXPECT_EQ(def.saveEdit(), data.file("Incoming-1.qd.ini"));
    EXPECT_EQ(data.dir().read("Incoming-1.qd.ini"), "[FolderInfo]\n"
                                                    "txtFolder=/data/Incoming\n"
                                                    "cbxType=*.jp*g\n"
                                                    "[Event]\n"
                                                    "cbxEvent=0\n"
                                                    "[Action]\n"
                                                    "cbxAction=0\n"
                                                    "txtCommand=/tools/resize %s\n"
                                                    "[Misc]\n"
                                                    "enabled=1\n");
}

// A folder with no last name, such as "/" or "", gives an empty stem and so "-1", "-2" and later
// "-3" from one shared numbering. A trailing separator is dropped before the last name is taken,
// so "/b/Inbox/" becomes Inbox-2.
TEST(WatcherDefinition, CaptionsTakeTheLowestFreeNumberOfTheLastFolderName) {
    ConfigDataFolder data;
    struct Step {
        const char* folder;
        const char* caption;
    };
    const Step steps[] = {
        {"/", "-1"},
        {"/", "-2"},
        {"/a/Inbox", "Inbox-1"},
        {"/b/Inbox/", "Inbox-2"},
        {"relative", "relative-1"},
        // The last name as the system separates names: a backslash does only on Windows.
        {"/w/C:\\dir", platform::isPathSeparator('\\') ? "dir-1" : "C:\\dir-1"},
        {"", "-3"},
    };
    // Files from earlier steps stay in the data folder, so each expected caption depends on the
    // order of the steps above.
    for (const Step& step : steps)
        EXPECT_EQ(filenameToCaption(newWatcher(step.folder)), step.caption) << step.folder;

    // Removing Inbox-1 frees number 1: the next /c/Inbox takes it, and the one after skips 2,
    // still held by the "/b/Inbox/" watcher, and gets 3.
    fs::remove(data.file("Inbox-1.qd.ini"));
    EXPECT_EQ(filenameToCaption(newWatcher("/c/Inbox")), "Inbox-1");
    EXPECT_EQ(filenameToCaption(newWatcher("/c/Inbox")), "Inbox-3");
}

// A folder's name may take all of NAME_MAX (255 bytes); its caption gives way so that "-N.qd.ini" fits,
// cut between characters of one, two, three or four bytes.
TEST(WatcherDefinition, ALongFolderNameStillGivesASavableWatcher) {
#ifdef _WIN32
    GTEST_SKIP() << "a whole path past MAX_PATH (260) is refused before any name limit counts";
#endif
    ConfigDataFolder data;
    // Fills exactly the given number of bytes with whole copies of piece and pads the rest with
    // 'x'. For the three-byte piece and 250 bytes that is 83 copies (249 bytes) and one 'x'; for
    // the four-byte piece it is 62 copies (248 bytes) and two.
    const auto repeated = [](const std::string& piece, std::size_t bytes) {
        std::string name;
        while (name.size() + piece.size() <= bytes)
            name += piece;
        return name + std::string(bytes - name.size(), 'x');
    };
    // Pieces of one, two, three and four bytes, so the cut falls next to characters of every width
    // UTF-8 has.
    for (const std::string piece : {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"}) {
        // 250 bytes plus "-1.qd.ini" (9 bytes) is 259, past 255, so every save in this loop must
        // shorten the caption.
        const std::string name = repeated(piece, 250);
        // Ten saves of one folder take numbers 1 to 10; "-10.qd.ini" is one byte longer, so the
        // tenth stem has one byte less room.
        for (int n = 1; n <= 10; ++n) {
            const std::string file = newWatcher("/srv/" + name);
            const std::string written = fs::path(file).filename().string();
            const std::string ending = "-" + std::to_string(n) + ".qd.ini";
            ASSERT_TRUE(fs::exists(file)) << written;
            ASSERT_LE(written.size(), 255u);
            ASSERT_EQ(written.substr(written.size() - ending.size()), ending);
            const std::string stem = written.substr(0, written.size() - ending.size());
            // The stem must be a prefix of the folder name: the cut only removes bytes from the
            // end.
            EXPECT_EQ(name.compare(0, stem.size(), stem), 0) << written;
            EXPECT_TRUE(isValidUtf8(stem)) << written;
            // At most piece.size()-1 bytes may go unused. For the four-byte piece and n=1 the room
            // is 246 bytes and 61 copies fill 244, so the name is 253 bytes, and 253+4 > 255
            // holds.
            EXPECT_GT(written.size() + piece.size(), 255u) << "cut more than needed: " << written;
        }
    }
}

// filenameToCaption drops the directory and repeated lowercase ".qd.ini" endings, so
// "a.qd.ini.qd.ini" gives "a". An uppercase ".QD.INI" stays part of the caption.
TEST(WatcherDefinition, CaptionsAndFileNames) {
    ConfigDataFolder data;
    struct Case {
        const char* filename;
        const char* caption;
    };
    const Case cases[] = {
        {"/any/where/Inbox-1.qd.ini", "Inbox-1"},
        {"/d/X.QD.INI", "X.QD.INI"},
        {"/d/a.qd.ini.qd.ini", "a"},
        {"/d.qd.ini/b.qd.ini", "b"},
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filenameToCaption(c.filename), c.caption) << c.filename;
    // captionToFilename appends the lowercase ending inside the data folder, also to a caption
    // that already ends in ".QD.INI".
    EXPECT_EQ(captionToFilename("Inbox-1"), data.file("Inbox-1.qd.ini"));
    EXPECT_EQ(captionToFilename("X.QD.INI"), data.file("X.QD.INI.qd.ini"));
    EXPECT_TRUE(platform::isPathSeparator(dataFolderPath().back()));
}

// A watcher keeps its file while its folder stays the same. When the folder changes, saveEdit
// picks the lowest free caption, counting the watcher's own file as free, and the old file is
// removed.
TEST(WatcherDefinition, EditingKeepsTheFileUnlessTheFolderChanges) {
    ConfigDataFolder data;
    const std::string inbox1 = newWatcher("/a/Inbox");
    newWatcher("/x/Other");
    // Written by hand with a comment line; number 2 stays free, so the rename below has a lower
    // number to move to.
    const std::string inbox3 = data.dir().write("Inbox-3.qd.ini", definitionFile("/Data/Inbox", "; mine\n"));

    WatcherDefinition def;
    def.load(inbox3);
    def.setCommand("new command");
    // Only the command changed, so the same file is rewritten; the check below shows that a line
    // the loader does not use, "; mine", survives.
    EXPECT_EQ(def.saveEdit(), inbox3);
    EXPECT_NE(data.dir().read("Inbox-3.qd.ini").find("; mine"), std::string::npos);

    // A change of letter case is a change of folder: the name is chosen anew and the old file goes.
    def.load(inbox3);
    def.setFolder("/data/Inbox");
    // Inbox-1 belongs to another watcher and 2 is free, so 2 is chosen even though 3 is this
    // watcher's own file.
    EXPECT_EQ(def.saveEdit(), data.file("Inbox-2.qd.ini"));
    EXPECT_FALSE(fs::exists(inbox3));
    EXPECT_TRUE(fs::exists(inbox1));

    // The file given up counts as free, so the watcher keeps its caption when that is the lowest.
    def.load(inbox1);
    // This time the old file is Inbox-1 itself. Once it counts as free it is the lowest, so the
    // path stays while the content changes.
    def.setFolder("/b/Inbox");
    def.setCommand("moved %s");
    EXPECT_EQ(def.saveEdit(), inbox1);
    // A fresh object reads the file back, so the check covers what reached the disk, not what def
    // holds.
    WatcherDefinition back;
    back.load(inbox1);
    EXPECT_EQ(back.folder(), "/b/Inbox");
    EXPECT_EQ(back.command(), "moved %s");

    // Saving again rewrites the file just written instead of making another watcher.
    def.setFolder("/c/Inbox");
    // def now holds inbox1 as its file from the last save, so this folder change again finds
    // Inbox-1 the lowest free caption.
    EXPECT_EQ(def.saveEdit(), inbox1);
}

// Root can write anywhere; a data folder that is really a file makes the new name unwritable.
TEST(WatcherDefinition, FailedSaveNeverLosesTheWatcher) {
    ConfigDataFolder data;
    const std::string old = newWatcher("/a/Inbox");
    const std::string before = data.dir().read("Inbox-1.qd.ini");
    WatcherDefinition def;
    def.load(old);
    def.setFolder("/b/Moved");

    // A regular file used as the data folder: on POSIX any path under it fails with "Not a
    // directory".
    const std::string blocked = data.dir().write("not-a-folder", "x");
    setDataFolderPath(blocked);
#ifdef _WIN32
    const std::string why = "No such file or directory"; // Windows' code for a file taken as a folder
#else
    const std::string why = "Not a directory";
#endif
    // The failure comes out as a runtime_error that names the new path and the system's reason.
    try {
        def.saveEdit();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(),
                  "Unable to write to " + testing::joinPath(blocked, "Moved-1.qd.ini") + ": " + why);
    }
    EXPECT_EQ(data.dir().read("Inbox-1.qd.ini"), before);
    // def still points at the old file, so a later saveEdit still knows which file to retire.
    EXPECT_EQ(def.filename(), old);

    // Saving again once the folder is usable retires the old file as if nothing had happened.
    setDataFolderPath(data.dir().str());
    // With the data folder usable again, Moved-1 is written and the old Inbox-1 is removed.
    EXPECT_EQ(def.saveEdit(), data.file("Moved-1.qd.ini"));
    EXPECT_FALSE(fs::exists(old));
}

// A zero value, decimal or hex, disables the watcher; a missing [Misc], "yes" or -3 all leave it
// enabled.
TEST(WatcherDefinition, LoadingRules) {
    ConfigDataFolder data;
    struct Case {
        const char* misc;
        const char* event;
        bool enabled;
        bool newFiles;
        bool changedFiles;
    };
    // cbxEvent 0 selects new files, 1 changed files and 2 both (here written 0x2); 5 and -1 select
    // neither.
    const Case cases[] = {
        {"", "cbxEvent=0", true, true, false},
        {"[Misc]\nenabled=yes\n", "cbxEvent=1", true, false, true},
        {"[Misc]\nenabled=0\n", "cbxEvent=0x2", false, true, true},
        {"[Misc]\nenabled=-3\n", "cbxEvent=5", true, false, false},
        {"[Misc]\nenabled=0X0\n", "cbxEvent=-1", false, false, false},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same w.qd.ini, so nothing from an earlier case is left in the
        // file.
        const std::string file = data.dir().write(
            "w.qd.ini", std::string("[FolderInfo]\ntxtFolder=/f\n[Event]\n") + c.event + "\n" + c.misc);
        WatcherDefinition def;
        def.load(file);
        EXPECT_EQ(def.enabled(), c.enabled) << c.misc;
        EXPECT_EQ(def.watchesNewFiles(), c.newFiles) << c.event;
        EXPECT_EQ(def.watchesChangedFiles(), c.changedFiles) << c.event;
    }

    // An index out of range selects nothing and is written back as it was found, so that a copy still
    // says what is wrong with it.
    const std::string file = data.dir().write("w.qd.ini", "[Event]\ncbxEvent=5\n[Action]\ncbxAction=abc\n");
    WatcherDefinition def;
    def.load(file);
    // save writes to the path it is given, so the invalid values go back into w.qd.ini itself.
    def.save(file);
    WatcherDefinition back;
    back.load(file);
    // The indices read back as -1 even though the file keeps their text, since the loader again
    // finds them outside their lists.
    EXPECT_EQ(back.eventIndex(), -1);
    EXPECT_EQ(back.runModeIndex(), -1);
    EXPECT_NE(data.dir().read("w.qd.ini").find("cbxEvent=5\n"), std::string::npos);
    EXPECT_NE(data.dir().read("w.qd.ini").find("cbxAction=abc\n"), std::string::npos);
    // What the editor leaves unselected is written as -1.
    def.setEventIndex(WatcherDefinition::kNone);
    def.save(file);
    EXPECT_NE(data.dir().read("w.qd.ini").find("cbxEvent=-1\n"), std::string::npos);
}

// A present value that is no index of its list is an error that keeps the watcher from starting, named
// with the key and what was found; a key left out or left empty takes the value of a new definition.
TEST(WatcherDefinition, AnIndexOutsideItsListStopsTheStartAndIsNamed) {
    ConfigDataFolder data;
    // Folder and command are always present, so a reason comes only from the two indices, except
    // in the last case, which is written out without this helper.
    const auto definition = [](const std::string& event, const std::string& action) {
        return "[FolderInfo]\ntxtFolder=/f\n[Event]\n" + event + "\n[Action]\n" + action +
               "\ntxtCommand=run %s\n";
    };
    const std::string file = data.file("w.qd.ini");
    const std::string eventRule = "cbxEvent must be 0, 1 or 2 (found ";
    const std::string actionRule = "cbxAction must be 0 or 1 (found ";
    const struct {
        std::string content;
        int event;
        int action;
        std::string reason;
    } cases[] = {
        {definition("cbxEvent=2", "cbxAction=1"), 2, 1, ""},
        {definition("cbxEvent=0x1", "cbxAction=$1"), 1, 1, ""},
        {definition("cbxEvent = \"2\" ", "cbxAction=+0"), 2, 0, ""},
        {definition("", ""), 0, 0, ""},
        {definition("cbxEvent=", "cbxAction= "), 0, 0, ""},
        {definition("cbxEvent=7", "cbxAction=0"), -1, 0, eventRule + "7) in " + file},
        {definition("cbxEvent=-1", ""), -1, 0, eventRule + "-1) in " + file},
        {definition("cbxEvent=abc", ""), -1, 0, eventRule + "abc) in " + file},
        {definition("cbxEvent=2 ; both", ""), -1, 0, eventRule + "2 ; both) in " + file},
        {definition("", "cbxAction=abc"), 0, -1, actionRule + "abc) in " + file},
        {definition("", "cbxAction=2"), 0, -1, actionRule + "2) in " + file},
        {definition("cbxEvent=3", "cbxAction=-1"), -1, -1,
         eventRule + "3); " + actionRule + "-1) in " + file},
        {definition("cbxEvent=" + std::string(50, 'x'), ""), -1, 0,
         eventRule + std::string(40, 'x') + "...) in " + file},
        {"[Event]\ncbxEvent=9\n", -1, 0,
         "Not started: txtFolder and txtCommand missing or empty; " + eventRule + "9) in " + file},
    };
    // The found text is shortened to 40 characters plus "...", so 50 x's show as 40. A definition
    // missing its folder and command puts "Not started: ..." with those keys before the index
    // rule.
    for (const auto& c : cases) {
        data.dir().write("w.qd.ini", c.content);
        WatcherDefinition def;
        def.load(file);
        // A wrong index reads as -1, while a missing or empty key reads as 0, the value of a new
        // definition.
        EXPECT_EQ(def.eventIndex(), c.event) << c.content;
        EXPECT_EQ(def.runModeIndex(), c.action) << c.content;
        EXPECT_EQ(def.notStartedReason(), c.reason) << c.content;
        // Nothing is reported to run for an event that is none.
        if (c.event == WatcherDefinition::kNone) {
            EXPECT_FALSE(def.watchesNewFiles());
            EXPECT_FALSE(def.watchesChangedFiles());
        }
    }
    // Choosing fixes it.
    data.dir().write("w.qd.ini", definition("cbxEvent=7", "cbxAction=abc"));
    WatcherDefinition def;
    def.load(file);
    // The reason follows the current indices, not what the file held, so valid choices empty it
    // without any save.
    def.setEventIndex(WatcherDefinition::kEventChanged);
    def.setRunModeIndex(WatcherDefinition::kActionAllFiles);
    EXPECT_EQ(def.notStartedReason(), "");
}

// A command line that the dispatch could not split into words stops the start with the splitter's own
// reason; a verb command is not split, and a blank one is missing rather than unsplittable.
TEST(WatcherDefinition, ACommandThatCannotBeSplitStopsTheStart) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows command line is split as the C runtime splits it, where no quote is left open";
#endif
    ConfigDataFolder data;
    const std::string file = data.file("w.qd.ini");
    const struct {
        std::string command;
        std::string split;
    } cases[] = {
        {"run \"%s\" 'x y'", ""},
        {"run \"%s", "Unmatched double quote in command line"},
        {"run '%s", "Unmatched single quote in command line"},
        {"sh -c 'echo \"$1\" sh %s", "Unmatched single quote in command line"},
        {"run %s # a comment's quote", ""},
        {"run \\\"%s", ""},
        {"Explorer: (open \"x)", ""},
        {"explorer: (it's)", ""},
    };
    // Single quotes hide double quotes and the other way round, a backslash escapes a double
    // quote, and a quote after # does not count. Commands starting with "Explorer:" in any letter
    // case are not split.
    for (const auto& c : cases) {
        // The writer quotes a value that would lose its quotes or blanks on reading.
        WatcherDefinition written;
        // The command goes through the writer and is read back, so the splitter sees exactly what
        // a saved definition would hold.
        written.load("");
        written.setFolder("/f");
        written.setCommand(c.command);
        written.save(file);
        WatcherDefinition def;
        def.load(file);
        // The writer quoted the value where needed, so even a lone quote comes back unchanged;
        // otherwise the split would be tested on a different command.
        ASSERT_EQ(def.command(), c.command);
        EXPECT_EQ(def.commandSplitError(), c.split) << c.command;
        // The splitter's message is wrapped with the key and the file name.
        EXPECT_EQ(def.notStartedReason(),
                  c.split.empty() ? "" : "txtCommand cannot be split into words (" + c.split + ") in " + file)
            << c.command;
    }
}

#ifndef _WIN32
// A definition file that is no small regular file says why it cannot be read, naming itself, instead of
// loading as a blank watcher; reading it never waits (a pipe is not opened) and never takes long (a large
// file is not read whole).
TEST(WatcherDefinition, AFileThatIsNoDefinitionSaysWhyAndIsNotWaitedFor) {
    ConfigDataFolder data;
    // Content plus a comment of 1 MiB of x's, a little over the limit.
    const std::string large = data.file("large.qd.ini");
    {
        std::ofstream out(large, std::ios::binary);
        out << "[FolderInfo]\ntxtFolder=/f\n[Action]\ntxtCommand=run %s\n;";
        out << std::string(1024 * 1024, 'x');
    }
    const std::string fifo = data.file("fifo.qd.ini");
    // A FIFO with no writer: opening it for reading would block, which the timeout below would
    // catch.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dangling = data.file("dangling.qd.ini");
    fs::create_symlink(data.file("nowhere.ini"), dangling);
    const std::string loop = data.file("loop.qd.ini");
    // A link to itself makes opening it fail with "Too many levels of symbolic links".
    fs::create_symlink(loop, loop);
    // Exactly 1 MiB in all: this is not larger than the limit, so it must load with no reason.
    const std::string exact = data.file("exact.qd.ini");
    {
        const std::string content = "[FolderInfo]\ntxtFolder=/f\n[Action]\ntxtCommand=run %s\n;";
        std::ofstream(exact, std::ios::binary) << content << std::string(1024 * 1024 - content.size(), 'x');
    }
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {large, "Unable to read " + large + ": larger than 1 MiB"},
        {fifo, "Unable to read " + fifo + ": not a regular file"},
        {dangling, "Unable to read " + dangling + ": No such file or directory"},
        {loop, "Unable to read " + loop + ": Too many levels of symbolic links"},
        {exact, ""},
    };
    for (const auto& c : cases) {
        // The load runs on another thread so that a blocking open shows up as a timeout instead of
        // hanging the test.
        auto loading = std::async(std::launch::async, [&] {
            WatcherDefinition def;
            def.load(c.file);
            return def;
        });
        if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Free the reader before failing, so the test ends.
            const int writer = ::open(c.file.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            FAIL() << "the load of " << c.file << " waited";
        }
        const WatcherDefinition def = loading.get();
        EXPECT_EQ(def.notStartedReason(), c.reason);
        // readError converts to true exactly in the cases that expect a reason.
        EXPECT_EQ(static_cast<bool>(def.readError()), !c.reason.empty()) << c.file;
        // Such a file is never replaced by what little was read.
        if (!c.reason.empty()) {
            // Editing a copy and saving must throw rather than overwrite a file of which only part
            // was read.
            WatcherDefinition edited = def;
            edited.setCommand("other %s");
            EXPECT_THROW(edited.saveEdit(), std::runtime_error) << c.file;
        }
    }
    // The special files are left as they were: still a FIFO, still a dangling link, and no target
    // created through it.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
    EXPECT_FALSE(fs::exists(data.file("nowhere.ini")));
}
#endif

// The loader that read a full definition just before must lend none of its values to the next one.
TEST(WatcherDefinition, MissingKeysTakeTheValuesOfANewDefinition) {
    ConfigDataFolder data;
    // Every value differs from a new definition's, enabled=0 included, so any value left over from
    // this load would show.
    const std::string full =
        data.dir().write("full.qd.ini", "[FolderInfo]\ntxtFolder=/first\ncbxType=*.jpg\n[Event]\ncbxEvent=2\n"
                                        "[Action]\ncbxAction=1\ntxtCommand=run %s\n[Misc]\nenabled=0\n");
    struct Case {
        const char* name;
        std::string content;
        const char* folder;
        const char* mask;
        int event;
        int action;
        const char* command;
    };
    const Case cases[] = {
        {"no-action.qd.ini", "[FolderInfo]\ntxtFolder=/second\ncbxType=*.txt\n[Event]\ncbxEvent=1\n",
         "/second", "*.txt", 1, 0, ""},
        {"no-folder.qd.ini", "[Action]\ntxtCommand=other %s\n", "", "*.*", 0, 0, "other %s"},
        {"empty.qd.ini", "", "", "*.*", 0, 0, ""},
        {"bytes.qd.ini", std::string("\x00\xff\xfe\x13[\x80=\n\x01", 9), "", "*.*", 0, 0, ""},
        {"empty-numbers.qd.ini", "[Event]\ncbxEvent=\n[Action]\ncbxAction=\n", "", "*.*", 0, 0, ""},
        {"missing.qd.ini", "", "", "*.*", 0, 0, ""},
    };
    for (const Case& c : cases) {
        // missing.qd.ini is never written, so its load reads a file that does not exist.
        const std::string file =
            c.name == std::string("missing.qd.ini") ? data.file(c.name) : data.dir().write(c.name, c.content);
        WatcherDefinition def;
        // Loading full first puts non-default values into def; the second load must replace all of
        // them.
        def.load(full);
        ASSERT_EQ(def.command(), "run %s");
        // bytes.qd.ini holds a NUL, bytes that are not UTF-8 and control bytes, yet it must load
        // as an empty definition.
        def.load(file);
        EXPECT_EQ(def.folder(), c.folder) << c.name;
        // originalFolder is reset by the load as well, to the folder just read.
        EXPECT_EQ(def.originalFolder(), c.folder) << c.name;
        EXPECT_EQ(def.mask(), c.mask) << c.name;
        EXPECT_EQ(def.eventIndex(), c.event) << c.name;
        EXPECT_EQ(def.runModeIndex(), c.action) << c.name;
        EXPECT_EQ(def.command(), c.command) << c.name;
        // The enabled=0 from full does not carry over; a missing [Misc] means enabled.
        EXPECT_TRUE(def.enabled()) << c.name;
        // filename is the path that was asked for, even when that file does not exist.
        EXPECT_EQ(def.filename(), file);
    }
}

TEST(WatcherDefinition, ADefinitionWithoutFolderOrCommandSaysWhatIsMissing) {
    ConfigDataFolder data;
    struct Case {
        const char* content;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"[FolderInfo]\ntxtFolder=/f\n[Action]\ntxtCommand=run\n", {}},
        {"[FolderInfo]\ntxtFolder=/f\n", {"txtCommand"}},
        {"[FolderInfo]\ntxtFolder=\"  \"\n[Action]\ntxtCommand=run\n", {"txtFolder"}},
        {"", {"txtFolder", "txtCommand"}},
    };
    // A folder made only of blanks inside quotes counts as empty, and missingKeys lists txtFolder
    // before txtCommand.
    for (const Case& c : cases) {
        WatcherDefinition def;
        def.load(data.dir().write("w.qd.ini", c.content));
        EXPECT_EQ(def.missingKeys(), c.missing) << c.content;
    }
}

// Stored files rely on the cut, so it stays; the loader tells which values it cut.
TEST(WatcherDefinition, ValuesCutAt2047UnitsAreNamed) {
    ConfigDataFolder data;
    // "run " (4) plus 2050 x's plus " %s" (3) is 2057 characters, past the 2047 limit.
    const std::string longCommand = "run " + std::string(2050, 'x') + " %s";
    WatcherDefinition def;
    def.load(data.dir().write(
        "long.qd.ini", definitionFile("/f").replace(definitionFile("/f").find("run %s"), 6, longCommand)));
    // What is kept is the first 2047 characters, all of them "run " and x's, so the %s is lost.
    EXPECT_EQ(def.command(), longCommand.substr(0, 2047));
    EXPECT_EQ(def.cutKeys(), std::vector<std::string>{"txtCommand"});
    def.load(data.dir().write("short.qd.ini", definitionFile("/f")));
    // cutKeys is reset by each load rather than added to.
    EXPECT_TRUE(def.cutKeys().empty());
}

TEST(WatcherDefinition, NewWatcherIsSavedEnabledWhateverWasLoadedBefore) {
    ConfigDataFolder data;
    const std::string disabled = newWatcher("/a/Off", false);
    WatcherDefinition def;
    def.load(disabled);
    ASSERT_FALSE(def.enabled());
    // The empty load must reset enabled, which the previous load set to false.
    def.load("");
    def.setFolder("/a/On");
    def.saveEdit();
    EXPECT_NE(data.dir().read("On-1.qd.ini").find("enabled=1"), std::string::npos);
}

TEST(WatcherDefinition, DuplicateKeepsTheEnabledFlagUnderTheNextCaption) {
    ConfigDataFolder data;
    const std::string source = newWatcher("/a/Photos", false);
    const std::string before = data.dir().read("Photos-1.qd.ini");
    WatcherDefinition def;
    // duplicate takes the next free caption for the same folder, Photos-2, and copies the bytes
    // unchanged, enabled=0 included, leaving the source as it was.
    EXPECT_EQ(def.duplicate(source), data.file("Photos-2.qd.ini"));
    EXPECT_EQ(data.dir().read("Photos-2.qd.ini"), before);
    EXPECT_EQ(data.dir().read("Photos-1.qd.ini"), before);
}

TEST(WatcherDefinition, DuplicateOfAFolderNoPathCanHoldWritesNothing) {
    ConfigDataFolder data;
    WatcherDefinition def;
    def.load("");
    // Six bytes with a NUL inside the last name, which no file name can hold.
    def.setFolder(std::string("/a/b\0c", 6));
    try {
        def.saveEdit();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The error is thrown before anything is written, so the data folder stays empty.
        EXPECT_STREQ(e.what(), "Invalid characters in path");
    }
    EXPECT_TRUE(fs::is_empty(data.dir().path()));
}

TEST(WatcherDefinition, ActionEnabledRewritesTheFileAtOnce) {
    ConfigDataFolder data;
    const std::string file = data.dir().write("w.qd.ini", definitionFile("/f", "[Extra]\nkeep=me\n"));
    WatcherDefinition def;
    def.load(file);
    // Only the enabled value changes; the [Extra] section the loader does not use stays in place.
    def.setEnabledAndSave(false);
    EXPECT_EQ(data.dir().read("w.qd.ini"),
              definitionFile("/f", "[Extra]\nkeep=me\n")
                  .replace(definitionFile("/f").find("enabled=1"), 9, "enabled=0"));
}

TEST(WatcherDefinition, PropertiesHandValuesOutInTheFormCallersNeed) {
    struct Case {
        const char* mask;
        const char* fileType;
        const char* command;
        int action;
        bool isExplorer;
        const char* verb;
        bool singleRun;
    };
    // matchMask puts "*" before a mask that starts with a dot, while mask() keeps the raw text. A
    // verb command starts with "Explorer: (" in any letter case, and its verb is the rest with the
    // last character dropped, so "(print)" gives print.
    const Case cases[] = {
        {".txt", "*.txt", "notepad %s", 1, false, "", true},
        {"", "", "notepad %s", 0, false, "", false},
        {"*.jp*g", "*.jp*g", "Explorer: (print)", 1, true, "print", false},
        {"a.txt", "a.txt", "eXPLORER: (open)", 0, true, "open", false},
        // The last character goes whole, even when it takes several bytes.
        {"*", "*",
         "Explorer: (\xC3\xA9"
         "dit\xC3\xA9",
         1, true,
         "\xC3\xA9"
         "dit",
         false},
        {"*", "*", "Explorer: (", 1, true, "", false},
        {"*", "*", "Explorer:(open)", -1, false, "", false},
    };
    for (const Case& c : cases) {
        WatcherDefinition def;
        def.setMask(c.mask);
        def.setCommand(c.command);
        def.setRunModeIndex(c.action);
        EXPECT_EQ(def.matchMask(), c.fileType) << c.mask;
        EXPECT_EQ(def.isVerbCommand(), c.isExplorer) << c.command;
        if (c.isExplorer) {
            EXPECT_EQ(def.verb(), c.verb) << c.command;
        }
        // Here runsOnceForAll is true just for action 1 with a command that is not a verb; verb
        // commands with action 1 stay false.
        EXPECT_EQ(def.runsOnceForAll(), c.singleRun) << c.command;
        EXPECT_EQ(def.mask(), c.mask);
    }
}

// Whatever the values hold, a definition written here reads back exactly.
TEST(WatcherDefinition, WrittenDefinitionReadsBackIdentically) {
    ConfigDataFolder data;
    // A path with blanks, UTF-8, bytes that are not UTF-8, the root, and a trailing blank that a
    // reader could trim.
    const std::string folders[] = {"/data/with blanks/x", "/data/caf\xC3\xA9", "/data/raw\xFF\xFE bytes", "/",
                                   "/data/ends with a blank "};
    // A quoted path, a lone quote, single quotes, a verb and an empty command, each of which must
    // be stored so that it reads back unchanged.
    const std::string commands[] = {"\"/opt/my app/run\" \"%s\"", "\"", "'quoted'", "Explorer: (open)", ""};
    for (const auto& folder : folders) {
        for (const auto& command : commands) {
            WatcherDefinition def;
            def.load("");
            def.setFolder(folder);
            def.setMask(".txt");
            def.setEventIndex(2);
            def.setRunModeIndex(1);
            def.setCommand(command);
            const std::string file = def.saveEdit();
            WatcherDefinition back;
            // A preset index shows that load overwrites it rather than keeping it.
            back.setEventIndex(0);
            back.load(file);
            EXPECT_EQ(back.folder(), folder);
            EXPECT_EQ(back.mask(), ".txt");
            EXPECT_EQ(back.eventIndex(), 2);
            EXPECT_EQ(back.runModeIndex(), 1);
            EXPECT_EQ(back.command(), command) << folder;
            EXPECT_TRUE(back.enabled());
            // Removing the file lets the next pair take the same caption instead of a higher one.
            fs::remove(file);
        }
    }
}

// Definitions brought over from Windows: CRLF, the ANSI code page or UTF-16, section names in other case.
TEST(WatcherDefinition, WindowsWrittenFilesLoadTheSame) {
    ConfigDataFolder data;
    // The section name is in capitals, lines end in CRLF, é is the single Latin-1 byte 0xE9, and
    // the command carries an extra pair of outer quotes.
    const auto ansi = [](char enabled) {
        return std::string("[FOLDERINFO]\r\ntxtFolder=/data/Caf\xE9\r\ncbxType=*.jp*g\r\n[Event]\r\n"
                           "cbxEvent=2\r\n[Action]\r\ncbxAction=1\r\ntxtCommand=\"\"run\" \"%s\"\"\r\n"
                           "[Misc]\r\nenabled=") +
               enabled + "\r\n";
    };
    // Puts a BOM of FF FE first and follows each byte with a zero. This is UTF-16 little-endian,
    // correct here because each Latin-1 byte is the code point of the same value.
    const auto utf16 = [](const std::string& latin1) {
        std::string out = "\xFF\xFE";
        for (const char c : latin1) {
            out += c;
            out += '\0';
        }
        return out;
    };
    // Each pair is the disabled file to load and the enabled file expected after saving.
    const std::pair<std::string, std::string> files[] = {{ansi('0'), ansi('1')},
                                                         {utf16(ansi('0')), utf16(ansi('1'))}};
    for (const auto& [disabled, enabled] : files) {
        WatcherDefinition def;
        const std::string file = data.dir().write("w.qd.ini", disabled);
        def.load(file);
        // The Latin-1 é comes back as UTF-8 C3 A9.
        EXPECT_EQ(def.folder(), "/data/Caf\xC3\xA9");
        EXPECT_EQ(def.matchMask(), "*.jp*g");
        EXPECT_TRUE(def.watchesNewFiles() && def.watchesChangedFiles());
        EXPECT_TRUE(def.runsOnceForAll());
        // The outer quotes are removed and the inner ones are kept.
        EXPECT_EQ(def.command(), "\"run\" \"%s\"");
        EXPECT_FALSE(def.enabled());

        // Saved back in the file's own encoding and line ends.
        def.setEnabledAndSave(true);
        // The whole file must match byte for byte, so the encoding, the CRLF line ends and the
        // capitalized section name all survive the rewrite.
        EXPECT_EQ(data.dir().read("w.qd.ini"), enabled);
    }
}

} // namespace
} // namespace quorandel
