#include "config/UnitAtomicFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace quorandel {
namespace fs = std::filesystem;

namespace {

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
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

void writeFileAtomically(const std::string& path, const std::string& bytes) {
    const fs::path target(path);
    fs::path temporary;
    try {
        if (target.filename().empty())
            throw std::runtime_error("no file name");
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
        // A replaced file keeps the access rights the user gave it.
        std::error_code ec;
        const auto status = fs::status(target, ec);
        if (!ec && fs::is_regular_file(status))
            fs::permissions(temporary, status.permissions(), ec);
        fs::rename(temporary, target);
    } catch (const std::exception&) {
        std::error_code ignored;
        if (!temporary.empty())
            fs::remove(temporary, ignored);
        throw std::runtime_error("Unable to write to " + path);
    }
}

} // namespace quorandel
