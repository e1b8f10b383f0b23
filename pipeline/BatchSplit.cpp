// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/BatchSplit.h"

#include "pipeline/FormatCommand.h"
#include "platform/PathRules.h"

#include <stdexcept>

namespace quorandel {
namespace {

// Formats the command for files[begin, begin + count) and tests that line; callers keep begin +
// count within files.size().
bool fits(const std::string& command, const std::vector<std::string>& files, std::size_t begin,
          std::size_t count, const platform::ArgumentLimits& limits) {
    const std::vector<std::string> part(files.begin() + static_cast<std::ptrdiff_t>(begin),
                                        files.begin() + static_cast<std::ptrdiff_t>(begin + count));
    return fitsArgumentLimits(formatBatchCommand(command, part), limits);
}

} // namespace

bool fitsArgumentLimits(const std::string& commandLine, const platform::ArgumentLimits& limits) {
    std::vector<std::string> words;
    try {
        words = platform::splitCommandLine(commandLine);
    } catch (const std::runtime_error&) {
        return true;
    }
    // The argument vector ends with a null pointer, so the count starts with one pointer. Each
    // word then adds its bytes, its terminating NUL and its own pointer. With 8-byte pointers,
    // "cmd a.txt" costs 8 + (3 + 1 + 8) + (5 + 1 + 8) = 34.
    std::size_t total = sizeof(char*);
    for (const auto& word : words) {
        // The per-word limit includes the terminating NUL.
        if (word.size() + 1 > limits.word)
            return false;
        total += word.size() + 1 + sizeof(char*);
    }
    return total <= limits.total;
}

std::vector<std::size_t> splitBatch(const std::string& command, const std::vector<std::string>& files,
                                    const platform::ArgumentLimits& limits) {
    std::vector<std::size_t> runs;
    std::size_t begin = 0;
    while (begin < files.size()) {
        const std::size_t left = files.size() - begin;
        // Everything left fits in one line, so it becomes the last run.
        if (fits(command, files, begin, left, limits)) {
            runs.push_back(left);
            break;
        }
        // Grow the run by doubling while it fits, then narrow down between the last fit and the first
        // miss: each try formats only as many files as the run may get.
        std::size_t good = 1;
        // bad starts as left, which is known not to fit. good stays 1 even when one file alone
        // misses, so each pass advances.
        std::size_t bad = left;
        // With left = 10 and runs of up to 6 fitting: 2 and 4 fit, and 8 misses. The bisection
        // below then tries 6 (fits) and 7 (misses), so the run gets 6 files.
        for (std::size_t next = 2; next < left; next *= 2) {
            if (!fits(command, files, begin, next, limits)) {
                bad = next;
                break;
            }
            good = next;
        }
        while (bad - good > 1) {
            const std::size_t middle = good + (bad - good) / 2;
            if (fits(command, files, begin, middle, limits))
                good = middle;
            else
                bad = middle;
        }
        runs.push_back(good);
        begin += good;
    }
    return runs;
}

} // namespace quorandel
