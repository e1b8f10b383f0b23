#include "engine/PathIndex.h"

#include <functional>

namespace quorandel {

void PathIndex::assign(const std::vector<std::string>& paths) {
    std::size_t size = 16;
    while (size < paths.size() * 2)
        size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    paths_ = &paths;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::uint64_t hash = std::hash<std::string_view>{}(paths[i]);
        std::size_t at = hash & mask_;
        while (slots_[at].index != kEmpty)
            at = (at + 1) & mask_;
        slots_[at] = {hash, static_cast<std::uint32_t>(i)};
    }
}

void PathIndex::clear() {
    slots_.clear();
    mask_ = 0;
    paths_ = nullptr;
}

std::size_t PathIndex::find(std::string_view path) const {
    if (slots_.empty())
        return npos;
    const std::uint64_t hash = std::hash<std::string_view>{}(path);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (slot.index == kEmpty)
            return npos;
        if (slot.hash == hash && (*paths_)[slot.index] == path)
            return slot.index;
    }
}

std::size_t PathIndex::find(std::string_view path, std::size_t& cursor) const {
    std::size_t found = npos;
    if (paths_ != nullptr && cursor < paths_->size() && (*paths_)[cursor] == path)
        found = cursor;
    else
        found = find(path);
    if (found != npos)
        cursor = found + 1;
    return found;
}

} // namespace quorandel
