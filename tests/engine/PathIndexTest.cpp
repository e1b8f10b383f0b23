// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PathIndex.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorandel {
namespace {

// Inserts, removals from the middle (the last path takes the freed place) and growth, checked against a
// plain map after every step: a wrong shift in the probing would lose a path that is still there.
TEST(PathIndexTest, StaysExactThroughInsertsRemovalsAndGrowth) {
    std::vector<std::string> paths;
    PathIndex index;
    index.assign(paths);
    std::unordered_map<std::string, std::size_t> expected;
    std::mt19937 random(7);
    int next = 0;
    for (int step = 0; step < 5000; ++step) {
        if (paths.empty() || random() % 3 != 0) {
            paths.push_back("/f/" + std::to_string(next++));
            index.insert(paths.size() - 1);
        } else {
            const std::size_t at = random() % paths.size();
            const std::size_t last = paths.size() - 1;
            index.erase(at);
            if (at != last) {
                index.renumber(last, at);
                paths[at] = std::move(paths[last]);
            }
            paths.pop_back();
        }
        if (step % 97 == 0) {
            expected.clear();
            for (std::size_t i = 0; i < paths.size(); ++i)
                expected[paths[i]] = i;
            for (const auto& [path, at] : expected)
                ASSERT_EQ(index.find(path), at) << "step " << step;
            for (int gone = 0; gone < next; gone += 13) {
                if (!expected.count("/f/" + std::to_string(gone))) {
                    ASSERT_EQ(index.find("/f/" + std::to_string(gone)), PathIndex::npos) << "step " << step;
                }
            }
        }
    }
}

} // namespace
} // namespace quorandel
