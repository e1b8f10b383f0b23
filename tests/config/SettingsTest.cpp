// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/Settings.h"

#include "tests/support/TempDir.h"
#include "tests/support/UnderWine.h"
#include "tests/support/Unprivileged.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quorandel {
namespace {

using testing::TempDir;

// Exercises Settings against real files in a temporary folder. loadAndComplete reads an ini file
// and appends only the keys it lacks. Values stay as text that integer, interval, checkedInteger
// and dropdownFileTypes convert when asked. The tests compare what is left on disk byte for byte,
// check that stored values survive a refused read or write, and check that the file's rights,
// inode and symbolic link are kept. inodeOf gives 0 when stat fails, so an unchanged inode shows
// the same file stayed in place rather than being swapped for a new one.
ino_t inodeOf(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 ? s.st_ino : 0;
}

TEST(Settings, FirstStartCreatesTheFileWithTheDefaults) {
    TempDir dir;
    Settings settings(dir.str() + "/quorandel.ini");
    // A missing file is created holding only the four keys below; the other entries of the table,
    // such as UPDATE_URL, are not written.
    settings.loadAndComplete();
    EXPECT_EQ(dir.read("quorandel.ini"), "[EXECUTE_SETTINGS]\n"
                                         "NOLOCK_WAIT_MS=2000\n"
                                         "EXECUTE_QUEUE_DELAY=1000\n"
                                         "RETRY_TIME_MS=30000\n"
                                         "[UI_SETTINGS]\n"
                                         "DROPDOWN_FILE_TYPES=*.*|*.jp*g|*.txt|*.exe|*.zip\n");
    EXPECT_EQ(settings.integer(Setting::NolockWaitMs), 2000);
    EXPECT_EQ(settings.integer(Setting::ExecuteQueueDelay), 1000);
    EXPECT_EQ(settings.integer(Setting::RetryTimeMs), 30000);
    EXPECT_EQ(settings.dropdownFileTypes(),
              (std::vector<std::string>{"*.*", "*.jp*g", "*.txt", "*.exe", "*.zip"}));
}

TEST(Settings, PartialFileIsCompletedInPlace) {
    TempDir dir;
    // The section name matches whatever its case and spaces around = are allowed; the comment and
    // the unknown section [Mine] must survive untouched.
    const std::string path = dir.write("s.ini", "; by hand\r\n"
                                                "[execute_settings]\r\n"
                                                "RETRY_TIME_MS = 5000\r\n"
                                                "\r\n"
                                                "[Mine]\r\n"
                                                "x=1\r\n");
    Settings settings(path);
    settings.loadAndComplete();
    EXPECT_EQ(settings.integer(Setting::RetryTimeMs), 5000);
    // The two missing EXECUTE_SETTINGS keys go right after the section's last key, before its
    // blank line, the absent UI_SETTINGS section is appended at the end, and every added line
    // takes the file's CR LF ending.
    EXPECT_EQ(dir.read("s.ini"), "; by hand\r\n"
                                 "[execute_settings]\r\n"
                                 "RETRY_TIME_MS = 5000\r\n"
                                 "NOLOCK_WAIT_MS=2000\r\n"
                                 "EXECUTE_QUEUE_DELAY=1000\r\n"
                                 "\r\n"
                                 "[Mine]\r\n"
                                 "x=1\r\n"
                                 "[UI_SETTINGS]\r\n"
                                 "DROPDOWN_FILE_TYPES=*.*|*.jp*g|*.txt|*.exe|*.zip\r\n");
}

TEST(Settings, ValuesAreKeptAsTextAndConvertedStrictly) {
    TempDir dir;
    const std::string path = dir.write("s.ini", "[EXECUTE_SETTINGS]\nEXECUTE_QUEUE_DELAY=10 s\n"
                                                "NOLOCK_WAIT_MS=-1\nRETRY_TIME_MS=$10\n"
                                                "[UI_SETTINGS]\nDROPDOWN_FILE_TYPES=\n");
    Settings settings(path);
    settings.loadAndComplete();
    // text gives the value exactly as stored; only integer checks it, so loading never fails on a
    // bad number.
    EXPECT_EQ(settings.text(Setting::ExecuteQueueDelay), "10 s");
    try {
        settings.integer(Setting::ExecuteQueueDelay);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message quotes the value between doubled apostrophes.
        EXPECT_STREQ(e.what(), "''10 s'' is not a valid integer value");
    }
    // integer itself accepts a negative number; only interval refuses one.
    EXPECT_EQ(settings.integer(Setting::NolockWaitMs), -1);
    // A leading $ makes the value hexadecimal: $10 is 1×16 + 0 = 16.
    EXPECT_EQ(settings.integer(Setting::RetryTimeMs), 16);
    // An empty DROPDOWN_FILE_TYPES gives no file types at all, not one empty entry.
    EXPECT_TRUE(settings.dropdownFileTypes().empty());
    // The bad value stays in the file, because its key is present and only missing keys are
    // written.
    EXPECT_NE(dir.read("s.ini").find("EXECUTE_QUEUE_DELAY=10 s\n"), std::string::npos);
}

// Each setting reaches its own line of the file: a setting out of step with the table would read another's.
TEST(Settings, EachSettingIsItsEntryOfTheTable) {
    const struct {
        Setting setting;
        const char* section;
        const char* key;
        const char* defaultValue;
    } cases[] = {
        {Setting::NolockWaitMs, "EXECUTE_SETTINGS", "NOLOCK_WAIT_MS", "2000"},
        {Setting::ExecuteQueueDelay, "EXECUTE_SETTINGS", "EXECUTE_QUEUE_DELAY", "1000"},
        {Setting::RetryTimeMs, "EXECUTE_SETTINGS", "RETRY_TIME_MS", "30000"},
        {Setting::DropdownFileTypes, "UI_SETTINGS", "DROPDOWN_FILE_TYPES", "*.*|*.jp*g|*.txt|*.exe|*.zip"},
        {Setting::ExecuteQueueMaxWaitMs, "EXECUTE_SETTINGS", "EXECUTE_QUEUE_MAX_WAIT_MS", "30000"},
        {Setting::PollIntervalMs, "EXECUTE_SETTINGS", "POLL_INTERVAL_MS", "2000"},
        {Setting::CommandTimeoutMs, "EXECUTE_SETTINGS", "COMMAND_TIMEOUT_MS", "0"},
        {Setting::MaxRunningCommands, "EXECUTE_SETTINGS", "MAX_RUNNING_COMMANDS", "0"},
        {Setting::UpdateUrl, "UI_SETTINGS", "UPDATE_URL", ""},
        {Setting::CatchUp, "EXECUTE_SETTINGS", "CATCH_UP", "0"},
    };
    // One case per Setting, ten in all, so a setting added without its case here fails at once.
    ASSERT_EQ(std::size(cases), kSettingCount);
    std::map<std::string, std::string> sections;
    for (const auto& c : cases) {
        const Settings::Entry& entry = Settings::entry(c.setting);
        EXPECT_STREQ(entry.section, c.section);
        EXPECT_STREQ(entry.key, c.key);
        EXPECT_STREQ(entry.defaultValue, c.defaultValue);
        // Each key's value is its own name, e.g. NOLOCK_WAIT_MS=NOLOCK_WAIT_MS, so a setting read
        // from the wrong line shows the wrong name.
        sections[c.section] += std::string(c.key) + "=" + c.key + "\n";
    }
    // Each setting holding its own key: a setting read from another's line shows it.
    std::string file;
    // std::map orders the sections by name, so EXECUTE_SETTINGS is written before UI_SETTINGS.
    for (const auto& [section, lines] : sections)
        file += "[" + section + "]\n" + lines;
    TempDir dir;
    Settings settings(dir.write("s.ini", file));
    settings.loadAndComplete();
    for (const auto& c : cases)
        EXPECT_EQ(settings.text(c.setting), c.key);
}

TEST(Settings, FileTypesSplitAtEveryBar) {
    struct Case {
        const char* text;
        std::vector<std::string> parts;
    };
    // A trailing bar or two bars in a row give empty parts, while empty text gives no parts:
    // "a||b" splits into "a", "" and "b".
    const Case cases[] = {
        {"", {}}, {"*.txt", {"*.txt"}}, {"*.a|", {"*.a", ""}}, {"|", {"", ""}}, {"a||b", {"a", "", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitFileTypes(c.text), c.parts) << c.text;
}

// A settings file made read-only is refused, but every value it holds is still used for this run.
TEST(Settings, ARefusedWriteIsReportedAndLosesNothing) {
    if (testing::underWine())
        GTEST_SKIP() << "Wine keeps the read-only attribute as permission bits, which root may write";
    namespace fs = std::filesystem;
    TempDir dir;
    // The folder is opened to everyone so the unprivileged user can reach the file; the file
    // itself may only be read.
    fs::permissions(dir.path(), fs::perms::all);
    const std::string content = "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=777\nEXECUTE_QUEUE_DELAY=5\n";
    const std::string path = dir.write("s.ini", content);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Run as another user, because root would be allowed to write the read-only file.
    const std::string outcome = testing::runUnprivileged([&]() -> std::string {
        Settings settings(path);
        std::string error = "no error";
        try {
            settings.loadAndComplete();
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // The values are read after the exception, so they show what loadAndComplete kept before
        // failing.
        return error + "|" + settings.text(Setting::NolockWaitMs) + "|" +
               settings.text(Setting::ExecuteQueueDelay) + "|" + settings.text(Setting::RetryTimeMs);
    });
    // The stored 777 and 5 are used, and RETRY_TIME_MS falls back to its default 30000 even though
    // its line could not be added.
    EXPECT_EQ(outcome, "Unable to write to " + path + ": Permission denied|777|5|30000");
    EXPECT_EQ(dir.read("s.ini"), content);
}

// A complete file is left alone, whatever its values, rights or link; an incomplete one gets only its
// missing lines, keeps its rights and its link, and one nobody may write stays as it is, for root too.
TEST(Settings, TheFileIsWrittenOnlyWhenItLacksAKey) {
#ifdef _WIN32
    GTEST_SKIP() << "the file's POSIX rights and a symbolic link are what this checks";
#endif
    namespace fs = std::filesystem;
    // 4 + 4000 = 4004 characters, more than the 2047 that Settings keeps of a value.
    const std::string longTypes = "*.a|" + std::string(4000, 'b');
    const std::string complete = "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=1\nEXECUTE_QUEUE_DELAY=2\n"
                                 "RETRY_TIME_MS=3\n[UI_SETTINGS]\nDROPDOWN_FILE_TYPES=" +
                                 longTypes + "\n";
    const std::string partial = "[UI_SETTINGS]\r\nDROPDOWN_FILE_TYPES=" + longTypes + "\r\n";
    // The missing section is appended in the CR LF style of the partial file.
    const std::string completed = partial + "[EXECUTE_SETTINGS]\r\nNOLOCK_WAIT_MS=2000\r\n"
                                            "EXECUTE_QUEUE_DELAY=1000\r\nRETRY_TIME_MS=30000\r\n";
    constexpr auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    constexpr auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* name;
        std::string content;
        fs::perms rights;
        bool throughLink;
        std::string error; // "<file>" stands for the path
        std::string after;
    };
    const Case cases[] = {
        {"complete", complete, ownerOnly, false, "", complete},
        {"complete, read-only", complete, readOnly, false, "", complete},
        {"partial", partial, ownerOnly, false, "", completed},
        {"partial, through a link", partial, ownerOnly, true, "", completed},
        {"partial, read-only", partial, readOnly, false, "Unable to write to <file>: Permission denied",
         partial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string real = dir.write("real.ini", c.content);
        fs::permissions(real, c.rights);
        // Taken before the load, so a file swapped for a new one shows as a changed inode.
        const auto inode = inodeOf(real);
        std::string path = real;
        if (c.throughLink) {
            path = dir.str() + "/link.ini";
            // A relative target, so the link points at real.ini in the same folder.
            fs::create_symlink("real.ini", path);
        }
        Settings settings(path);
        std::string error;
        try {
            settings.loadAndComplete();
        } catch (const std::runtime_error& e) {
            error = std::string(e.what()).replace(std::string(e.what()).find(path), path.size(), "<file>");
        }
        EXPECT_EQ(error, c.error);
        // Written or not, the value is read back cut to its first 2047 characters.
        EXPECT_EQ(settings.text(Setting::DropdownFileTypes), longTypes.substr(0, 2047));
        EXPECT_EQ(dir.read("real.ini"), c.after);
        // A completed file keeps the rights it had, ownerOnly or readOnly.
        EXPECT_EQ(fs::status(real).permissions(), c.rights);
        // Completing through the link writes real.ini and leaves the link a link.
        EXPECT_EQ(fs::is_symlink(path), c.throughLink);
        // Where the text must not change, the inode must not either, so a replacement by an
        // identical copy is still caught.
        if (c.after == c.content) {
            EXPECT_EQ(inodeOf(real), inode) << "replaced";
        }
    }
}

// A settings file this user may write but not read is never replaced by the defaults.
TEST(Settings, AnUnreadableFileIsNeverWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "a file is made unreadable or read-only here through POSIX permission bits, which "
                    "Windows does not have";
#endif
    namespace fs = std::filesystem;
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const std::string content = "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=5\n";
    const std::string path = dir.write("s.ini", content);
    // Write-only: a load that read nothing would otherwise write the defaults over the real
    // values.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    const std::string outcome = testing::runUnprivileged([&]() -> std::string {
        Settings settings(path);
        try {
            settings.loadAndComplete();
            return "written";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    });
    EXPECT_EQ(outcome, "Unable to read " + path + ": Permission denied");
    // Read permission is given back only so the test can compare the content.
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(dir.read("s.ini"), content);
}

// Start-up refuses a timer it cannot use, naming the setting and the file.
TEST(Settings, TimerIntervalsAreWholeNumbersOfZeroOrMore) {
    TempDir dir;
    struct Case {
        const char* value;
        const char* error; // empty: accepted
        int interval;
    };
    // "$10" is accepted as 16; an empty value fails like any other non-number, and the error names
    // the key and the file.
    const Case cases[] = {
        {"0", "", 0},
        {"250", "", 250},
        {"$10", "", 16},
        {"-1", "RETRY_TIME_MS in <file>: -1 is negative; give 0 or more milliseconds", 0},
        {"10 s", "RETRY_TIME_MS in <file>: ''10 s'' is not a valid integer value", 0},
        {"", "RETRY_TIME_MS in <file>: '''' is not a valid integer value", 0},
    };
    for (const Case& c : cases) {
        // The same s.ini is rewritten for every case, so no value carries over from the previous
        // one.
        const std::string path =
            dir.write("s.ini", std::string("[EXECUTE_SETTINGS]\nRETRY_TIME_MS=") + c.value + "\n");
        Settings settings(path);
        settings.loadAndComplete();
        std::string error;
        int interval = 0;
        try {
            interval = settings.interval(Setting::RetryTimeMs);
        } catch (const std::runtime_error& e) {
            error = e.what();
            error.replace(error.find(path), path.size(), "<file>");
        }
        EXPECT_EQ(error, c.error) << c.value;
        EXPECT_EQ(interval, c.interval) << c.value;
    }
    // Any whole number will do where no interval is meant.
    const std::string path = dir.write("s.ini", "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=-5\n");
    Settings settings(path);
    settings.loadAndComplete();
    // checkedInteger applies the integer rule only, so -5 passes where interval would refuse it.
    EXPECT_EQ(settings.checkedInteger(Setting::NolockWaitMs), -5);
}

} // namespace
} // namespace quorandel
