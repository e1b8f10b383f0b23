#pragma once

#include <filesystem>
#include <string>

namespace quorandel::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes content to name inside the folder and returns the full path.
    std::string write(const std::string& name, const std::string& content = {}) const;
    std::string read(const std::string& name) const;

private:
    std::filesystem::path path_;
};

} // namespace quorandel::testing
