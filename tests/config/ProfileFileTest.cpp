// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ProfileFile.h"

#include "config/AtomicFile.h"
#include "config/FileError.h"
#include "config/IniFile.h"
#include "config/IniInteger.h"
#include "platform/Backend.h"
#include "platform/FileSync.h"
#include "tests/support/FullDiskSync.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnderWine.h"
#include "tests/support/Unprivileged.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/stat.h>
#endif

namespace quorandel {
namespace {

using testing::TempDir;

// Writes content to a fresh temporary file and reads one key, with <default> as the fallback so a
// missing key differs from an empty value.
std::string readValue(const std::string& content, const std::string& section, const std::string& key) {
    TempDir dir;
    const ProfileFile ini(dir.write("a.ini", content));
    return ini.readString(section, key, "<default>");
}

TEST(ProfileFileRead, FollowsPrivateProfileRules) {
    struct Case {
        const char* content;
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"[Sec]\nKey=v\n", "sec", "KEY", "v"},                   // names without regard to case
        {"  [ Sec ]  \n  Key  =  a b  \n", "Sec", "Key", "a b"}, // blanks trimmed
        {"[S]\nk=\"quoted\"\n", "S", "k", "quoted"},             // one pair of quotes removed
        {"[S]\nk='single'\n", "S", "k", "single"},               //
        {"[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},               // only one pair
        {"[S]\nk=\"mixed'\n", "S", "k", "\"mixed'"},             // not a matching pair
        {"[S]\nk=\"\n", "S", "k", "\""},                         // a lone quote stays
        {"[S]\nk=a=b\n", "S", "k", "a=b"},                       // first "=" splits
        {"[S]\nk=\n", "S", "k", ""},                             // empty, not missing
        {"[S]\nk=first\nk=second\n", "S", "k", "first"},         // first of two keys
        {"[S]\nother=1\n[T]\nk=x\n", "S", "k", "<default>"},     // key in another section
        {"k=x\n[S]\n", "S", "k", "<default>"},                   // key before any section
        {"[S]\n;k=x\n", "S", "k", "<default>"},                  // comment
        {"[S]\r\nk=crlf\r\n", "S", "k", "crlf"},                 // CRLF line ends
        {"[S]\r\r\nk=crcrlf\r\r\n", "S", "k", "crcrlf"},         // CR counts as a blank
        {"[S]\r\r\nk=\"q\"\r\r\n", "S", "k", "q"},               //
        {"[S]\nk = \r v \r\n", "S", "k", "v"},                   //
        {"[S]\nk=no end of line", "S", "k", "no end of line"},
        {"", "S", "k", "<default>"},
    };
    // Each case is read from its own file, so no case can see another's content.
    for (const Case& c : cases)
        EXPECT_EQ(readValue(c.content, c.section, c.key), c.expected) << c.content;
}

TEST(ProfileFileRead, MissingOrUnreadableFileReadsAsEmpty) {
    TempDir dir;
    // A missing file and a path that is a folder both act as an empty file and yield the default.
    EXPECT_EQ(ProfileFile(dir.str() + "/missing.ini").readString("S", "k", "d"), "d");
    EXPECT_EQ(ProfileFile(dir.str()).readString("S", "k", "d"), "d"); // a folder
}

// A profile file is small: a larger one, a pipe or a device is unreadable (and so never written), in
// words that say why, and neither is read: a pipe would wait for a writer, a large file take long.
TEST(ProfileFileRead, OnlyASmallRegularFileIsRead) {
    TempDir dir;
    const std::string head = "[S]\nk=v\n;";
    // exact is kSmallFileLimit bytes in all and large is head.size() bytes over it, so the limit
    // is inclusive: a file of exactly the limit is still read.
    const std::string exact = dir.write("exact.ini", head + std::string(kSmallFileLimit - head.size(), 'x'));
    const std::string large = dir.write("large.ini", head + std::string(kSmallFileLimit, 'x'));
    const ProfileFile fits(exact);
    EXPECT_TRUE(fits.found());
    EXPECT_FALSE(fits.readError());
    EXPECT_EQ(fits.readString("S", "k", "d"), "v");
    ProfileFile tooLarge(large);
    EXPECT_FALSE(tooLarge.found());
    EXPECT_EQ(tooLarge.readError(), FileReadProblem::TooLarge);
    EXPECT_EQ(tooLarge.readString("S", "k", "d"), "d");
    // The write is accepted in memory; the refusal comes at save, with the read problem as its
    // message, and the file keeps its size.
    tooLarge.writeString("S", "k", "new");
    try {
        tooLarge.save();
        ADD_FAILURE() << "a file too large to read was written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to read " + large + ": larger than 1 MiB");
    }
    EXPECT_EQ(std::filesystem::file_size(large), head.size() + kSmallFileLimit);
    EXPECT_FALSE(ProfileFile(dir.str() + "/missing.ini").found());
#ifndef _WIN32
    const std::string fifo = dir.str() + "/fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO with no writer: the constructor must return with NotRegularFile rather than read from
    // it.
    const ProfileFile pipe(fifo);
    EXPECT_EQ(pipe.readError(), FileReadProblem::NotRegularFile);
    // unreadableFile builds the error message from the path and the problem.
    EXPECT_EQ(unreadableFile(fifo, pipe.readError()).what(),
              "Unable to read " + fifo + ": not a regular file");
    // A character device is refused the same way, though reading it would never end.
    EXPECT_EQ(ProfileFile("/dev/zero").readError(), FileReadProblem::NotRegularFile);
#endif
    // The whole file is still read where no limit applies.
    EXPECT_EQ(readWholeFile(large)->size(), head.size() + kSmallFileLimit);
}

TEST(ProfileFileRead, ValueHasRoomFor2047Utf16Units) {
    const std::string ascii(3000, 'a');
    // 3000 ASCII letters are 3000 UTF-16 units, so the value is cut to its first 2047.
    EXPECT_EQ(readValue("[S]\nk=" + ascii + "\n", "S", "k"), ascii.substr(0, 2047));

    // The reader says when it cut, and only then.
    TempDir dir;
    // long exceeds the room, full fills it exactly, quoted holds 2047 letters plus a pair of
    // quotes that are removed before counting, and none is missing.
    const ProfileFile ini(dir.write("a.ini", "[S]\nlong=" + ascii + "\nfull=" + std::string(2047, 'b') +
                                                 "\nquoted=\"" + std::string(2047, 'c') + "\"\n"));
    for (const auto& [key, expected] :
         {std::pair{"long", true}, {"full", false}, {"quoted", false}, {"none", false}}) {
        // cut starts at the opposite of the expected answer, so a reader that never sets it fails
        // the check.
        bool cut = !expected;
        ini.readString("S", key, "", &cut);
        EXPECT_EQ(cut, expected) << key;
    }

    // "é" is one unit in two bytes, "😀" two units in four bytes: neither may be cut in half.
    std::string accented;
    // 2100 two-byte letters are 2100 units, above 2047, so the read keeps 2047 of them, 4094
    // bytes, and no half letter.
    for (int i = 0; i < 2100; ++i)
        accented += "\xC3\xA9";
    const std::string cut = readValue("[S]\nk=" + accented + "\n", "S", "k");
    EXPECT_EQ(cut, accented.substr(0, 2 * 2047));

    const std::string emoji = std::string(2046, 'x') + "\xF0\x9F\x98\x80" + "tail";
    // 2046 letters plus the two-unit emoji would make 2048 units, one over, so the emoji is
    // dropped whole, and the tail after it too.
    EXPECT_EQ(readValue("[S]\nk=" + emoji + "\n", "S", "k"), std::string(2046, 'x'));
}

TEST(ProfileFileWrite, KeepsOtherLinesAndAppendsWhereTheRulesSay) {
    TempDir dir;
    // A comment before any section, a key the writer does not know, a blank line ending a section
    // and a last line without a line break.
    const std::string path = dir.write("a.ini", "; comment\n"
                                                "[First]\n"
                                                "Unknown=kept\n"
                                                "key=old\n"
                                                "\n"
                                                "[Second]\n"
                                                "x=1");
    ProfileFile ini(path);
    // Section and key match in any case and the line keeps its stored spelling; a new key goes
    // after the section's last key, before its blank line, a missing final line break is added,
    // and an unknown section is appended at the end.
    ini.writeString("FIRST", "KEY", "new");
    ini.writeString("first", "added", "a");
    ini.writeString("Second", "y", "2");
    ini.writeString("Third", "z", "3");
    ini.save();
    EXPECT_EQ(dir.read("a.ini"), "; comment\n"
                                 "[First]\n"
                                 "Unknown=kept\n"
                                 "key=new\n"
                                 "added=a\n"
                                 "\n"
                                 "[Second]\n"
                                 "x=1\n"
                                 "y=2\n"
                                 "[Third]\n"
                                 "z=3\n");
}

TEST(ProfileFileWrite, NewFileIsUtf8WithLf) {
    TempDir dir;
    // A file that does not exist yet is created on save.
    ProfileFile ini(dir.str() + "/new.ini");
    ini.writeString("S", "k", "h\xC3\xA9");
    ini.writeInteger("S", "n", -5);
    ini.writeBool("S", "b", true);
    ini.save();
    // No byte-order mark, LF line ends, the integer in decimal and true written as 1.
    EXPECT_EQ(dir.read("new.ini"), "[S]\nk=h\xC3\xA9\nn=-5\nb=1\n");
}

// Files brought over from Windows are rewritten in their own encoding and line ends.
TEST(ProfileFileWrite, KeepsEncodingAndLineEnds) {
    struct Case {
        const char* name;
        std::string original;
        std::string expected; // after writing k="ç"
        TextEncoding encoding;
    };
    // Writes the mark FF FE and each character as its low byte then a zero, which is UTF-16LE only
    // for characters below U+0100.
    const auto utf16 = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii) {
            out += c == '\x01' ? '\xE7' : c; // \x01 stands for U+00E7
            out += '\0';
        }
        return out;
    };
    // FF FE at the start means UTF-16LE; bytes that are not valid UTF-8 mean Windows-1252; EF BB
    // BF means UTF-8 with a mark; otherwise UTF-8. CRLF or LF is kept as found.
    const Case cases[] = {
        {"utf16", utf16("[S]\r\nk=old\r\n"), utf16("[S]\r\nk=\x01\r\n"), TextEncoding::Utf16Le},
        {"cp1252", "[S]\r\nn=\xE9\r\nk=old\r\n", "[S]\r\nn=\xE9\r\nk=\xE7\r\n", TextEncoding::Windows1252},
        {"utf8bom", "\xEF\xBB\xBF[S]\r\nk=old\r\n", "\xEF\xBB\xBF[S]\r\nk=\xC3\xA7\r\n",
         TextEncoding::Utf8Bom},
        {"utf8", "[S]\nk=old\n", "[S]\nk=\xC3\xA7\n", TextEncoding::Utf8},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.write("a.ini", c.original);
        ProfileFile ini(path);
        EXPECT_EQ(ini.encoding(), c.encoding) << c.name;
        // The value is passed as UTF-8 whatever the file's encoding; save converts it into that
        // encoding.
        ini.writeString("S", "k", "\xC3\xA7");
        ini.save();
        EXPECT_EQ(dir.read("a.ini"), c.expected) << c.name;
        // A fresh reader gets the value back as UTF-8.
        EXPECT_EQ(ProfileFile(path).readString("S", "k", ""), "\xC3\xA7") << c.name;
    }
}

TEST(ProfileFileWrite, Windows1252FileReadsAsUnicode) {
    // In Windows-1252 byte 0x80 is the euro sign and 0xE9 is é; both come back as UTF-8.
    EXPECT_EQ(readValue("[S]\r\nk=\x80 caf\xE9\r\n", "S", "k"), "\xE2\x82\xAC caf\xC3\xA9");
}

// Text the file's encoding cannot hold must not be lost: such a file becomes UTF-8 with a mark.
TEST(ProfileFileWrite, SwitchesToUtf8WithMarkRatherThanLoseText) {
    // Bytes that are not valid UTF-8, as a raw path may hold.
    const std::string rawBytes = "/tmp/\xFF\xFEodd";
    struct Case {
        const char* name;
        std::string original;
        std::string value;
    };
    // The first case holds a three-byte UTF-8 character and an n line that must survive the
    // switch.
    const Case cases[] = {
        {"cp1252 gets a character outside it", "[S]\r\nn=\xE9\r\n", "\xE2\x98\x83"},
        {"utf16 gets bytes that are not UTF-8", std::string("\xFF\xFE[\0S\0]\0", 8), rawBytes},
        {"utf8 gets bytes that are not UTF-8", "[S]\n", rawBytes},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.write("a.ini", c.original);
        ProfileFile ini(path);
        ini.writeString("S", "k", c.value);
        ini.save();
        const ProfileFile back(path);
        // In each case the file is rewritten as UTF-8 with a mark and the value reads back exactly
        // as written.
        EXPECT_EQ(back.encoding(), TextEncoding::Utf8Bom) << c.name;
        EXPECT_EQ(back.readString("S", "k", ""), c.value) << c.name;
        if (c.original.rfind("[S]\r\nn=", 0) == 0) {
            // The Windows-1252 é in the untouched n line is converted too and reads as UTF-8.
            EXPECT_EQ(back.readString("S", "n", ""), "\xC3\xA9") << c.name;
        }
    }
}

TEST(ProfileFileWrite, RefusesLineBreaksInValues) {
    TempDir dir;
    const std::string path = dir.write("a.ini", "[S]\nk=old\n");
    ProfileFile ini(path);
    // The value would add lines and a new section to the file, so the write throws and the save
    // that follows leaves the file as it was.
    EXPECT_THROW(ini.writeString("S", "k", "x\n[Misc]\nenabled=0"), std::runtime_error);
    ini.save();
    EXPECT_EQ(dir.read("a.ini"), "[S]\nk=old\n");
}

// Root may write anywhere, so the failure comes from a folder that is really a file.
TEST(ProfileFileWrite, FailedWriteRaisesWithFullPath) {
    TempDir dir;
    dir.write("plain-file", "x");
    // The parent of the target is a regular file, so nothing can be created there.
    const std::string path = dir.str() + "/plain-file/a.ini";
    ProfileFile ini(path);
    ini.writeString("S", "k", "v");
    try {
        ini.save();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
#ifdef _WIN32
        const std::string why = "No such file or directory"; // Windows' code for a file taken as a folder
#else
        const std::string why = "Not a directory";
#endif
        // The message carries the full target path and the system's text for the error.
        EXPECT_EQ(e.what(), "Unable to write to " + path + ": " + why);
    }
    // The regular file in the way is left untouched.
    EXPECT_EQ(dir.read("plain-file"), "x");
}

// A target that cannot be replaced (here a folder) stays whole, and no temporary file is left behind.
TEST(ProfileFileWrite, FailedReplaceLeavesNoTrace) {
    TempDir dir;
    // The target path is a non-empty folder, which a file cannot replace.
    std::filesystem::create_directory(dir.path() / "a.ini");
    dir.write("a.ini/inside", "kept");
    ProfileFile ini(dir.str() + "/a.ini");
    ini.writeString("S", "k", "v");
    EXPECT_THROW(ini.save(), std::runtime_error);
    EXPECT_EQ(dir.read("a.ini/inside"), "kept");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // One entry, the folder itself, means no temporary file was left behind.
    EXPECT_EQ(entries, 1);
}

TEST(ProfileFileWrite, ReplacedFileKeepsItsAccessRights) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string path = dir.write("a.ini", "[S]\n");
#ifdef _WIN32
    // What a user gives a file there are its attributes.
    SetFileAttributesW(fs::path(path).wstring().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
#else
    // The file becomes owner read and write only, 0600, which the replacement must carry over.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
#endif
    // As the program writes: through the system's own replacement.
    const auto sync = platform::makeFileSync();
    // setFileSync sets shared state used by save; it is reset to nullptr before sync goes out of
    // scope, so no later save uses a destroyed object.
    setFileSync(sync.get());
    ProfileFile ini(path);
    ini.writeString("S", "k", "v");
    ini.save();
    setFileSync(nullptr);
    EXPECT_EQ(dir.read("a.ini"), "[S]\nk=v\n");
#ifdef _WIN32
    EXPECT_EQ(GetFileAttributesW(fs::path(path).wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN,
              FILE_ATTRIBUTE_HIDDEN);
#else
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// Only the file's own permissions forbid the write: its folder is open to everyone.
TEST(ProfileFileWrite, AFileReadOnlyToThisUserIsNotReplaced) {
    if (testing::underWine())
        GTEST_SKIP() << "Wine keeps the read-only attribute as permission bits, which root may write";
    namespace fs = std::filesystem;
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const std::string content = "[S]\nk=old\n";
    const std::string path = dir.write("a.ini", content);
    // The file is made 0444 while its folder is open to all, so a rename over it would succeed;
    // save must still refuse.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string outcome = testing::runUnprivileged([&]() -> std::string {
        ProfileFile ini(path);
        // Checks first that the file can be read, so a later refusal concerns writing alone.
        if (ini.readString("S", "k", "") != "old")
            return "unreadable";
        ini.writeString("S", "k", "new");
        try {
            ini.save();
            return "replaced";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    });
    EXPECT_EQ(outcome, "Unable to write to " + path + ": Permission denied");
    EXPECT_EQ(dir.read("a.ini"), content);
    // A single directory entry: the temporary file was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ProfileFileWrite, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "making a symbolic link needs a privilege on Windows";
#endif
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    dir.write("real/a.ini", "[S]\nk=old\n");
    // link.ini is relative to its own folder, chain.ini leads to link.ini by absolute path, and
    // dangling.ini leads to a file not yet there.
    fs::create_symlink("real/a.ini", dir.path() / "link.ini");
    fs::create_symlink(dir.path() / "link.ini", dir.path() / "chain.ini");
    fs::create_symlink("real/later.ini", dir.path() / "dangling.ini");
    for (const char* name : {"link.ini", "chain.ini", "dangling.ini"}) {
        ProfileFile ini(dir.str() + "/" + name);
        ini.writeString("S", "k", name);
        ini.save();
        EXPECT_TRUE(fs::is_symlink(dir.path() / name)) << name;
    }
    // link and chain end at the same file, so the later write, from chain.ini, is what it holds;
    // the dangling link's target is created.
    EXPECT_EQ(dir.read("real/a.ini"), "[S]\nk=chain.ini\n");
    EXPECT_EQ(dir.read("real/later.ini"), "[S]\nk=dangling.ini\n");
}

// The temporary file is on the disk before it takes the file's place, and the rename after it.
TEST(ProfileFileWrite, TheFileIsSyncedBeforeTheRenameAndItsFolderAfter) {
    // A FileSync that logs, at each sync, the content of the synced file and of the target, and
    // replaces with a plain rename.
    struct Recorder final : platform::FileSync {
        static std::string content(const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
        std::string target;
        std::vector<std::string> steps;
        platform::Result<void> syncFile(const std::string& path) override {
            steps.push_back("file " + content(path) + " target " + content(target));
            return {};
        }
        platform::Result<void> replace(const std::string& from, const std::string& to) override {
            std::error_code error;
            std::filesystem::rename(from, to, error);
            // A failed rename is returned as its error code through Result.
            if (error)
                return error;
            return {};
        }
        platform::Result<void> syncFolder(const std::string& path) override {
            steps.push_back("folder " + path + " target " + content(target));
            return {};
        }
    } recorder;
    TempDir dir;
    recorder.target = dir.write("a.ini", "[S]\nk=old\n");
    setFileSync(&recorder);
    ProfileFile ini(recorder.target);
    ini.writeString("S", "k", "new");
    ini.save();
    setFileSync(nullptr);
    // The first step shows the temporary file holding the new text while the target is still old;
    // the second shows the folder, given without a trailing slash, synced once the target holds
    // the new text.
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"file [S]\nk=new\n target [S]\nk=old\n",
                                                        "folder " + dir.str() + " target [S]\nk=new\n"}));
}

// A full disk is named in the system's words, whether the write itself finds it (a small tmpfs, where
// this user may mount one) or only the sync does (as network file systems report it), and the old content
// stays whole with no temporary file left.
TEST(ProfileFileWrite, AFullDiskIsNamed) {
    namespace fs = std::filesystem;
    // Used for the case where only the sync finds the disk full.
    testing::FullDiskSync fullAtSync;
#ifndef _WIN32
    struct Mount {
        std::string at;
        bool mounted;
        explicit Mount(std::string folder)
            : at(std::move(folder)), mounted(::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16k") == 0) {}
        ~Mount() {
            if (mounted)
                ::umount2(at.c_str(), MNT_DETACH);
        }
    };
#endif
    TempDir dir;
    fs::create_directory(dir.path() / "small");
    fs::create_directory(dir.path() / "at-sync");
#ifndef _WIN32
    const Mount small(dir.str() + "/small");
#endif
    // 64 KiB, four times the tmpfs size, so writing it fills the disk.
    [[maybe_unused]] const std::string big(64 * 1024, 'v');
    const auto attempt = [&](const std::string& name, const std::string& value) {
        const std::string path = dir.write(name, "[S]\nk=old\n");
        ProfileFile ini(path);
        ini.writeString("S", "k", value);
        try {
            ini.save();
            ADD_FAILURE() << "no error for " << name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "Unable to write to " + path + ": No space left on device");
        }
        EXPECT_EQ(dir.read(name), "[S]\nk=old\n");
        const fs::path folder = fs::path(path).parent_path();
        // Only the target is left in its folder: the temporary file was removed after the failure.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << name;
    };
    setFileSync(&fullAtSync);
    attempt("at-sync/a.ini", "new");
    // Reset so the tmpfs attempt runs without fullAtSync.
    setFileSync(nullptr);
#ifdef _WIN32
    GTEST_SKIP() << "no small disk to mount on Windows: the write's own full disk is not tried";
#else
    if (!small.mounted)
        GTEST_SKIP() << "no tmpfs for this user: the write's own full disk is not tried";
    attempt("small/a.ini", big);
#endif
}

TEST(MyIniFile, QuotesRoundTrip) {
    // Values with quotes at either end, single or paired, and with leading or trailing blanks,
    // which the reader's trimming and quote removal would otherwise change.
    const char* values[] = {"\"C:\\Program Files\\x.exe\" \"%s\"",
                            "\"",
                            "'",
                            "''",
                            "'x'",
                            "\"x'",
                            "plain",
                            "",
                            " lead",
                            "trail\t",
                            " \"both\" "};
    TempDir dir;
    const std::string path = dir.str() + "/q.ini";
    for (const char* value : values) {
        IniFile ini(path);
        ini.writeString("S", "k", value);
        ini.save();
        // IniFile writes each value so that ProfileFile reads it back unchanged.
        EXPECT_EQ(ProfileFile(path).readString("S", "k", "<missing>"), value);
    }
    IniFile ini(path);
    ini.writeString("S", "k", "\"a\"");
    ini.save();
    // A quoted value is written inside one more pair of quotes, which the reader's single-pair
    // removal takes off again.
    EXPECT_EQ(dir.read("q.ini"), "[S]\nk=\"\"a\"\"\n");
}

TEST(IniInteger, DefinitionRulesAndStrictConversion) {
    struct Case {
        const char* text;
        std::optional<int> definition; // parseIniInteger
        std::optional<int> strict;     // tryStrToInt
    };
    // parseIniInteger accepts a 0x or 0X prefix and tryStrToInt does not; both take $ hex and a
    // sign, $FFFFFFFF wraps to -1 within 32 bits, and 2147483648 overflows and is refused.
    const Case cases[] = {
        {"2", 2, 2},
        {"-7", -7, -7},
        {"+7", 7, 7},
        {"0x2", 2, std::nullopt},
        {"0X1f", 31, std::nullopt},
        {"0x", std::nullopt, std::nullopt},
        {"$1F", 31, 31},
        {"$FFFFFFFF", -1, -1},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483647 - 1, -2147483647 - 1},
        {"2147483648", std::nullopt, std::nullopt},
        {"yes", std::nullopt, std::nullopt},
        {"10 s", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"$", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseIniInteger(c.text), c.definition) << c.text;
        EXPECT_EQ(tryStrToInt(c.text), c.strict) << c.text;
    }
    try {
        parseStrictInt("10 s");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message quotes the text between doubled single quotes.
        EXPECT_STREQ(e.what(), "''10 s'' is not a valid integer value");
    }
}

} // namespace
} // namespace quorandel
