// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/Captions.h"
#include "config/DataFolder.h"
#include "engine/EngineServices.h"
#include "engine/NotifierThreads.h"
#include "platform/Backend.h"
#include "tests/support/DefinitionText.h"
#include "tests/support/PumpedUiThread.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace quorandel::testing {

// A data folder of the test's own, watched folders beside it, the real change notification and
// directory ports, and a UI thread the test pumps.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() {
        std::filesystem::create_directories(dataDir());
        setDataFolderPath(dataDir());
    }
    // The derived tests' monitors are gone by now; serve their threads' last hand-overs until every one
    // has ended, so none still waits on this UI thread when it goes.
    ~EngineFixture() override {
        ui.pumpUntil([this] { return threads.running() == 0; });
        ui.shutdown();
    }

    std::string dataDir() const { return dir.at("data"); }
    // A folder beside the data folder, created when missing.
    std::string folder(const std::string& name) const {
        const std::string path = dir.at(name);
        std::filesystem::create_directories(path);
        return path;
    }
    // A definition file in the data folder, under the file name its caption gives.
    void writeDefinition(const std::string& caption, const std::string& folder, const std::string& mask,
                         int event, int action, const std::string& command, bool enabled = true) const {
        std::ofstream(captionToFilename(caption), std::ios::binary)
            << definitionText(folder, mask, event, action, command, enabled);
    }
    static void touch(const std::string& path) { std::ofstream(path, std::ios::app) << "x"; }

    TempDir dir;
    PumpedUiThread ui;
    std::unique_ptr<platform::ChangeNotificationFactory> notifications =
        platform::makeChangeNotificationFactory();
    std::unique_ptr<platform::Directory> directory = platform::makeDirectory();
    NotifierThreads threads;
    EngineServices engine{ui, *notifications, *directory, threads};
};

} // namespace quorandel::testing
