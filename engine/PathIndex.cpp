// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PathIndex.h"

#include <functional>
#include <stdexcept>

namespace quorandel {

// Sizes the table to the smallest power of two, at least 16, that is not below twice the path
// count, so at most half the slots are taken. For 20 paths: 16 < 40 gives 32, 32 < 40 gives 64.
void PathIndex::assign(const std::vector<std::string>& paths) {
    std::size_t size = 16;
    while (size < paths.size() * 2)
        size *= 2;
    slots_.assign(size, Slot{});
    // hash & mask_ equals hash modulo size only because size is a power of two.
    mask_ = size - 1;
    paths_ = &paths;
    count_ = paths.size();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::uint64_t hash = std::hash<std::string_view>{}(paths[i]);
        std::size_t at = hash & mask_;
        // Linear probing: a taken slot passes the path to the next slot, wrapping at the end. A
        // free slot is always found because the table is at most half full.
        while (slots_[at].index != kEmpty)
            at = (at + 1) & mask_;
        slots_[at] = {hash, static_cast<std::uint32_t>(i)};
    }
}

void PathIndex::clear() {
    slots_.clear();
    mask_ = 0;
    paths_ = nullptr;
    count_ = 0;
}

void PathIndex::insert(std::size_t index) {
    if (paths_ == nullptr)
        throw std::logic_error("a path index is assigned before it grows");
    // Growth comes before the load would pass one half. With 64 slots and 32 entries, 33 * 2 > 64
    // triggers it. The rebuild reads the whole list, which already holds the appended path, so
    // that path gets indexed and count_ is set by assign.
    if ((count_ + 1) * 2 > slots_.size()) {
        // Grown as a whole now and then, so an insert costs a constant on average.
        assign(*paths_);
        return;
    }
    const std::uint64_t hash = std::hash<std::string_view>{}((*paths_)[index]);
    std::size_t at = hash & mask_;
    while (slots_[at].index != kEmpty)
        at = (at + 1) & mask_;
    slots_[at] = {hash, static_cast<std::uint32_t>(index)};
    ++count_;
}

// Walks the probe run from the path's home slot until it meets the slot holding index; the loop
// has no other exit, so index must be in the table.
std::size_t PathIndex::slotOf(std::size_t index) const {
    const std::uint64_t hash = std::hash<std::string_view>{}((*paths_)[index]);
    std::size_t at = hash & mask_;
    while (slots_[at].index != index)
        at = (at + 1) & mask_;
    return at;
}

void PathIndex::erase(std::size_t index) {
    std::size_t hole = slotOf(index);
    // Linear probing: move back each later entry of the run that the hole would cut off from its home.
    for (std::size_t next = (hole + 1) & mask_; slots_[next].index != kEmpty; next = (next + 1) & mask_) {
        const std::size_t home = slots_[next].hash & mask_;
        // The entry at next may stay only if its home lies cyclically in (hole, next]. With mask
        // 15, hole 14 and next 1, homes 15, 0 and 1 are still reachable, but home 14 is not, so
        // that entry moves into the hole.
        const bool reachable = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (!reachable) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole] = Slot{};
    --count_;
}

void PathIndex::renumber(std::size_t from, std::size_t to) {
    // Only the stored position changes: the string and its hash stay the same, so the slot stays
    // where its probe run expects it.
    slots_[slotOf(from)].index = static_cast<std::uint32_t>(to);
}

std::size_t PathIndex::find(std::string_view path) const {
    if (slots_.empty())
        return npos;
    const std::uint64_t hash = std::hash<std::string_view>{}(path);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (slot.index == kEmpty)
            return npos;
        // The stored hash is compared first, so strings are compared only on a full 64-bit match.
        // The search stops at the first empty slot of the run.
        if (slot.hash == hash && (*paths_)[slot.index] == path)
            return slot.index;
    }
}

std::size_t PathIndex::find(std::string_view path, std::size_t& cursor) const {
    std::size_t found = npos;
    // When a listing comes in snapshot order, each lookup hits at the cursor on the first try, and
    // the cursor then moves past it to the next position.
    if (paths_ != nullptr && cursor < paths_->size() && (*paths_)[cursor] == path)
        found = cursor;
    else
        found = find(path);
    if (found != npos)
        cursor = found + 1;
    return found;
}

} // namespace quorandel
