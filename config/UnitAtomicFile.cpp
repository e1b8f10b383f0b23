#include "config/UnitAtomicFile.h"

#include "platform/FileSync.h"
#include "platform/PathRules.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace quorandel {
namespace fs = std::filesystem;

namespace {

platform::FileSync*& fileSync() {
    static platform::FileSync* sync = nullptr;
    return sync;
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
            throw std::runtime_error("unreadable link");
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    throw std::runtime_error("too many levels of links");
}

// Opening for appending changes nothing, and fails exactly when this user may not write the file.
void requireWritable(const fs::path& target) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(target, ec)))
        return;
    std::ofstream probe(target, std::ios::binary | std::ios::app);
    if (!probe)
        throw std::runtime_error("read-only");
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

} // namespace

std::optional<std::string> readWholeFile(const std::string& path) {
    std::error_code ec;
    const fs::path file = platform::nativePath(path);
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

void writeFileAtomically(const std::string& path, const std::string& bytes) {
    fs::path temporary;
    try {
        if (platform::nativePath(path).filename().empty())
            throw std::runtime_error("no file name");
        const fs::path target = finalTarget(platform::nativePath(path));
        requireWritable(target);
        temporary = temporaryName(target);
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                throw std::runtime_error("cannot create");
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            if (!out)
                throw std::runtime_error("cannot write");
            out.close();
            if (out.fail())
                throw std::runtime_error("cannot close");
        }
        if (fileSync())
            if (const auto synced = fileSync()->syncFile(platform::textPath(temporary)); !synced)
                throw std::system_error(synced.error(), "cannot sync");
        // A replaced file keeps the access rights the user gave it.
        std::error_code ec;
        const auto status = fs::status(target, ec);
        if (!ec && fs::is_regular_file(status))
            fs::permissions(temporary, status.permissions(), ec);
        if (fileSync()) {
            if (const auto replaced =
                    fileSync()->replace(platform::textPath(temporary), platform::textPath(target));
                !replaced)
                throw std::system_error(replaced.error(), "cannot replace");
        } else {
            fs::rename(temporary, target);
        }
        temporary.clear();
        // The new content is in place; a folder that cannot be synced does not undo that.
        if (fileSync())
            static_cast<void>(fileSync()->syncFolder(
                target.has_parent_path() ? platform::textPath(target.parent_path()) : "."));
    } catch (const std::exception&) {
        std::error_code ignored;
        if (!temporary.empty())
            fs::remove(temporary, ignored);
        throw std::runtime_error("Unable to write to " + path);
    }
}

void SetFileSync(platform::FileSync* sync) {
    fileSync() = sync;
}

} // namespace quorandel
