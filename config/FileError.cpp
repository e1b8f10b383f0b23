// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/FileError.h"

namespace quorandel {
namespace {

class FileReadCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "quorandel file read"; }
    std::string message(int value) const override {
        // A value outside the enum, 0 included, falls through to "unreadable".
        switch (static_cast<FileReadProblem>(value)) {
        case FileReadProblem::TooLarge:
            return "larger than 1 MiB";
        case FileReadProblem::NotRegularFile:
            return "not a regular file";
        }
        return "unreadable";
    }
};

} // namespace

const std::error_category& fileReadCategory() {
    // One object for the program, since error codes compare categories by address; every
    // FileReadProblem code refers to it.
    static const FileReadCategory category;
    return category;
}

} // namespace quorandel
