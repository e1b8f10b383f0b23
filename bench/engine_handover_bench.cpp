// One hand-over of a monitor that reports new and changed files, on folders of growing size.
#include "engine/FileChangesMonitor.h"
#include "engine/NotifierThreads.h"
#include "platform/Backend.h"
#include "tests/support/NamesUnknownNotifications.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

class DirectUiThread final : public quorandel::platform::UiThread {
public:
    bool runAndWait(const std::function<void()>&) override { return false; } // the bench never pumps
};

fs::path folderOf(int files) {
    const fs::path folder = fs::temp_directory_path() / ("quorandel-bench-" + std::to_string(files));
    if (fs::exists(folder / "done"))
        return folder;
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i)
        std::ofstream(folder / ("photo-" + std::to_string(i) + ".jpg")) << i;
    std::ofstream(folder / "done");
    return folder;
}

// NamesKnown false: as after lost events or a re-armed watch, every hand-over reads every file's time.
template <bool NamesKnown> class Notifications final : public quorandel::platform::ChangeNotificationFactory {
public:
    std::unique_ptr<quorandel::platform::ChangeNotification> create() override {
        if constexpr (NamesKnown)
            return real_->create();
        else
            return namesUnknown_.create();
    }

private:
    std::unique_ptr<quorandel::platform::ChangeNotificationFactory> real_ =
        quorandel::platform::makeChangeNotificationFactory();
    quorandel::testing::NamesUnknownNotifications namesUnknown_;
};

template <bool NamesKnown> void BM_HandOver(benchmark::State& state) {
    const fs::path folder = folderOf(static_cast<int>(state.range(0)));
    DirectUiThread ui;
    Notifications<NamesKnown> notifications;
    const auto directory = quorandel::platform::makeDirectory();
    quorandel::NotifierThreads threads;
    quorandel::EngineServices services{ui, notifications, *directory, threads};
    quorandel::FileChangesMonitor monitor(services);
    monitor.watch(folder.string(), "*.jp*g", true, true);
    int round = 0;
    for (auto _ : state) {
        if constexpr (NamesKnown) {
            // Ten files written since the last hand-over, as a trickle into a large folder gives.
            state.PauseTiming();
            for (int i = 0; i < 10; ++i)
                std::ofstream(folder / ("photo-" + std::to_string(i) + ".jpg")) << round;
            ++round;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            state.ResumeTiming();
        }
        auto added = monitor.collectNewFiles();
        auto changed = monitor.collectChangedFiles();
        monitor.resetFileLists();
        benchmark::DoNotOptimize(added);
        benchmark::DoNotOptimize(changed);
    }
    monitor.cancel();
}

// The usual hand-over: only the entries that events named are read (ten here).
BENCHMARK(BM_HandOver<true>)
    ->Name("BM_HandOverOfTenNamedFiles")
    ->Iterations(200)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);
// The worst case: every time is read.
BENCHMARK(BM_HandOver<false>)
    ->Name("BM_HandOverEveryTimeRead")
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
