// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/Settings.h"
#include "tests/support/TempDir.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace quorandel {
namespace {

using testing::TempDir;

// loadAndComplete reads the file, which may be missing, and writes it back; the queue wait
// defaults to 30000, an unrelated key leaves it alone, 0 is kept, and section and key match in any
// case, with CRLF ends and blanks around =.
TEST(OptionalSettings, AreReadWithTheirDefaultAndNeverWritten) {
    const struct {
        std::string file;
        int maxWait;
    } cases[] = {
        {"", 30000},
        {"[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=2000\n", 30000},
        {"[EXECUTE_SETTINGS]\nEXECUTE_QUEUE_MAX_WAIT_MS=0\n", 0},
        {"[execute_settings]\r\nexecute_queue_max_wait_ms = 1500\r\n", 1500},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (!c.file.empty())
            dir.write("s.ini", c.file);
        Settings settings(dir.str() + "/s.ini");
        settings.loadAndComplete();
        EXPECT_EQ(settings.integer(Setting::ExecuteQueueMaxWaitMs), c.maxWait) << c.file;
        // Kept where the user wrote it, never added.
        const auto mentions = [](std::string text) {
            for (char& ch : text)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return text.find("execute_queue_max_wait_ms") != std::string::npos;
        };
        const std::string written = dir.read("s.ini");
        EXPECT_EQ(mentions(written), mentions(c.file)) << written;
    }
}

} // namespace
} // namespace quorandel
