// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/FormatCommand.h"

#include "config/WatcherDefinition.h"
#include "pipeline/BatchSplit.h"
#include "platform/PathRules.h"
#include "tests/support/LaunchCorpus.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>

namespace quorandel {
namespace {

#ifndef _WIN32

using Words = std::vector<std::string>;

TEST(ShellWordsTest, SplitsLikeAShellWithoutExpansion) {
    const struct {
        std::string line;
        Words words;
    } cases[] = {
        {"", {}},
        {" \t\n ", {}},
        {"a  b\tc\nd", {"a", "b", "c", "d"}},
        {"'a b' \"c d\" e\\ f", {"a b", "c d", "e f"}},
        {"x'y'\"z\"w", {"xyzw"}},
        {"'' \"\"", {"", ""}},
        {"\"a\\\"b\\\\c\\$d\\`e\\nf\"", {"a\"b\\c$d`e\\nf"}},
        {"'a\\b'", {"a\\b"}},
        {"$HOME `id` $(x) a|b;c&d>e *", {"$HOME", "`id`", "$(x)", "a|b;c&d>e", "*"}},
        {"a #comment\nb", {"a", "b"}},
        {"a#b", {"a#b"}},
        {"a\\\nb", {"ab"}},
        {"end\\", {"end\\"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::splitCommandLine(c.line), c.words) << c.line;
}

TEST(ShellWordsTest, UnmatchedQuotesAreErrors) {
    for (const std::string line : {"'open", "\"open", "a \"b\\\""})
        EXPECT_THROW(platform::splitCommandLine(line), std::runtime_error) << line;
}

TEST(FormatCommandTest, ReplacesMetaVariablesWithoutRegardToCase) {
    EXPECT_EQ(formatCommand("view %s", "/pics/a.jpg"), "view /pics/a.jpg");
    EXPECT_EQ(formatCommand("view %S %FP %Fn %fN", "/pics/a.jpg"), "view /pics/a.jpg /pics/ a.jpg a.jpg");
    EXPECT_EQ(formatCommand("cp \"%s\" \"%fp%fn.bak\"", "/pics/a.jpg"),
              "cp \"/pics/a.jpg\" \"/pics/a.jpg.bak\"");
    EXPECT_EQ(formatCommand("x %fp|%fn", "noslash"), "x ''|noslash");
    EXPECT_EQ(formatCommand("100% %f %x", "/a"), "100% %f %x");
}

TEST(FormatCommandTest, ADoublePercentIsALiteralPercent) {
    const struct {
        std::string command, perFile, batch;
    } cases[] = {
        {"printf '%%s\\n' %s", "printf '%s\\n' /in/a", "printf '%s\\n' /in/a /in/b"},
        {"x %%%s %%fp%% %%%%", "x %/in/a %fp% %%", "x %/in/a /in/b %fp% %%"},
        {"x \"%%fn\" %fn", "x \"%fn\" a", "x \"%fn\" %fn"},
        {"100%% %", "100% %", "100% %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatCommand(c.command, "/in/a"), c.perFile) << c.command;
        EXPECT_EQ(formatBatchCommand(c.command, {"/in/a", "/in/b"}), c.batch) << c.command;
    }
}

TEST(FormatCommandTest, InsertedTextIsNeverScannedAgain) {
    const std::string path = "/in/%fn%fp%s";
    EXPECT_EQ(platform::splitCommandLine(formatCommand("p %s %fn", path)), (Words{"p", path, "%fn%fp%s"}));
}

// Every hostile name, in every quoting context, comes back as exactly its bytes inside the word where its
// meta-variable stood, and every other word stays as it was.
TEST(FormatCommandTest, HostileNamesStayInsideTheirWord) {
    for (const auto& name : testing::hostileFileNames()) {
        const std::string folder = "/watch/sub dir/";
        const std::string path = folder + name;
        const struct {
            std::string command;
            Words words;
        } cases[] = {
            {"prog %s -x", {"prog", path, "-x"}},
            {"prog \"%s\" -x", {"prog", path, "-x"}},
            {"prog '%s' -x", {"prog", path, "-x"}},
            {"prog pre%fnpost \"in %fp dq\" 'sq %fn q' #c %s",
             {"prog", "pre" + name + "post", "in " + folder + " dq", "sq " + name + " q"}},
            {"prog \\%s \"\\%fn\" '\\%fn'", {"prog", path, "\\" + name, "\\" + name}},
            {"prog %fp%fn \"$x\"", {"prog", path, "$x"}},
        };
        for (const auto& c : cases) {
            const auto line = formatCommand(c.command, path);
            EXPECT_EQ(platform::splitCommandLine(line), c.words) << c.command << " => " << line;
            // The words made in one pass are the words of the line shown.
            EXPECT_EQ(commandWords(c.command, path), c.words) << c.command;
        }
    }
}

TEST(FormatCommandTest, BatchGivesOneWordPerFileAndTheLastFolder) {
    const auto names = testing::hostileFileNames();
    Words files;
    for (std::size_t i = 0; i < names.size(); ++i)
        files.push_back((i % 2 ? "/one/" : "/two words/") + names[i]);
    const std::string lastFolder = files.back().substr(0, files.back().rfind('/') + 1);
    Words expected{"prog"};
    expected.insert(expected.end(), files.begin(), files.end());
    expected.push_back("end");
    for (const std::string command : {"prog %s end", "prog \"%s\" end", "prog '%s' end", "prog %S end"}) {
        EXPECT_EQ(platform::splitCommandLine(formatBatchCommand(command, files)), expected) << command;
        EXPECT_EQ(batchCommandWords(command, files), expected) << command;
    }
    EXPECT_EQ(platform::splitCommandLine(formatBatchCommand("prog %fp %fn \"%fp\"", files)),
              (Words{"prog", lastFolder, "%fn", lastFolder}));
    EXPECT_EQ(formatBatchCommand("prog %s", {"/a/1.jpg", "/a/2 b.jpg"}), "prog /a/1.jpg '/a/2 b.jpg'");
}

// Templates with every quoting rule around and next to meta-variables: the words made in one pass are
// always those of the line that is logged, per file and for a batch.
TEST(FormatCommandTest, TheWordsAreThoseOfTheLoggedLine) {
    const std::vector<std::string> templates{
        "p %s",
        "p x%sy 'a%sb' \"c%sd\"",
        "p \\%s \"\\%s\" '\\%s' \\\\%s \\",
        "p \"\\$x \\` \\\" \\q\" 'it''s' a\\ b",
        "p %% %%s 100%",
        "p #comment %s\nq %fn # %fp\n",
        "p a\\\nb \"c\\\nd\" %fp%fn",
        "  ",
        "p '' \"\" %s''",
        "p a#b %s#",
    };
    const std::vector<std::vector<std::string>> fileSets{
        {"/in/a b"}, {"/in/'q\"\\$`"}, {"/x/1", "/x/2 b", "/y/"}, {"/in/"}, {"relative"}};
    for (const auto& command : templates) {
        for (const auto& files : fileSets) {
            EXPECT_EQ(commandWords(command, files.front()),
                      platform::splitCommandLine(formatCommand(command, files.front())))
                << command;
            EXPECT_EQ(batchCommandWords(command, files),
                      platform::splitCommandLine(formatBatchCommand(command, files)))
                << command;
        }
    }
    for (const std::string broken : {"p 'open %s", "p \"open %s"})
        EXPECT_THROW(commandWords(broken, "/in/a"), std::runtime_error) << broken;
}

// The start refuses a command that the dispatch could not split (WatcherDefinition::commandSplitError);
// it must refuse exactly those, with the same reason, whatever meta-variables, escapes and comments the
// template holds and whatever names are inserted.
TEST(FormatCommandTest, TheStartsSplitCheckAgreesWithTheDispatch) {
    const std::string alphabet[] = {"'", "\"", "\\", "%s", "%fp", "%fn", "%%", "%", "#", " ", "\n", "a", "$"};
    const auto dispatchError = [](const std::function<Words()>& words) -> std::string {
        try {
            words();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    };
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string command = "p ";
        const auto length = next() % 10;
        for (std::uint32_t i = 0; i < length; ++i)
            command += alphabet[next() % std::size(alphabet)];
        WatcherDefinition definition;
        definition.setCommand(command);
        const std::string atStart = definition.commandSplitError();
        for (const std::vector<std::string>& files :
             {std::vector<std::string>{"/in/it's \"x\""}, std::vector<std::string>{"/a/\\", "/b/#c d"}}) {
            EXPECT_EQ(atStart, dispatchError([&] { return commandWords(command, files.front()); }))
                << command;
            EXPECT_EQ(atStart, dispatchError([&] { return batchCommandWords(command, files); })) << command;
        }
    }
}

TEST(BatchSplitTest, RunsFitTheLimitsAndKeepTheOrder) {
    const auto ptr = sizeof(char*);
    // "p" and a null pointer, then each file of 5 bytes ("/a/NN") as one word.
    const std::size_t base = ptr + 2 + ptr;
    const std::size_t file = 6 + ptr;
    const Words files{"/a/01", "/a/02", "/a/03", "/a/04", "/a/05", "/a/06", "/a/07"};
    const struct {
        std::string command;
        platform::ArgumentLimits limits;
        std::vector<std::size_t> runs;
    } cases[] = {
        {"p %s", {base + 7 * file, 100}, {7}},
        {"p %s", {base + 3 * file, 100}, {3, 3, 1}},
        {"p %s", {base + 3 * file + file - 1, 100}, {3, 3, 1}},
        {"p %s", {base + 1 * file, 100}, {1, 1, 1, 1, 1, 1, 1}},
        // Not even one fits: each still gets its run, whose launch reports the error.
        {"p %s", {base, 100}, {1, 1, 1, 1, 1, 1, 1}},
        // Each file twice per run.
        {"p %s %s", {base + 4 * file, 100}, {2, 2, 2, 1}},
        // Without "%s" the line does not grow.
        {"p %fp", {base + file, 100}, {7}},
        // A word longer than one word may be: alone in its run as well.
        {"p %s", {1000, 5}, {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const auto runs = splitBatch(c.command, files, c.limits);
        EXPECT_EQ(runs, c.runs) << c.command << " " << c.limits.total;
    }
}

#else

using Words = std::vector<std::string>;

// Windows: the program token by CreateProcessW's rules, every later word by the C runtime's; nothing
// else (no %VARIABLE%, no & or |) means anything.
TEST(WindowsWordsTest, SplitsLikeTheCRuntime) {
    const struct {
        std::string line;
        Words words;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"prog a  b\tc", {"prog", "a", "b", "c"}},
        {"\"C:\\Program Files\\x.exe\" \"a b\" c", {"C:\\Program Files\\x.exe", "a b", "c"}},
        {"\"C:\\a b\"\\x.exe y", {"C:\\a b\\x.exe", "y"}},
        {"C:\\dir\\x.exe C:\\in\\ \\\\srv\\s", {"C:\\dir\\x.exe", "C:\\in\\", "\\\\srv\\s"}},
        {"p \"a\\\"b\" \"c\\\\\" d\\\\\\\"e", {"p", "a\"b", "c\\", "d\\\"e"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p \"\" \"a\"\"b\"", {"p", "", "a\"b"}},
        {"p \"unclosed x", {"p", "unclosed x"}},
        {"p a\nb", {"p", "a\nb"}},
        {"p %PATH% a&b|c 'x y'", {"p", "%PATH%", "a&b|c", "'x", "y'"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::splitCommandLine(c.line), c.words) << c.line;
}

TEST(FormatCommandTest, ReplacesMetaVariablesWithoutRegardToCase) {
    EXPECT_EQ(formatCommand("view %s", "C:\\pics\\a.jpg"), "view C:\\pics\\a.jpg");
    EXPECT_EQ(formatCommand("view %S %FP %Fn %fN", "C:\\pics\\a.jpg"),
              "view C:\\pics\\a.jpg C:\\pics\\ a.jpg a.jpg");
    EXPECT_EQ(formatCommand("cp \"%s\" \"%fp%fn.bak\"", "C:\\pics\\a.jpg"),
              "cp \"C:\\pics\\a.jpg\" \"C:\\pics\\a.jpg.bak\"");
    // A folder's trailing backslash must not escape the closing quote.
    EXPECT_EQ(formatCommand("cp x \"%fp\"", "C:\\pics\\a.jpg"), "cp x \"C:\\pics\\\\\"");
    EXPECT_EQ(formatCommand("x %fp|%fn", "noslash"), "x \"\"|noslash");
    EXPECT_EQ(formatCommand("100% %f %x", "C:\\a"), "100% %f %x");
}

// Every hostile name a Windows file can have, in every place, comes back as exactly its text inside the
// word where its meta-variable stood, and every other word stays as it was.
TEST(FormatCommandTest, HostileNamesStayInsideTheirWord) {
    for (const auto& name : testing::hostileFileNames()) {
        // A separator would move where %fp ends; no Windows name holds one.
        if (name.find_first_of("\\/") != std::string::npos)
            continue;
        const std::string folder = "C:\\watch\\sub dir\\";
        const std::string path = folder + name;
        const struct {
            std::string command;
            Words words;
        } cases[] = {
            {"prog %s -x", {"prog", path, "-x"}},
            {"prog \"%s\" -x", {"prog", path, "-x"}},
            {"prog pre%fnpost \"in %fp dq\" --out=%fn",
             {"prog", "pre" + name + "post", "in " + folder + " dq", "--out=" + name}},
            {"prog C:\\dir\\%fn \"C:\\dir\\%fn\" \"%fp\"",
             {"prog", "C:\\dir\\" + name, "C:\\dir\\" + name, folder}},
            {"prog %fp%fn \"x\"", {"prog", path, "x"}},
        };
        for (const auto& c : cases) {
            const auto line = formatCommand(c.command, path);
            EXPECT_EQ(platform::splitCommandLine(line), c.words) << c.command << " => " << line;
        }
        // The file as the program: no Windows name holds a double quote.
        if (name.find('"') == std::string::npos) {
            for (const std::string command : {"%s -x", "\"%s\" -x"})
                EXPECT_EQ(platform::splitCommandLine(formatCommand(command, path)), (Words{path, "-x"}))
                    << command;
        }
    }
}

TEST(FormatCommandTest, BatchGivesOneWordPerFileAndTheLastFolder) {
    Words names;
    for (const auto& name : testing::hostileFileNames())
        if (name.find_first_of("\\/") == std::string::npos)
            names.push_back(name);
    Words files;
    for (std::size_t i = 0; i < names.size(); ++i)
        files.push_back((i % 2 ? "C:\\one\\" : "C:\\two words\\") + names[i]);
    const std::string lastFolder = files.back().substr(0, files.back().rfind('\\') + 1);
    Words expected{"prog"};
    expected.insert(expected.end(), files.begin(), files.end());
    expected.push_back("end");
    for (const std::string command : {"prog %s end", "prog \"%s\" end", "prog %S end"})
        EXPECT_EQ(platform::splitCommandLine(formatBatchCommand(command, files)), expected) << command;
    EXPECT_EQ(platform::splitCommandLine(formatBatchCommand("prog %fp %fn \"%fp\"", files)),
              (Words{"prog", lastFolder, "%fn", lastFolder}));
    EXPECT_EQ(formatBatchCommand("prog %s", {"C:\\a\\1.jpg", "C:\\a\\2 b.jpg"}),
              "prog C:\\a\\1.jpg \"C:\\a\\2 b.jpg\"");
}

#endif

} // namespace
} // namespace quorandel
