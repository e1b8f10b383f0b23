// SPDX-License-Identifier: GPL-3.0-or-later
// What saving and reading a watcher's catch-up state costs, for snapshots of growing size: the save
// runs on the UI thread after every dispatch of a watcher with CATCH_UP=1.
#include "config/AtomicFile.h"
#include "config/CatchUpFile.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

quorandel::CatchUpRecord recordOf(int files) {
    quorandel::CatchUpRecord record;
    record.folder = "/home/user/Pictures/incoming";
    record.mask = "*.jp*g";
    record.newFiles = true;
    record.changedFiles = true;
    for (int i = 0; i < files; ++i)
        record.files.push_back(
            {record.folder + "/photo " + std::to_string(i) + ".jpg", 1700000000000000000 + i});
    return record;
}

void formatAndWrite(benchmark::State& state) {
    const auto record = recordOf(static_cast<int>(state.range(0)));
    const std::string path =
        (std::filesystem::temp_directory_path() / "quorandel-bench.qd.ini.catchup").string();
    for (auto _ : state)
        quorandel::writeFileAtomically(path, quorandel::formatCatchUpRecord(record));
    std::filesystem::remove(path);
}
BENCHMARK(formatAndWrite)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void parse(benchmark::State& state) {
    const std::string text = quorandel::formatCatchUpRecord(recordOf(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(quorandel::parseCatchUpRecord(text));
}
BENCHMARK(parse)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
