#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace quorandel {

// A file that could not be read or written. The message names the file and says why in the system's
// words; the code stays with it for callers that tell causes apart.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, std::error_code code)
        : std::runtime_error(message + ": " + code.message()), code_(code) {}

    const std::error_code& code() const { return code_; }

private:
    std::error_code code_;
};

// "Unable to read <file>: <why>"
inline FileError unreadableFile(const std::string& file, std::error_code code) {
    return FileError("Unable to read " + file, code);
}

// "Unable to write to <file>: <why>"
inline FileError unwritableFile(const std::string& file, std::error_code code) {
    return FileError("Unable to write to " + file, code);
}

} // namespace quorandel
