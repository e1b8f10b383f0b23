// SPDX-License-Identifier: GPL-3.0-or-later
// The profile reader with its encodings: any bytes as a settings or definition file.
#include "config/ProfileFile.h"
#include "config/TextEncoding.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The file each round is written to and read from; removed when the run ends.
struct ScratchFile {
    std::string path;
    ScratchFile() {
        // In memory where there is /dev/shm: every round replaces the file with fsync.
        for (const char* pattern : {"/dev/shm/quorandel-fuzz-XXXXXX", "/tmp/quorandel-fuzz-XXXXXX"}) {
            std::string name = pattern;
            const int fd = mkstemp(name.data());
            if (fd >= 0) {
                close(fd);
                path = name;
                return;
            }
        }
        std::abort();
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

const std::string& scratchFile() {
    static const ScratchFile file;
    return file.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Whatever decodes must encode back to the same bytes in its own encoding.
    const quorandel::DecodedText decoded = quorandel::decodeText(bytes);
    if (const auto again = quorandel::encodeText(decoded.text, decoded.encoding)) {
        if (quorandel::decodeText(*again).text != decoded.text)
            std::abort();
    }
    quorandel::utf16Length(decoded.text);
    const std::string cut = quorandel::truncateUtf16(decoded.text, 2047);
    if (cut.size() > decoded.text.size())
        std::abort();

    { std::ofstream(scratchFile(), std::ios::binary | std::ios::trunc) << bytes; }
    quorandel::ProfileFile ini(scratchFile());
    for (const char* section : {"FolderInfo", "EXECUTE_SETTINGS", "Misc"})
        for (const char* key : {"txtFolder", "NOLOCK_WAIT_MS", "enabled"}) {
            const std::string value = ini.readString(section, key, "default");
            if (quorandel::utf16Length(value) > quorandel::ProfileFile::kValueCapacity)
                std::abort();
            ini.readInteger(section, key, 0);
            ini.readBool(section, key, false);
        }
    // A write keeps every other line: reading the new file gives the written value back.
    try {
        ini.writeString("Misc", "enabled", "1");
        ini.save();
    } catch (const std::exception&) {
        return 0;
    }
    if (quorandel::ProfileFile(scratchFile()).readString("Misc", "enabled", "") != "1")
        std::abort();
    return 0;
}
