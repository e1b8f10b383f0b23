// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorandel {

// Where each path of the snapshot stands. Open addressing over one flat table: on folders of 100,000
// files a node-based map spends most of a hand-over on cache misses.
class PathIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Indexes paths, which must stay unchanged (and in place) while the index is used; no duplicates.
    void assign(const std::vector<std::string>& paths);
    void clear();
    // Indexes the path just appended at index of the indexed list (which may have moved since assign).
    void insert(std::size_t index);
    // Forgets the path at index, which must still be in place.
    void erase(std::size_t index);
    // The path at from moves to to (whose own path was erased): call while it still stands at from.
    void renumber(std::size_t from, std::size_t to);
    // The position of path in the indexed list, or npos.
    std::size_t find(std::string_view path) const;
    // The same, trying the position at cursor first and leaving cursor after the path found. A folder
    // lists in the same order each time, so walking a listing this way touches memory in order.
    std::size_t find(std::string_view path, std::size_t& cursor) const;

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t index = kEmpty;
    };

    // The slot that holds index, whose path stands at index of the list.
    std::size_t slotOf(std::size_t index) const;

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
    const std::vector<std::string>* paths_ = nullptr;
};

} // namespace quorandel
