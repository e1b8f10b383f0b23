// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

namespace quorandel::testing {

// Runs body in a child process that file permissions bind: run as root, the child first becomes the
// user nobody (65534), so the folders it uses must be open to others. Returns what body returned, or
// why the child could not run it.
std::string runUnprivileged(const std::function<std::string()>& body);

// Runs body in a forked child once prepare (run there first) returned nothing; returns what body
// returned, or prepare's reason, or why the child could not run. Not on Windows.
std::string runInChild(const std::function<std::string()>& prepare, const std::function<std::string()>& body);

} // namespace quorandel::testing
