#pragma once

#include <optional>
#include <ostream>

namespace quorandel {

// The program's options. Returns the exit code when they are all handled here (--help, --version,
// --check, or an error: 2), nothing when the program is to start as usual. Qt's own options are left
// to Qt.
std::optional<int> handleCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace quorandel
