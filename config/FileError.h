// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>

namespace quorandel {

// Why a file was not read that the system itself would have read: the program's own limits.
enum class FileReadProblem {
    // Larger than kSmallFileLimit (config/AtomicFile.h) where only a small file is expected.
    TooLarge = 1,
    // A pipe, a socket or a device: opening it could wait for ever, and it holds no stored text.
    NotRegularFile,
};

// The category of FileReadProblem: "larger than 1 MiB", "not a regular file".
const std::error_category& fileReadCategory();

inline std::error_code make_error_code(FileReadProblem problem) {
    return {static_cast<int>(problem), fileReadCategory()};
}

// A file that could not be read or written. The message names the file and says why in the system's
// words (or in the words of FileReadProblem); the code stays with it for callers that tell causes apart.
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

template <> struct std::is_error_code_enum<quorandel::FileReadProblem> : std::true_type {};
