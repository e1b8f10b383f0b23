// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace quorandel {

// The order people expect of names: letters without regard to case (ASCII), runs of digits by their
// value, so "photos-2" comes before "photos-10". Names that this order cannot tell apart (only case or
// leading zeros differ) are ordered by their bytes, so the order is total and stable.
bool naturalLess(std::string_view a, std::string_view b);

} // namespace quorandel
