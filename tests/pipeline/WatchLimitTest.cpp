// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileChangesMonitor.h"
#include "pipeline/WatcherRegistry.h"
#include "tests/pipeline/PipelineFixture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

namespace quorandel::testing {
namespace {

// Real watches under a lowered watch limit: an arm past it is refused the way the system refuses it. As
// in the kernel, watchers of one folder share one watch.
class LimitedNotifications final : public platform::ChangeNotificationFactory {
public:
    // The number of distinct folders that may hold a watch at once. It is read on every arm, so a
    // test can raise it while notifications are in use. At zero, every folder not already watched
    // is refused.
    std::atomic<size_t> limit{0};

    // Each notification the engine asks for is a real one wrapped in Limited. The wrapper counts
    // its folder in this owner's watches_ before passing the arm on.
    std::unique_ptr<platform::ChangeNotification> create() override {
        return std::make_unique<Limited>(*this, real_->create());
    }

private:
    class Limited final : public platform::ChangeNotification {
    public:
        Limited(LimitedNotifications& owner, std::unique_ptr<platform::ChangeNotification> real)
            : owner_(owner), real_(std::move(real)) {}
        // A destroyed notification gives its folder's slot back through disarm.
        ~Limited() override { disarm(); }
        // Any earlier hold is dropped first, so re-arming never counts this notification twice. A
        // folder that another notification already watches just shares that entry and is never
        // refused. Example: limit 2 with "a" and "b" held; arming "c" fails with
        // no_space_on_device, the ENOSPC the system gives at its watch limit, while arming "a"
        // again succeeds and its count becomes 2.
        platform::Result<void> arm(const std::string& folder) override {
            disarm();
            std::lock_guard lock(owner_.mutex_);
            if (!owner_.watches_.count(folder) && owner_.watches_.size() >= owner_.limit.load())
                return std::make_error_code(std::errc::no_space_on_device);
            // The count grows only after the real arm succeeds. A failed real arm leaves watches_
            // untouched and holds_ empty, because disarm already cleared it above.
            auto armed = real_->arm(folder);
            if (!armed)
                return armed;
            ++owner_.watches_[folder];
            holds_ = folder;
            return armed;
        }
        // The real watch is released first, then this notification's share of the count. The entry
        // is erased at zero, so the folder stops counting against the limit. With holds_ empty
        // nothing is decremented, so a second disarm, as from the destructor, changes no count.
        void disarm() override {
            real_->disarm();
            std::lock_guard lock(owner_.mutex_);
            if (!holds_.empty() && --owner_.watches_[holds_] == 0)
                owner_.watches_.erase(holds_);
            holds_.clear();
        }
        platform::ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) override {
            return real_->wait(timeout);
        }
        std::optional<std::vector<std::string>> takeChangedNames() override {
            return real_->takeChangedNames();
        }
        void forgetChangedNames() override { real_->forgetChangedNames(); }
        void stop() override { real_->stop(); }
        bool stopRequested() const override { return real_->stopRequested(); }

    private:
        LimitedNotifications& owner_;
        std::unique_ptr<platform::ChangeNotification> real_;
        // The folder whose count this notification holds, or empty when it holds none.
        std::string holds_;
    };
    // Guards watches_, because arm and disarm can run on several notifications at once.
    std::mutex mutex_;
    // Folder to the number of Limited notifications armed on it. Its size is what the limit is
    // checked against.
    std::map<std::string, int> watches_;
    std::unique_ptr<platform::ChangeNotificationFactory> real_ = platform::makeChangeNotificationFactory();
};

class WatchLimitTest : public PipelineFixture {
protected:
    // The registry is built on limitedEngine, so every monitor's notifications pass through
    // limited. Reports are ignored here.
    WatchLimitTest() {
        registry = std::make_unique<WatcherRegistry>(
            WatcherRegistry::Services{limitedEngine, timers, logSink(), [](FileChangesMonitor&) {}});
    }
    // The notifier threads hold notifications of this factory: let them end before it goes.
    ~WatchLimitTest() override {
        registry.reset();
        // Monitors are stopped first. The UI is then pumped until every notifier thread has ended,
        // so none still uses a notification of limited when limited is destroyed.
        ui.pumpUntil([this] { return threads.running() == 0; });
    }

    // Returns the first row with this caption. Callers pass only captions they have already
    // obtained from the registry.
    const WatcherRow& row(const std::string& caption) const {
        const auto& rows = registry->rows();
        return *std::find_if(rows.begin(), rows.end(),
                             [&](const WatcherRow& r) { return r.caption == caption; });
    }

    // Declaration order matters: limitedEngine refers to limited and must follow it, and registry,
    // declared last, is destroyed before either.
    LimitedNotifications limited;
    EngineServices limitedEngine{ui, limited, *directory, threads};
    std::unique_ptr<WatcherRegistry> registry;
};

TEST_F(WatchLimitTest, AWatchTheLimitRefusesIsShownInItsRowAndNotCountedAsRunning) {
    // Three definitions in three folders under a limit of two: two start, and the third is
    // refused.
    limited.limit = 2;
    for (const char* name : {"a", "b", "c"})
        writeDefinition(name, folder(name), "*.txt", 0, 0, "cmd %s");
    // With a retry time of 1000 ms, init is expected to return false and leave two monitors
    // running.
    EXPECT_FALSE(registry->init(1000, [] {}));
    ASSERT_EQ(registry->runningMonitors().size(), 2u);
    // A reload must not change the count: the two watchers still fit, and the third is refused
    // again.
    registry->loadWatchers(false);

    ASSERT_EQ(registry->runningMonitors().size(), 2u);
    // Exactly one row must carry LE_OTHER with a message that names the system setting to raise.
    const auto refused =
        std::count_if(registry->rows().begin(), registry->rows().end(), [](const WatcherRow& r) {
            return r.loadErr == LoadError::LE_OTHER &&
                   r.loadError.find("fs.inotify.max_user_watches") != std::string::npos;
        });
    EXPECT_EQ(refused, 1);
    // The retry list should hold only the refused definition's file. When it does not, the caption
    // stays empty and the assertion below stops the test.
    const std::string refusedCaption =
        registry->retryList().size() == 1 ? filenameToCaption(registry->retryList()[0]) : std::string();
    ASSERT_FALSE(refusedCaption.empty());
    const std::string refusal =
        "this user watches too many folders; raise the limit fs.inotify.max_user_watches";
    EXPECT_EQ(row(refusedCaption).loadError, refusal);
    const std::string line =
        "loadMonitor: " + refusedCaption + " (" + row(refusedCaption).folder + "): " + refusal;
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end());

    // Once the limit is raised the retry starts it.
    limited.limit = 3;
    // The first timer created is taken as the registry's retry timer. Firing it retries the
    // refused watcher under the raised limit.
    ASSERT_TRUE(timers.created.at(0)->fire());
    EXPECT_EQ(registry->runningMonitors().size(), 3u);
    EXPECT_TRUE(registry->retryList().empty());
}

} // namespace
} // namespace quorandel::testing
