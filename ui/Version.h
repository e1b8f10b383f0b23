// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorandel::ui {

// The program's version, from the CMake project: major.minor, then release and build.
inline constexpr unsigned kVersionMajor = QUORANDEL_VERSION_MAJOR;
inline constexpr unsigned kVersionMinor = QUORANDEL_VERSION_MINOR;
inline constexpr unsigned kVersionRelease = QUORANDEL_VERSION_RELEASE;
inline constexpr unsigned kVersionBuild = QUORANDEL_VERSION_BUILD;

} // namespace quorandel::ui
