// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/DiagnosticLog.h"

#include "base/Text.h"
#include "platform/PathRules.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace quorandel {

namespace {

const std::locale& userLocale() {
    // The user's locale is looked up from the environment once, on first use; every later call
    // shares it.
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            // A locale named in the environment that is not installed: fall back rather than fail.
            return std::locale::classic();
        }
    }();
    return locale;
}

std::string errorMessage(int code) {
    return trimSystemMessage(std::generic_category().message(code));
}

// Writes the lowest digits hex digits of value, most significant first. For example, 0x1b with 2
// digits gives "1b".
void appendHex(std::string& out, unsigned value, int digits) {
    static const char hex[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(hex[(value >> shift) & 0xf]);
}

} // namespace

std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Each byte either is copied, is escaped, or starts a sequence that is escaped or copied
    // whole, so the result never contains a line break or a control character.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const unsigned char third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            appendHex(out, c, 2);
        } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
            // C1 controls, NEL among them.
            out += "\\u00";
            appendHex(out, next, 2);
            ++i;
        } else if (c == 0xe2 && next == 0x80 && (third == 0xa8 || third == 0xa9)) {
            // The line and paragraph separators.
            out += third == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (const std::size_t length = utf8SequenceAt(text, i, nullptr); length > 0) {
            // A valid multi-byte sequence is copied whole, and i skips its remaining bytes.
            out.append(text, i, length);
            i += length - 1;
        } else {
            // A name in another encoding: shown byte by byte, never passed on as broken text.
            out += "\\x";
            appendHex(out, c, 2);
        }
    }
    return out;
}

std::string localLongTime() {
    // Made once a second: the look-up of the time zone and the locale's format cost more than the rest
    // of a log line.
    thread_local std::time_t madeAt = -1;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now == madeAt)
        return text;
    const std::tm* local = std::localtime(&now);
    // When localtime fails the entry gets an empty time, and the cache is left as it was, so the
    // next call tries again.
    if (local == nullptr)
        return {};
    std::ostringstream out;
    out.imbue(userLocale());
    out << std::put_time(local, "%X");
    text = out.str();
    madeAt = now;
    return text;
}

std::string utf16LeFromUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = utf8SequenceAt(text, i, &cp);
        appendUtf16Le(out, length == 0 ? U'\uFFFD' : cp);
        // Each invalid byte becomes U+FFFD and advances the scan by one byte only.
        i += length == 0 ? 1 : length;
    }
    return out;
}

DiagnosticLog::DiagnosticLog(TimeText timeText) : timeText_(std::move(timeText)) {
    if (!timeText_) {
        userLocale(); // the first look-up is the slow one; pay it before the first entry
        timeText_ = localLongTime;
    }
}

void DiagnosticLog::add(const std::string& s, bool includeLastError) {
    // errno is saved before any string is built, because allocation may change it.
    const int lastError = errno;
    if (includeLastError)
        append(s + " : " + errorMessage(lastError));
    else
        append(s);
}

void DiagnosticLog::add(const std::string& s, const std::error_code& lastError) {
    append(s + " : " + trimSystemMessage(lastError.message()));
}

void DiagnosticLog::add(LogSeverity severity, const std::string& s) {
    append(s, severity);
}

void DiagnosticLog::append(const std::string& s, LogSeverity severity) {
    const std::string message = oneLine(s);
    // The "(x)" mark flags entries written while windowExists_ is false.
    const std::string entry = timeText_() + (windowExists_ ? ": " : ":(x) ") + message;
    std::string kept = entry;
    if (kept.size() > MaxEntryBytes) {
        std::size_t cut = MaxEntryBytes;
        // The cut backs off over continuation bytes (10xxxxxx) to the start of a character. The
        // note counts the bytes dropped from the whole entry.
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xc0) == 0x80)
            --cut; // never in the middle of a character
        kept.resize(cut);
        kept += " [... " + std::to_string(entry.size() - cut) + " bytes cut]";
    }
    bytes_ += kept.size();
    entries_.push_front(std::move(kept));
    // The oldest entries are dropped until both limits hold. The newest entry always stays, even
    // when it alone exceeds MaxBytes.
    while (entries_.size() > 1 && (entries_.size() > MaxEntries || bytes_ > MaxBytes)) {
        bytes_ -= entries_.back().size();
        entries_.pop_back();
    }
    if (observers_.empty())
        return;
    // An observer may remove itself or add another while it runs; it sees the entry whole.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers)
        observer(LogEntry{entry, message, severity});
}

void DiagnosticLog::appendText(std::string& out) const {
    // Entries are written newest first, each ending in CRLF.
    for (const auto& entry : entries_) {
        out += entry;
        out += "\r\n";
    }
}

std::string DiagnosticLog::text() const {
    std::string out;
    appendText(out);
    return out;
}

void DiagnosticLog::saveTo(const std::string& fileName) const {
    const std::string path = platform::withTrailingSeparator(dataFolder_) + fileName;

    std::error_code ignored;
    // symlink_status makes a link at the path count as existing, so the link is moved aside rather
    // than followed.
    if (std::filesystem::exists(std::filesystem::symlink_status(platform::nativePath(path), ignored))) {
        std::string backup;
        // The first free name is taken, counting .bak1, .bak2 and so on.
        for (unsigned long long n = 1;; ++n) {
            backup = path + ".bak" + std::to_string(n);
            if (!std::filesystem::exists(
                    std::filesystem::symlink_status(platform::nativePath(backup), ignored)))
                break;
        }
        // The old log is never overwritten: when it cannot be moved aside, nothing is saved.
        std::error_code moveError;
        std::filesystem::rename(platform::nativePath(path), platform::nativePath(backup), moveError);
        if (moveError)
            throw std::runtime_error("Cannot move \"" + path + "\" aside to \"" + backup + "\". " +
                                     moveError.message() + "; the log was not saved");
    }

    // The text is saved as UTF-16LE, with the byte-order mark FF FE first.
    const std::string content = "\xff\xfe" + utf16LeFromUtf8(text());
    // errno is cleared so that a failure the stream does not report through errno shows as
    // "Unknown error".
    errno = 0;
    std::ofstream out(platform::nativePath(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        const int error = errno;
        throw std::runtime_error("Cannot create file \"" + path + "\". " +
                                 (error != 0 ? errorMessage(error) : std::string("Unknown error")));
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
        // A short write (full disk) must not pass for a saved log.
        const int error = errno;
        // The partial file is removed; the previous log has already been moved aside.
        std::filesystem::remove(platform::nativePath(path), ignored);
        throw std::runtime_error("Cannot write file \"" + path + "\". " +
                                 (error != 0 ? errorMessage(error) : std::string("Unknown error")));
    }
}

DiagnosticLog::ObserverId DiagnosticLog::addObserver(Observer observer) {
    // A text-only observer is wrapped so that it receives entry.text.
    return addObserver(
        EntryObserver([observer = std::move(observer)](const LogEntry& entry) { observer(entry.text); }));
}

DiagnosticLog::ObserverId DiagnosticLog::addObserver(EntryObserver observer) {
    const ObserverId id = nextObserverId_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void DiagnosticLog::removeObserver(ObserverId id) {
    // Removing an id that is not registered does nothing.
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

} // namespace quorandel
