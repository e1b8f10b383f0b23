// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gio/gio.h>
#include <memory>
#include <string>

namespace quorandel::platform_linux {

// Drops one reference: each GObjectPtr owns one, so an object GIO returns without transferring it
// must be referenced first, as resolveVerbs does.
struct GObjectDeleter {
    void operator()(gpointer object) const {
        if (object != nullptr)
            g_object_unref(object);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// Frees with g_free, the counterpart of GLib's own allocations.
struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const {
        if (error != nullptr)
            g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GKeyFileDeleter {
    void operator()(GKeyFile* keys) const {
        if (keys != nullptr)
            g_key_file_free(keys);
    }
};
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileDeleter>;

// A string GLib allocated, as ours; none gives an empty string.
inline std::string take(gchar* text) {
    // The text is copied into the result and then freed, so the caller keeps no GLib memory.
    GCharPtr owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

} // namespace quorandel::platform_linux
