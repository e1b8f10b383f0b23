// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/FileTypesLookup.h"

#include <gtest/gtest.h>
#include <map>

namespace quorandel {
namespace {

using Lines = std::vector<std::string>;

// Stands in for the platform's file-type database; each test fills the three public maps and lists
// directly, and classOf gives nullopt for any key missing from classes.
class FakeFileTypes final : public platform::FileTypes {
public:
    std::vector<std::string> exts;
    std::map<std::string, std::string> classes;
    std::map<std::string, std::vector<platform::FileTypeVerb>> verbsOf;

    std::vector<std::string> extensions() override { return exts; }
    std::optional<std::string> classOf(const std::string& key) override {
        const auto found = classes.find(key);
        return found == classes.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::vector<platform::FileTypeVerb> verbs(const std::string& className) override {
        // operator[] gives an empty verb list for a class name with no entry, inserting that entry
        // as it does.
        return verbsOf[className];
    }
};

TEST(FileTypesLookupTest, GetCommandsFollowsTheKeyRules) {
    FakeFileTypes types;
    // ".raw" and "*" map to the empty class name, while ".none", used below, has no entry at all.
    types.classes = {{".jpg", "image/jpeg"}, {".raw", ""}, {"*", ""}};
    types.verbsOf["image/jpeg"] = {{"open", "viewer %1"}, {"print", std::nullopt},
                                   {"Edit", "editor %1"}, {"EDIT", "better-editor %1"},
                                   {"gone", ""},          {"Share", "share %1"}};
    types.verbsOf[""] = {{"root", "never %1"}};
    FileTypesLookup lookup(types);

    // A verb named again replaces the earlier one in its place; one without a command line is left out.
    EXPECT_EQ(lookup.verbCommands(".jpg"),
              (std::vector<VerbCommand>{
                  {"open", "viewer %1"}, {"EDIT", "better-editor %1"}, {"Share", "share %1"}}));
    // By the expectations, "Edit", "EDIT" and now "edit" share one slot, and this last empty
    // command line drops the whole verb: only "open" and "Share" remain.
    types.verbsOf["image/jpeg"].push_back({"edit", ""});
    EXPECT_EQ(lookup.verbCommands(".jpg"),
              (std::vector<VerbCommand>{{"open", "viewer %1"}, {"Share", "share %1"}}));

    // One key missing from classes and two mapping to the empty class name, checked with that
    // class's verb list emptied first.
    for (const std::string type : {".none", ".raw", "*"}) {
        types.verbsOf[""] = {};
        EXPECT_TRUE(lookup.verbCommands(type).empty()) << type;
    }
}

TEST(FileTypesLookupTest, ListsEachExtensionOnceWithoutItsDot) {
    FakeFileTypes types;
    // By the expectation, "noDot" and "." are dropped and only the first of ".JPG"/".jpg" stays.
    // The order ignores case (jpeg, JPG, png), and only the leading dot goes, so ".tar.gz" gives
    // "tar.gz".
    types.exts = {".png", ".JPG", ".jpg", "noDot", ".", ".jpeg", ".tar.gz"};
    EXPECT_EQ(FileTypesLookup(types).listTypes(), (Lines{"jpeg", "JPG", "png", "tar.gz"}));
}

TEST(FileTypesLookupTest, FindTypePrefersABeginningThenAnyPlace) {
    const Lines lines{"bmp", "ajp", "jpeg", "JPG", "png"};
    const struct {
        std::string text;
        int index;
    } cases[] = {{"jp", 2}, {"JPG", 3}, {"p", 4}, {"ng", 4}, {"mp", 0}, {"zz", -1}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FileTypesLookup::findType(lines, c.text), c.index) << c.text;
}

} // namespace
} // namespace quorandel
