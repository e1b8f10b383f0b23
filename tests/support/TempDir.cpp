// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TempDir.h"

#include "platform/PathRules.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace quorandel::testing {

// Relies on withTrailingSeparator to add the system separator only when folder does not already
// end in one, so a folder given with or without it yields the same path.
std::string joinPath(const std::string& folder, const std::string& name) {
    return platform::withTrailingSeparator(folder) + name;
}

TempDir::TempDir() {
#ifdef _WIN32
    // No mkdtemp: a random name, taken only when creating it succeeds.
    std::random_device random;
    // path_ stays empty until a create succeeds, which ends the loop. create_directory returns
    // false for a name that already exists, so an existing folder is never taken over, and the
    // 102nd failure (attempt 101) throws.
    for (int attempt = 0; path_.empty(); ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path() /
                               ("quorandel-test-" + std::to_string(random()) + std::to_string(attempt));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error))
            path_ = candidate;
        else if (attempt > 100)
            throw std::runtime_error("cannot create a temporary folder");
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "quorandel-test-XXXXXX").string();
    // mkdtemp replaces the six X's in the string's own buffer and creates the folder, so pattern
    // afterwards holds the real name.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
#endif
}

TempDir::~TempDir() {
    // Only the error_code overloads are used, so the destructor never throws, even when the folder
    // is already gone.
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so they can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    const auto full = path_ / name;
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + full.string());
    return full.string();
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    // A name that cannot be opened reads as an empty string, not as an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace quorandel::testing
