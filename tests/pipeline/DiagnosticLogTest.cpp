// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/DiagnosticLog.h"

#include "pipeline/LogSink.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorandel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Returns a constant time, so every entry starts with the predictable prefix "12:34:56".
struct FixedTime {
    std::string operator()() const { return "12:34:56"; }
};

// Widens ASCII text to UTF-16LE by adding a zero byte after each character. This is correct only
// for bytes below 0x80, which is all the saved-file tests pass to it.
std::string utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Checks the two separators. Before setWindowExists(true) an entry reads "time:(x) message"; after
// it, "time: message". The errno and error_code overloads append " : " and the error text.
TEST(DiagnosticLogTest, EntryIsTimeSeparatorAndMessage) {
    DiagnosticLog log{FixedTime{}};
    log.add("before the window");
    log.setWindowExists(true);
    log.add("Starting Monitor: photos");
    log.add("");
    // Set just before the add, so the overload that takes true reads ENOENT rather than whatever
    // an earlier call left in errno.
    errno = ENOENT;
    log.add("open", true);
    log.add("launch", std::make_error_code(std::errc::permission_denied));

    // Newest first: the last add is the front and the entry added before the window is the back.
    const std::vector<std::string> expected{
        "12:34:56: launch : Permission denied",
        "12:34:56: open : No such file or directory",
        "12:34:56: ",
        "12:34:56: Starting Monitor: photos",
        "12:34:56:(x) before the window",
    };
    EXPECT_EQ(std::vector<std::string>(log.entries().begin(), log.entries().end()), expected);
}

// A file name, a caption or an error text cannot forge a line of the log, nor steer a terminal.
TEST(DiagnosticLogTest, AnEntryIsAlwaysOneLine) {
    struct Case {
        std::string inserted;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"a\n12:00:00: Multiple Execute - rm", "a\\n12:00:00: Multiple Execute - rm"},
        {"cr\rlf\r\n", "cr\\rlf\\r\\n"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0bell\x07"
                     "esc\x1b[2J del\x7f",
                     21),
         "nul\\x00bell\\x07esc\\x1b[2J del\\x7f"},
        {"nel\xC2\x85"
         "csi\xC2\x9B"
         "ls\xE2\x80\xA8"
         "ps\xE2\x80\xA9",
         "nel\\u0085csi\\u009bls\\u2028ps\\u2029"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7 C:\\dir\\n.txt 'q'",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7 C:\\dir\\n.txt 'q'"},
        // Bytes that are no UTF-8 (a Latin-1 name, a cut sequence, a stray byte) are escaped, not passed on.
        {"caf\xE9 cut\xE2\x82 stray\xFF\x80", "caf\\xe9 cut\\xe2\\x82 stray\\xff\\x80"},
    };
    DiagnosticLog log{FixedTime{}};
    log.setWindowExists(true);
    std::vector<std::string> observed;
    // Observers must receive the same escaped text that entries() keeps.
    log.addObserver([&](const std::string& entry) { observed.push_back(entry); });
    for (const Case& c : cases) {
        log.add("new file: " + c.inserted);
        EXPECT_EQ(log.entries().front(), "12:34:56: new file: " + c.shown);
        EXPECT_EQ(observed.back(), log.entries().front());
    }
    // One entry per add: an embedded newline never splits a message into two entries.
    EXPECT_EQ(log.entries().size(), cases.size());
}

// The default constructor stamps a real local time, so only the tail after the time is compared.
TEST(DiagnosticLogTest, DefaultTimeIsLocalTimeBeforeSeparator) {
    DiagnosticLog log;
    log.add("hello");
    const std::string& entry = log.entries().front();
    // Asserted first so that substr below cannot throw on a short entry.
    ASSERT_GT(entry.size(), std::string(":(x) hello").size());
    EXPECT_EQ(entry.substr(entry.size() - 10), ":(x) hello");
}

// 20001 short entries stay far below any byte cap, so only the count limit evicts. The oldest,
// "1", is dropped and "2" becomes the back.
TEST(DiagnosticLogTest, KeepsTheNewestTwentyThousand) {
    DiagnosticLog log{FixedTime{}};
    log.setWindowExists(true);
    for (int i = 1; i <= 20001; ++i)
        log.add(std::to_string(i));
    ASSERT_EQ(log.entries().size(), DiagnosticLog::MaxEntries);
    EXPECT_EQ(log.entries().front(), "12:34:56: 20001");
    EXPECT_EQ(log.entries().back(), "12:34:56: 2");
}

// A batch command line of thousands of files is one entry: memory is capped by bytes as well.
TEST(DiagnosticLogTest, LongEntriesAreCutInMemoryOnlyAndTheBytesAreCapped) {
    DiagnosticLog log{FixedTime{}};
    log.setWindowExists(true);
    std::vector<std::string> observed;
    log.addObserver([&](const std::string& entry) { observed.push_back(entry); });
    // Two-byte characters after one ASCII byte: the limit falls inside a character.
    std::string message = "x";
    for (int i = 0; i < 100000; ++i)
        message += "\xC3\xA9";
    log.add(message);
    const std::string whole = "12:34:56: " + message;
    // The observer gets the full entry; only the stored copy is cut.
    EXPECT_EQ(observed.back(), whole);
    const std::string& kept = log.entries().front();
    // The stored entry keeps its first MaxEntryBytes - 1 bytes, then a marker giving the removed
    // count, 200011 - keptText.
    const std::size_t keptText = DiagnosticLog::MaxEntryBytes - 1;
    EXPECT_EQ(kept,
              whole.substr(0, keptText) + " [... " + std::to_string(whole.size() - keptText) + " bytes cut]");

    // About 3000 × 4014 bytes is added in total, so eviction here is driven by the byte cap and
    // not the entry count.
    for (int i = 0; i < 3000; ++i)
        log.add(std::to_string(i) + std::string(4000, 'b'));
    EXPECT_LE(log.bytes(), DiagnosticLog::MaxBytes);
    EXPECT_LT(log.entries().size(), 3000u);
    // Eviction stops once the total is under the cap, so less than one 4014-byte entry of room is
    // left unused.
    EXPECT_GT(log.bytes(), DiagnosticLog::MaxBytes - 5000);
    // The newest entry, at 4014 bytes, is stored whole.
    EXPECT_EQ(log.entries().front(), "12:34:56: 2999" + std::string(4000, 'b'));
    std::size_t sum = 0;
    for (const auto& entry : log.entries())
        sum += entry.size();
    // bytes() is the sum of the stored (possibly cut) entry sizes, not of the text that was added.
    EXPECT_EQ(sum, log.bytes());
}

TEST(DiagnosticLogTest, LogTextIsNewestFirstWithCrLfAppendedToCallersText) {
    DiagnosticLog log{FixedTime{}};
    log.setWindowExists(true);
    // An empty log yields an empty string, with no trailing CRLF.
    EXPECT_EQ(log.text(), "");
    log.add("first");
    log.add("second");
    std::string text = "head|";
    // appendText appends to the caller's text rather than replacing it, and puts CRLF after every
    // entry, newest first.
    log.appendText(text);
    EXPECT_EQ(text, "head|12:34:56: second\r\n12:34:56: first\r\n");
}

TEST(DiagnosticLogTest, ObserversSeeEachNewEntryUntilRemoved) {
    DiagnosticLog log{FixedTime{}};
    std::vector<std::string> seen;
    // The returned id is the only handle removeObserver takes.
    const auto id = log.addObserver([&](const std::string& entry) { seen.push_back(entry); });
    log.add("a");
    log.removeObserver(id);
    log.add("b");
    // No window was set, so the one entry seen uses the "(x)" separator.
    EXPECT_EQ(seen, std::vector<std::string>{"12:34:56:(x) a"});
}

// What a journal line is made of: the message without its time, and the entry's severity. Entries that
// give none are Info; so are those of the pipeline's sinks unless the caller says otherwise.
TEST(DiagnosticLogTest, EntryObserversSeeTheMessageAloneAndItsSeverity) {
    DiagnosticLog log{FixedTime{}};
    log.setWindowExists(true);
    std::vector<std::string> lines;
    // This overload receives a LogEntry: text is the stored line, while message omits the time and
    // separator but is still escaped.
    log.addObserver([&](const LogEntry& entry) {
        EXPECT_EQ(entry.text, log.entries().front());
        // The expected lines show the prefixes: "<6>" for Info, "<4>" for Warning and "<3>" for
        // Failure.
        lines.push_back(journalPrefix(entry.severity) + entry.message);
    });
    log.add("started");
    log.add(LogSeverity::Failure, "photos: exit code 3 - convert\n");
    log.add(LogSeverity::Warning, "Skipped - file no longer exists: /in/a");
    log.add(LogSeverity::Info, "Multiple Execute - x");
    // A sink called with one argument passes Info as its severity.
    const LogSink sink = [&](const std::string& s, LogSeverity severity) { log.add(severity, s); };
    sink("queued");
    sink("cut", LogSeverity::Warning);
    // A lambda taking only the string is still a valid LogSink; the severity it is given is
    // dropped, so this Failure is logged as Info.
    const LogSink plain = [&](const std::string& s) { log.add(s); };
    plain("ignores the severity", LogSeverity::Failure);
    EXPECT_EQ(lines, (std::vector<std::string>{"<6>started", "<3>photos: exit code 3 - convert\\n",
                                               "<4>Skipped - file no longer exists: /in/a",
                                               "<6>Multiple Execute - x", "<6>queued", "<4>cut",
                                               "<6>ignores the severity"}));
    // The back is the oldest entry.
    EXPECT_EQ(log.entries().back(), "12:34:56: started");
}

// Each byte of an invalid sequence becomes its own U+FFFD (bytes fd ff). The stray byte and the
// two-byte cut lead therefore give three replacements, and a character beyond the basic plane
// becomes a four-byte surrogate pair.
TEST(DiagnosticLogTest, EncodesUtf8AsUtf16LeAndReplacesInvalidBytes) {
    // e-acute, euro sign, a character beyond the basic plane, a stray continuation byte, a truncated lead
    const std::string text = "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x80\xe2\x82";
    const std::string expected = std::string("\xe9\x00\xac\x20\x3d\xd8\x00\xde\xfd\xff\xfd\xff\xfd\xff", 14);
    EXPECT_EQ(utf16LeFromUtf8(text), expected);
    // An overlong form and an encoded surrogate are not valid either.
    EXPECT_EQ(utf16LeFromUtf8("\xc0\xaf"), std::string("\xfd\xff\xfd\xff", 4));
    EXPECT_EQ(utf16LeFromUtf8("\xed\xa0\x80"), std::string("\xfd\xff\xfd\xff\xfd\xff", 6));
}

class DiagnosticLogSaveTest : public ::testing::Test {
protected:
    // dir is declared before log, so the folder exists before any test saves into it; the names
    // given to saveTo are resolved inside it.
    DiagnosticLogSaveTest() { log.setDataFolder(dir.str()); }

    bool exists(const std::string& name) const { return fs::exists(dir.path() / name); }

    TempDir dir;
    DiagnosticLog log{FixedTime{}};
};

// The byte order mark is written even when there are no entries.
TEST_F(DiagnosticLogSaveTest, EmptyLogWritesTheByteOrderMarkAlone) {
    log.saveTo("Debug.txt");
    EXPECT_EQ(dir.read("Debug.txt"), "\xff\xfe");
}

TEST_F(DiagnosticLogSaveTest, WritesUtf16LeWithByteOrderMarkNewestFirst) {
    log.setWindowExists(true);
    log.add("old");
    log.add("caf\xc3\xa9");
    log.saveTo("Debug.txt");
    EXPECT_EQ(dir.read("Debug.txt"), "\xff\xfe" + utf16("12:34:56: caf") + std::string("\xe9\x00", 2) +
                                         utf16("\r\n12:34:56: old\r\n"));
}

// An existing file is renamed to the lowest free .bakN before writing. After bak1 is deleted, the
// next save reuses bak1 rather than taking bak3. Entries persist across saves, so each file holds
// every entry so far.
TEST_F(DiagnosticLogSaveTest, MovesOlderFilesToTheFirstFreeBackupNumber) {
    log.setWindowExists(true);
    const auto saveWith = [&](const std::string& message) {
        log.add(message);
        log.saveTo("Debug.txt");
    };
    const auto contentAfter = [&](const std::string& newest, const std::string& rest) {
        return "\xff\xfe" + utf16("12:34:56: " + newest + "\r\n" + rest);
    };

    saveWith("one");
    EXPECT_TRUE(exists("Debug.txt"));
    EXPECT_FALSE(exists("Debug.txt.bak1"));

    saveWith("two");
    EXPECT_EQ(dir.read("Debug.txt.bak1"), contentAfter("one", ""));

    saveWith("three");
    EXPECT_EQ(dir.read("Debug.txt.bak2"), contentAfter("two", "12:34:56: one\r\n"));

    fs::remove(dir.path() / "Debug.txt.bak1");
    saveWith("four");
    EXPECT_EQ(dir.read("Debug.txt.bak1"), contentAfter("three", "12:34:56: two\r\n12:34:56: one\r\n"));
    EXPECT_FALSE(exists("Debug.txt.bak3"));
    EXPECT_EQ(dir.read("Debug.txt"),
              contentAfter("four", "12:34:56: three\r\n12:34:56: two\r\n12:34:56: one\r\n"));
}

// 254 characters plus ".bak1" exceed the length a file name may have, so the rename fails. The
// error names the backup, and the old file is left untouched.
TEST_F(DiagnosticLogSaveTest, OldFileThatCannotBeMovedAsideIsKeptAndTheSaveFails) {
    // The backup name is longer than a file name may be, so the move fails.
    const std::string name = std::string(250, 'd') + ".txt";
    dir.write(name, "old log");
    log.add("new");
    try {
        log.saveTo(name);
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(".bak1"), std::string::npos) << error.what();
    }
    EXPECT_EQ(dir.read(name), "old log");
}

TEST_F(DiagnosticLogSaveTest, FileThatCannotBeCreatedRaisesAndKeepsEntries) {
    log.add("kept");
    // Pointed at a folder that does not exist, after the entry was added. The failed save must
    // raise and keep the entry in memory.
    log.setDataFolder((dir.path() / "missing" / "folder").string());
    try {
        log.saveTo("Debug.txt");
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Debug.txt"), std::string::npos) << error.what();
    }
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries().front(), "12:34:56:(x) kept");
}

} // namespace
} // namespace quorandel
