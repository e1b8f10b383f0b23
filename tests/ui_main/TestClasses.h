// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorandel::testing {

using TestClassList = std::vector<std::pair<const char*, std::function<std::unique_ptr<QObject>()>>>;
// One entry per test class of this suite, each a name and a factory for that test.
TestClassList uiMainTestClasses();

} // namespace quorandel::testing
