// SPDX-License-Identifier: GPL-3.0-or-later
// Appends "<CLOCK_MONOTONIC ns> <argument>" to the file named by its first argument: the moment a
// command started, for the latency bench.
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (argc < 3)
        return 2;
    FILE* out = std::fopen(argv[1], "a");
    if (!out)
        return 1;
    std::fprintf(out, "%lld %s\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, argv[2]);
    return std::fclose(out) == 0 ? 0 : 1;
}
