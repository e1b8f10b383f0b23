// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorandel::testing {

// True when the Windows tests run under Wine, whose emulation of a few calls falls short of Windows
// itself; a test that meets such a gap says so when it skips.
bool underWine();

} // namespace quorandel::testing
