// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/CatchUpFile.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>

namespace quorandel {
namespace {

// The base record: a folder with a space, a file name holding a literal %20, and a
// nanosecond-sized time, so escaping of both is exercised.
CatchUpRecord sample() {
    CatchUpRecord record;
    record.folder = "/srv/in box";
    record.mask = "*.jp*g";
    record.newFiles = true;
    record.changedFiles = true;
    record.files = {{"/srv/in box/a.jpg", 1700000000123456789}, {"/srv/in box/b%20.jpg", 0}};
    return record;
}

TEST(CatchUpFile, EveryRecordComesBackAsItWasSaved) {
    // Copies the sample and replaces only its file list and the two flags.
    const auto withFiles = [](std::vector<CatchUpRecord::File> files, bool newFiles = true,
                              bool changedFiles = false) {
        CatchUpRecord record = sample();
        record.files = std::move(files);
        record.newFiles = newFiles;
        record.changedFiles = changedFiles;
        return record;
    };
    // Every byte value from 1 to 255; the loop starts at 1, so NUL is not part of the name.
    const std::string everyByte = [] {
        std::string bytes;
        for (int c = 1; c < 256; ++c)
            bytes += static_cast<char>(c);
        return bytes;
    }();
    // Names with line breaks, edge blanks, invalid UTF-8 or text that mimics escapes and format
    // lines, plus the int64 extremes, must all survive the text form.
    const CatchUpRecord cases[] = {
        sample(),
        withFiles({}),
        withFiles({}, false, false),
        withFiles({{"/in/line\nbreak", 5}, {"/in/cr\r\ttab", 6}, {"/in/ lead and trail ", 7}}, false, true),
        // Not UTF-8, and a name that looks like an escape or a line of the format.
        withFiles({{"/in/\xff\xfe\x80latin\xe9", -1}, {"/in/%41%zz", 1}, {"/in/x\nend 0 0", 2}}),
        withFiles({{"/in/" + everyByte, std::numeric_limits<std::int64_t>::min()},
                   {"/in/max", std::numeric_limits<std::int64_t>::max()}}),
        [] {
            CatchUpRecord record = sample();
            record.folder = "/odd\nfolder\xff";
            record.mask = "";
            return record;
        }(),
    };
    for (const CatchUpRecord& record : cases) {
        const std::string text = formatCatchUpRecord(record);
        EXPECT_EQ(parseCatchUpRecord(text), record) << text;
    }
}

// A file that is not whole is refused, never read as a smaller snapshot (which would run files again).
TEST(CatchUpFile, DamageIsFoundAndSaysWhat) {
    const std::string whole = formatCatchUpRecord(sample());
    // Changes one byte to 'b' if it was 'a' and to 'a' otherwise, so the text always differs at
    // that position.
    const auto flipped = [&](std::size_t at) {
        std::string text = whole;
        text[at] = text[at] == 'a' ? 'b' : 'a';
        return text;
    };
    // The escaped line the formatter writes for b%20.jpg with time 0: the space becomes %20 and
    // the literal % becomes %25.
    const std::string fileLine = "file 0 /srv/in%20box/b%2520.jpg\n";
    const std::size_t fileLineAt = whole.find(fileLine);
    ASSERT_NE(fileLineAt, std::string::npos) << whole;
    std::string withoutLine = whole;
    // Removing a whole line leaves a well-formed file, so only the checksum can tell that a file
    // is missing.
    withoutLine.erase(fileLineAt, fileLine.size());
    std::string doubled = whole;
    // A doubled line is also reported as a checksum mismatch, not as a file listed twice.
    doubled.insert(fileLineAt, fileLine);
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "empty"},
        {whole.substr(0, whole.size() - 1), "cut short: its last line is unfinished"},
        {whole.substr(0, whole.find("end ")), "cut short: no end line"},
        {whole.substr(0, fileLineAt), "cut short: no end line"},
        {withoutLine, "damaged: its checksum does not match"},
        {doubled, "damaged: its checksum does not match"},
        {flipped(whole.find("a.jpg")), "damaged: its checksum does not match"},
        {flipped(whole.size() - 3), "damaged: its checksum does not match"},
        {"quorandel catch-up 2\n" + whole.substr(whole.find('\n') + 1),
         "line 1: not a catch-up state of this version"},
        {"\x89PNG\r\n\x1a\n", "line 1: not a catch-up state of this version"},
        {whole + "end 0 0\n", "damaged: its checksum does not match"},
    };
    for (const auto& c : cases) {
        std::string error;
        try {
            parseCatchUpRecord(c.text);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // An accepted text leaves error empty, which matches no expected message.
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// A checksum cannot vouch for what the saving program itself got wrong: a snapshot never holds a path twice.
TEST(CatchUpFile, AFileListedTwiceIsRefused) {
    CatchUpRecord record = sample();
    // The duplicate goes through formatCatchUpRecord and so carries a matching checksum; only the
    // parser's own duplicate check can refuse it, and its error names the line.
    record.files.push_back(record.files.front());
    try {
        parseCatchUpRecord(formatCatchUpRecord(record));
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "line 7: a file listed twice");
    }
}

// A state file whose save failed says so, and no part of it that a crash could leave is taken for a state.
TEST(CatchUpFile, AMarkOfAFailedSaveIsNoStateAndKeepsItsReason) {
    const std::string why = "No space left on device";
    const std::string mark = formatUnsavedMark(why);
    EXPECT_EQ(unsavedMarkReason(mark), why);
    EXPECT_EQ(unsavedMarkReason(formatUnsavedMark("a\nb %")), "a\nb %");
    // Every prefix of the mark, from empty to whole, must fail to parse as a record, and no strict
    // prefix may yield a reason.
    for (std::size_t length = 0; length <= mark.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(parseCatchUpRecord(mark.substr(0, length)), std::runtime_error);
        if (length < mark.size()) {
            EXPECT_FALSE(unsavedMarkReason(mark.substr(0, length)).has_value());
        }
    }
    EXPECT_FALSE(unsavedMarkReason(formatCatchUpRecord(sample())).has_value());
    // Text after the mark makes it no mark at all.
    EXPECT_FALSE(unsavedMarkReason(mark + "file 1 /x\n").has_value());
}

TEST(CatchUpFile, TheStateFileIsNoDefinition) {
    // .catchup is appended to the definition's path, so the state file cannot be taken for a
    // definition by its ending.
    const std::string path = catchUpFilePath("/data/Incoming-1.qd.ini");
    EXPECT_EQ(path, "/data/Incoming-1.qd.ini.catchup");
    EXPECT_FALSE(path.ends_with(".qd.ini"));
}

} // namespace
} // namespace quorandel
