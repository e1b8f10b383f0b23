// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/AtomicFile.h"

#include "config/FileError.h"
#include "platform/FileSync.h"
#include "platform/PathRules.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <system_error>

namespace quorandel {
namespace fs = std::filesystem;

namespace {

platform::FileSync*& fileSync() {
    static platform::FileSync* sync = nullptr;
    return sync;
}

// The C library's errno, or a generic input/output error where a call failed without setting it.
std::error_code lastError() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle openFile(const fs::path& path, const char* mode) {
    errno = 0;
#ifdef _WIN32
    // The wide call: a narrow name would pass through the ANSI code page.
    const std::string narrowMode = mode;
    FileHandle file(_wfopen(path.c_str(), std::wstring(narrowMode.begin(), narrowMode.end()).c_str()));
#else
    FileHandle file(std::fopen(path.string().c_str(), mode));
#endif
    if (!file)
        throw std::system_error(lastError());
    return file;
}

// The file a chain of symbolic links leads to (the path itself when it is no link), even when that file
// does not exist yet.
fs::path finalTarget(const fs::path& path) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)))
            return current;
        const fs::path link = fs::read_symlink(current, ec);
        if (ec)
            throw std::system_error(ec);
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    throw std::system_error(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

// A file nobody may write is read-only for root as well; otherwise opening for appending changes
// nothing, and fails exactly when this user may not write the file.
void requireWritable(const fs::path& target) {
    std::error_code ec;
    const auto status = fs::status(target, ec);
    if (!fs::is_regular_file(status))
        return;
    constexpr auto anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & anyWrite) == fs::perms::none)
        throw std::system_error(std::make_error_code(std::errc::permission_denied));
    openFile(target, "ab");
}

// Hidden, and without the definition suffix, so a listing of watchers never picks it up.
fs::path temporaryName(const fs::path& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (;;) {
        std::string name = ".quorandel-";
        auto bits = generator();
        for (int i = 0; i < 16; ++i, bits >>= 4)
            name += digits[bits & 0xF];
        const fs::path candidate = folder / (name + ".tmp");
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate;
    }
}

// A full disk shows at the write, the flush or the close, whichever reaches the device first.
void writeTemporary(const fs::path& temporary, const std::string& bytes) {
    FileHandle out = openFile(temporary, "wb");
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() || std::fflush(out.get()) != 0)
        throw std::system_error(lastError());
    errno = 0;
    if (std::fclose(out.release()) != 0)
        throw std::system_error(lastError());
}

} // namespace

namespace {

// The file's bytes, at most limit of them: a larger file fails with FileReadProblem::TooLarge.
platform::Result<std::string> readFile(const std::string& path, std::uintmax_t limit) {
    std::error_code ec;
    const auto status = fs::status(platform::nativePath(path), ec);
    if (ec)
        return ec;
    // Opening a pipe or a device could wait for a writer for ever: such a file is never opened.
    if (fs::is_directory(status))
        return std::make_error_code(std::errc::is_a_directory);
    if (!fs::is_regular_file(status))
        return make_error_code(FileReadProblem::NotRegularFile);
    const auto size = fs::file_size(platform::nativePath(path), ec);
    if (!ec && size > limit)
        return make_error_code(FileReadProblem::TooLarge);
    try {
        const FileHandle in = openFile(platform::nativePath(path), "rb");
        std::string bytes;
        char buffer[16384];
        errno = 0;
        // A file that grew since it was measured is still read no further than the limit.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;) {
            if (bytes.size() + got > limit)
                return make_error_code(FileReadProblem::TooLarge);
            bytes.append(buffer, got);
        }
        if (std::ferror(in.get()))
            return lastError();
        return bytes;
    } catch (const std::system_error& e) {
        return e.code();
    }
}

} // namespace

platform::Result<std::string> readWholeFile(const std::string& path) {
    return readFile(path, std::numeric_limits<std::uintmax_t>::max());
}

platform::Result<std::string> readSmallFile(const std::string& path) {
    return readFile(path, kSmallFileLimit);
}

void writeFileInPlace(const std::string& path, const std::string& bytes) {
    try {
        std::error_code ec;
        const auto status = fs::status(platform::nativePath(path), ec);
        if (!ec && fs::is_directory(status))
            throw std::system_error(std::make_error_code(std::errc::is_a_directory));
        if (!ec && !fs::is_regular_file(status))
            throw std::system_error(make_error_code(FileReadProblem::NotRegularFile));
        writeTemporary(platform::nativePath(path), bytes);
        if (fileSync())
            static_cast<void>(fileSync()->syncFile(path));
    } catch (const std::system_error& e) {
        throw unwritableFile(path, e.code());
    }
}

void writeFileAtomically(const std::string& path, const std::string& bytes) {
    fs::path temporary;
    try {
        if (platform::nativePath(path).filename().empty())
            throw std::system_error(std::make_error_code(std::errc::is_a_directory));
        const fs::path target = finalTarget(platform::nativePath(path));
        requireWritable(target);
        temporary = temporaryName(target);
        writeTemporary(temporary, bytes);
        if (fileSync())
            if (const auto synced = fileSync()->syncFile(platform::textPath(temporary)); !synced)
                throw std::system_error(synced.error());
        // A replaced file keeps its owner (where the system lets this user give it) and the access
        // rights the user gave it.
        std::error_code ec;
        const auto status = fs::status(target, ec);
        if (!ec && fs::is_regular_file(status)) {
            if (fileSync())
                if (const auto owned =
                        fileSync()->copyOwner(platform::textPath(target), platform::textPath(temporary));
                    !owned)
                    throw std::system_error(owned.error());
            fs::permissions(temporary, status.permissions());
        }
        if (fileSync()) {
            if (const auto replaced =
                    fileSync()->replace(platform::textPath(temporary), platform::textPath(target));
                !replaced)
                throw std::system_error(replaced.error());
        } else {
            fs::rename(temporary, target);
        }
        temporary.clear();
        // The new content is in place; a folder that cannot be synced does not undo that.
        if (fileSync())
            static_cast<void>(fileSync()->syncFolder(
                target.has_parent_path() ? platform::textPath(target.parent_path()) : "."));
    } catch (const std::system_error& e) {
        std::error_code ignored;
        if (!temporary.empty())
            fs::remove(temporary, ignored);
        throw unwritableFile(path, e.code());
    } catch (const std::exception&) {
        std::error_code ignored;
        if (!temporary.empty())
            fs::remove(temporary, ignored);
        throw unwritableFile(path, std::make_error_code(std::errc::io_error));
    }
}

void setFileSync(platform::FileSync* sync) {
    fileSync() = sync;
}

} // namespace quorandel
