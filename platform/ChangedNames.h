// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorandel::platform {

// The names a folder's events were about, each once, in the order they first came: files written one
// after another run in that order. A burst of events about a few names costs a look-up per event.
class ChangedNames {
public:
    void add(std::string_view name) {
        if (seen_.insert(std::string(name)).second)
            names_.emplace_back(name);
    }
    // The names so far, oldest first; none are kept.
    std::vector<std::string> take() {
        seen_.clear();
        return std::exchange(names_, {});
    }
    void clear() {
        seen_.clear();
        names_.clear();
    }
    bool empty() const { return names_.empty(); }

private:
    std::vector<std::string> names_;
    std::unordered_set<std::string> seen_;
};

} // namespace quorandel::platform
