// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace quorandel::testing {

// folder and name joined with the system's separator (one is added only when folder lacks it).
std::string joinPath(const std::string& folder, const std::string& name);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // The path of name inside the folder, joined as the system joins paths.
    std::string at(const std::string& name) const { return joinPath(str(), name); }
    // Writes content to name inside the folder and returns the full path.
    std::string write(const std::string& name, const std::string& content = {}) const;
    std::string read(const std::string& name) const;

private:
    std::filesystem::path path_;
};

} // namespace quorandel::testing
