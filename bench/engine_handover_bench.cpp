// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-overs of a monitor that reports new and changed files, on folders of growing size: what a
// hand-over costs from the change to the end of its UI-thread step, and what of that the step takes.
#include "engine/FileChangesMonitor.h"
#include "engine/NotifierThreads.h"
#include "platform/Backend.h"
#include "tests/support/NamesUnknownNotifications.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs each step at once on the notifier thread that hands it over, timing it: the time a real UI thread
// would be busy with the hand-over. Wall time counts what the other load of the machine takes from the
// thread too, so the thread's own CPU time is kept beside it.
class TimedUiThread final : public quorandel::platform::UiThread {
public:
    bool runAndWait(const std::function<void()>& step) override {
        std::lock_guard serial(stepping_);
        const auto start = Clock::now();
        const long long cpuStart = threadCpuNs();
        step();
        const long long cpu = threadCpuNs() - cpuStart;
        stepNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        stepCpuNs += cpu;
        longestCpuNs = std::max<long long>(longestCpuNs, cpu);
        ++steps;
        return true;
    }
    std::atomic<long long> stepNs{0};
    std::atomic<long long> stepCpuNs{0};
    std::atomic<long long> longestCpuNs{0};
    std::atomic<long long> steps{0};
    // Runs what the UI thread would do between steps, such as cancelling a monitor.
    void betweenSteps(const std::function<void()>& work) {
        std::lock_guard serial(stepping_);
        work();
    }

private:
    std::mutex stepping_;
    static long long threadCpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
    }
};

// Counts the files the hand-overs reported, for the bench to wait on.
class Reported {
public:
    void add(std::size_t files) {
        std::lock_guard lock(mutex_);
        count_ += files;
        changed_.notify_all();
    }
    void waitFor(std::size_t total) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return count_ >= total; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t count_ = 0;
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

// The queue's queries in the step.
void takeLists(quorandel::FileChangesMonitor& monitor, Reported& reported) {
    auto added = monitor.collectNewFiles();
    auto changed = monitor.collectChangedFiles();
    monitor.resetFileLists();
    reported.add(added.size() + changed.size());
}

void report(benchmark::State& state, const TimedUiThread& ui, long long units) {
    const auto perUnit = [units](long long ns) {
        return static_cast<double>(ns) / 1e6 / static_cast<double>(units);
    };
    state.counters["ui_step_ms"] = perUnit(ui.stepNs);
    state.counters["ui_step_cpu_ms"] = perUnit(ui.stepCpuNs);
    state.counters["longest_step_cpu_ms"] = static_cast<double>(ui.longestCpuNs) / 1e6;
    state.counters["hand_overs"] = static_cast<double>(ui.steps) / static_cast<double>(units);
}

// Ten files of the folder changed since the last hand-over, as a trickle into a large folder gives.
template <bool NamesKnown> void BM_HandOver(benchmark::State& state) {
    const fs::path folder = folderOf(static_cast<int>(state.range(0)));
    TimedUiThread ui;
    Notifications<NamesKnown> notifications;
    const auto directory = quorandel::platform::makeDirectory();
    quorandel::NotifierThreads threads;
    quorandel::EngineServices services{ui, notifications, *directory, threads};
    quorandel::FileChangesMonitor monitor(services);
    Reported reported;
    monitor.setOnChange([&](quorandel::FolderMonitor&) { takeLists(monitor, reported); });
    monitor.watch(folder.string(), "*.jp*g", true, true);
    std::size_t expected = 0;
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            // A time of its own each round, set in one step: one event, one report per file.
            fs::last_write_time(folder / ("photo-" + std::to_string(i) + ".jpg"),
                                fs::file_time_type(std::chrono::seconds(1'000'000 + round)));
        }
        ++round;
        expected += 10;
        reported.waitFor(expected);
    }
    report(state, ui, round);
    ui.betweenSteps([&] { monitor.cancel(); });
}

// The usual hand-over: only the entries that events named are read (ten here).
BENCHMARK(BM_HandOver<true>)
    ->Name("BM_HandOverOfTenNamedFiles")
    ->Iterations(200)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The worst case: every time is read.
BENCHMARK(BM_HandOver<false>)
    ->Name("BM_HandOverEveryTimeRead")
    ->Iterations(20)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 3,000 new files written as fast as they can be into a watched folder, until every one is reported.
void BM_BurstOfNewFiles(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    TimedUiThread ui;
    Notifications<true> notifications;
    const auto directory = quorandel::platform::makeDirectory();
    quorandel::NotifierThreads threads;
    quorandel::EngineServices services{ui, notifications, *directory, threads};
    const fs::path folder = fs::temp_directory_path() / "quorandel-bench-burst";
    long long bursts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        auto monitor = std::make_unique<quorandel::FileChangesMonitor>(services);
        Reported reported;
        monitor->setOnChange([&](quorandel::FolderMonitor&) { takeLists(*monitor, reported); });
        monitor->watch(folder.string(), "*.jpg", true, true);
        state.ResumeTiming();
        for (int i = 0; i < files; ++i)
            std::ofstream(folder / ("burst-" + std::to_string(i) + ".jpg")) << i;
        reported.waitFor(static_cast<std::size_t>(files));
        state.PauseTiming();
        ui.betweenSteps([&] { monitor->cancel(); });
        monitor.reset();
        threads.joinAll();
        ++bursts;
        state.ResumeTiming();
    }
    report(state, ui, bursts);
    fs::remove_all(folder);
}
BENCHMARK(BM_BurstOfNewFiles)->Iterations(5)->Arg(3'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
