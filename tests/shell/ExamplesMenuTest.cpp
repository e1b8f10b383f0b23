// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ExamplesMenu.h"

#include "pipeline/FormatCommand.h"
#include "platform/PathRules.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace quorandel {
namespace {

using Lines = std::vector<std::string>;

// A fake registry that knows one extension. ".txt" maps to a class and "*" maps to the class for
// all files. classOf gives nothing for any other key, so those keys have no verbs.
class OneTypeFileTypes final : public platform::FileTypes {
public:
    std::map<std::string, std::string> classes{{".txt", "text/plain"}, {"*", "all"}};
    std::vector<std::string> extensions() override { return {".txt"}; }
    std::optional<std::string> classOf(const std::string& key) override {
        const auto found = classes.find(key);
        return found == classes.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::vector<platform::FileTypeVerb> verbs(const std::string& className) override {
        if (className == "text/plain")
            return {{"open", "editor %1"}, {"Print & Share", "share %U"}};
        if (className == "all")
            return {{"inspect", "inspect %1"}};
        return {};
    }
};

// The cases show that a leading "*" is dropped, that masks with no particular extension ("", "*",
// "*.*", ".*") become "*", and that a name without a wildcard is kept as it is.
TEST(ExamplesMenu, MaskGivesTheFileTypeWhoseVerbsAreOffered) {
    const struct {
        std::string mask;
        std::string type;
    } cases[] = {{"*.txt", ".txt"}, {".txt", ".txt"}, {"*.*", "*"}, {"*.jp*g", ".jp*g"},
                 {"", "*"},         {"*", "*"},       {".*", "*"},  {"photo.jpg", "photo.jpg"}};
    for (const auto& c : cases)
        EXPECT_EQ(examplesFileType(c.mask), c.type) << c.mask;

    OneTypeFileTypes types;
    const FileTypesLookup lookup(types);
    using Verbs = std::vector<VerbCommand>;
    // The upper-case mask finds no verbs: in this fake only the exact key ".txt" has a class.
    EXPECT_EQ(examplesVerbCommands(lookup, "*.TXT"), Verbs{});
    EXPECT_EQ(examplesVerbCommands(lookup, "*.txt"),
              (Verbs{{"open", "editor %1"}, {"Print & Share", "share %U"}}));
    // An empty mask asks for the verbs of all files instead of reading past its end.
    EXPECT_EQ(examplesVerbCommands(lookup, ""), (Verbs{{"inspect", "inspect %1"}}));
}

TEST(ExamplesMenu, AVerbBecomesItsExplorerCommand) {
    EXPECT_EQ(explorerVerbCommand("Print & Share"), "Explorer: (Print & Share)");
}

// %1, %L, %l, %D and %d become %s. Other placeholders and a lone trailing % pass through
// unchanged.
TEST(ExamplesMenu, RegisteredPlaceholdersBecomeTheFullFilename) {
    const struct {
        std::string line;
        std::string command;
    } cases[] = {
        {"viewer %1", "viewer %s"},
        {"viewer \"%1\" %L %l", "viewer \"%s\" %s %s"},
        {"cd %D && x %d", "cd %s && x %s"},
        {"plain", "plain"},
        {"100%", "100%"},
        {"%2 %U", "%2 %U"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(explorerCodeCommand(c.line), c.command) << c.line;
}

// Whatever a file is called, each fixed example hands it over as exactly one word and leaves the
// other words alone.
TEST(ExamplesMenu, FixedExamplesPassAnyFileNameAsOneWord) {
    const auto& examples = fixedExampleCommands();
    Lines captions;
    for (const auto& example : examples)
        captions.push_back(example.caption);
    EXPECT_EQ(captions,
              (Lines{"Make Read-only", "Open with Text Editor", "Run File", "Echo at command line"}));

#ifdef _WIN32
    // A file run as the program ("Run File") has no way to hold a double quote; no Windows name does.
    const Lines names{"C:\\data\\a.txt", "C:\\data\\it's a test %PATH% !x! `id`; x^|y &.txt", "C:\\data\\-rf",
                      "C:\\data\\new\nline"};
#else
    // The names hold quotes, a command substitution, backticks, ;, | and &, a leading dash and a
    // newline, which are all things a shell would otherwise act on.
    const Lines names{"/data/a.txt", "/data/it's a \"test\" $(rm -rf ~) `id`; x|y &.txt", "/data/-rf",
                      "/data/new\nline"};
#endif
    // Each example is first split with a plain name to get its reference words. Every odd name
    // must then yield the same number of words, with the name as the last word and the words
    // before it unchanged.
    for (const auto& example : examples) {
        const auto plain = platform::splitCommandLine(formatCommand(example.command, "/data/a.txt"));
        for (const auto& name : names) {
            const auto words = platform::splitCommandLine(formatCommand(example.command, name));
            ASSERT_EQ(words.size(), plain.size()) << example.caption << " / " << name;
            EXPECT_EQ(words.back(), name) << example.caption;
            EXPECT_TRUE(std::equal(words.begin(), words.end() - 1, plain.begin())) << example.caption;
        }
    }
}

} // namespace
} // namespace quorandel
