#pragma once

#include "config/UnitCaptions.h"
#include "config/UnitDataFolder.h"
#include "engine/NotifierThreads.h"
#include "engine/UnitFileChanges.h"
#include "platform/Backend.h"
#include "tests/support/DefinitionText.h"
#include "tests/support/FakeCommandRunner.h"
#include "tests/support/FakeTimer.h"
#include "tests/support/FakeUserMessages.h"
#include "tests/support/PumpedUiThread.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace quorandel::testing {

// A data folder with definition files, real monitors on real folders and a UI thread the test pumps.
class PipelineFixture : public ::testing::Test {
protected:
    PipelineFixture() {
        std::filesystem::create_directories(dataDir());
        SetDataFolder(dataDir());
    }
    // The monitors of the derived tests are gone by now; serve their threads' last hand-overs until every
    // one has ended, so none still waits on this UI thread when it goes.
    ~PipelineFixture() override {
        ui.pumpUntil([this] { return threads.running() == 0; });
        ui.shutdown();
    }

    std::string dataDir() const { return dir.at("data"); }
    std::string folder(const std::string& name) const {
        const std::string path = dir.at(name);
        std::filesystem::create_directories(path);
        return path;
    }
    void writeDefinition(const std::string& caption, const std::string& folder, const std::string& mask,
                         int event, int action, const std::string& command, bool enabled = true) const {
        std::ofstream(captionToFilename(caption), std::ios::binary)
            << definitionText(folder, mask, event, action, command, enabled);
    }
    static void touch(const std::string& path) { std::ofstream(path, std::ios::app) << "x"; }

    std::function<void(const std::string&)> logSink() {
        return [this](const std::string& line) { log.push_back(line); };
    }

    TempDir dir;
    PumpedUiThread ui;
    std::unique_ptr<platform::ChangeNotificationFactory> notifications =
        platform::makeChangeNotificationFactory();
    std::unique_ptr<platform::Directory> directory = platform::makeDirectory();
    NotifierThreads threads;
    EngineServices engine{ui, *notifications, *directory, threads};
    FakeTimerFactory timers;
    FakeUserMessages messages;
    FakeCommandRunner runner;
    std::vector<std::string> log;
};

} // namespace quorandel::testing
