#include "config/UnitSettings.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorandel {
namespace {

using testing::TempDir;

TEST(Settings, FirstStartCreatesTheFileWithTheDefaults) {
    TempDir dir;
    TSettings settings(dir.str() + "/quorandel.ini");
    settings.FormCreate();
    EXPECT_EQ(dir.read("quorandel.ini"), "[EXECUTE_SETTINGS]\n"
                                         "NOLOCK_WAIT_MS=2000\n"
                                         "EXECUTE_QUEUE_DELAY=1000\n"
                                         "RETRY_TIME_MS=30000\n"
                                         "[UI_SETTINGS]\n"
                                         "DROPDOWN_FILE_TYPES=*.*|*.jp*g|*.txt|*.exe|*.zip\n");
    EXPECT_EQ(settings.integer("NOLOCK_WAIT_MS"), 2000);
    EXPECT_EQ(settings.integer("EXECUTE_QUEUE_DELAY"), 1000);
    EXPECT_EQ(settings.integer("RETRY_TIME_MS"), 30000);
    EXPECT_EQ(settings.dropdownFileTypes(),
              (std::vector<std::string>{"*.*", "*.jp*g", "*.txt", "*.exe", "*.zip"}));
}

TEST(Settings, PartialFileIsCompletedInPlace) {
    TempDir dir;
    const std::string path = dir.write("s.ini", "; by hand\r\n"
                                                "[execute_settings]\r\n"
                                                "RETRY_TIME_MS = 5000\r\n"
                                                "\r\n"
                                                "[Mine]\r\n"
                                                "x=1\r\n");
    TSettings settings(path);
    settings.FormCreate();
    EXPECT_EQ(settings.integer("RETRY_TIME_MS"), 5000);
    EXPECT_EQ(dir.read("s.ini"), "; by hand\r\n"
                                 "[execute_settings]\r\n"
                                 "RETRY_TIME_MS=5000\r\n"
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
    TSettings settings(path);
    settings.FormCreate();
    EXPECT_EQ(settings.text("EXECUTE_QUEUE_DELAY"), "10 s");
    try {
        settings.integer("EXECUTE_QUEUE_DELAY");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "''10 s'' is not a valid integer value");
    }
    EXPECT_EQ(settings.integer("NOLOCK_WAIT_MS"), -1);
    EXPECT_EQ(settings.integer("RETRY_TIME_MS"), 16);
    EXPECT_TRUE(settings.dropdownFileTypes().empty());
    EXPECT_NE(dir.read("s.ini").find("EXECUTE_QUEUE_DELAY=10 s\n"), std::string::npos);
    EXPECT_THROW(settings.text("NO_SUCH_SETTING"), std::out_of_range);
}

TEST(Settings, FileTypesSplitAtEveryBar) {
    struct Case {
        const char* text;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"", {}}, {"*.txt", {"*.txt"}}, {"*.a|", {"*.a", ""}}, {"|", {"", ""}}, {"a||b", {"a", "", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitFileTypes(c.text), c.parts) << c.text;
}

// The file is read through /proc/self/fd, where no temporary file can be made: reading works, writing
// is refused even for root. The loop stops at the first write, later settings keep their defaults.
TEST(Settings, RefusedWriteStopsTheLoopAndLosesNothing) {
    TempDir dir;
    const std::string content = "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=777\nEXECUTE_QUEUE_DELAY=5\n";
    const std::string real = dir.write("s.ini", content);
    const int fd = ::open(real.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    TSettings settings(path);
    try {
        settings.FormCreate();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), ("Unable to write to " + path).c_str());
    }
    ::close(fd);
    EXPECT_EQ(settings.text("NOLOCK_WAIT_MS"), "777");
    EXPECT_EQ(settings.text("EXECUTE_QUEUE_DELAY"), "1000");
    EXPECT_EQ(dir.read("s.ini"), content);
}

} // namespace
} // namespace quorandel
