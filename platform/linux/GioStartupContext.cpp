// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/GioStartupContext.h"

#include "platform/linux/StartupNotifier.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>

namespace quorandel::platform_linux {
namespace {

// Guards notifier, which GIO's launch callbacks read and setStartupNotifier replaces; while it is
// null, startupNotifyId returns null and the launch carries no startup id.
std::mutex notifierMutex;
StartupNotifier* notifier = nullptr;

// Turns a null C string from GLib into an empty std::string, so the strings built below never
// start from null.
std::string text(const char* value) {
    return value ? value : "";
}

std::string baseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Base name of the desktop file without a final ".desktop":
// "/usr/share/applications/org.example.Viewer.desktop" gives "org.example.Viewer". The suffix is
// dropped only when it ends the name, since suffix + 8, the length of ".desktop", must equal the
// size.
std::string entryName(GDesktopAppInfo* entry) {
    std::string name = baseName(text(g_desktop_app_info_get_filename(entry)));
    if (const auto suffix = name.rfind(".desktop"); suffix != std::string::npos && suffix + 8 == name.size())
        name.erase(suffix);
    return name;
}

// The static atomic counter keeps two launches of one entry at the same user time apart, for
// example "prog-1234-host-viewer-0_TIME5678" and then "...-1_TIME5678".
std::string makeId(GDesktopAppInfo* entry, std::uint32_t userTime) {
    static std::atomic<unsigned> counter{0};
    return std::string(program_invocation_short_name) + "-" + std::to_string(getpid()) + "-" +
           g_get_host_name() + "-" + entryName(entry) + "-" + std::to_string(counter++) + "_TIME" +
           std::to_string(userTime);
}

// parent must stay the first member: GObject's casts and the reinterpret_casts below treat a
// StartupContext* as a GAppLaunchContext*.
struct StartupContext {
    GAppLaunchContext parent;
    // The entry the user's verb names: an action's launch runs a copy made from it.
    GDesktopAppInfo* entry;
};

struct StartupContextClass {
    GAppLaunchContextClass parent;
};

G_DEFINE_TYPE(StartupContext, startup_context, G_TYPE_APP_LAUNCH_CONTEXT)

// GIO asks only for entries with StartupNotify=true.
char* startupNotifyId(GAppLaunchContext* context, GAppInfo* info, GList*) {
    // Name, icon and application id come from the stored entry; only the binary comes from info,
    // which may be the copy an action's launch runs.
    GDesktopAppInfo* entry = reinterpret_cast<StartupContext*>(context)->entry;
    std::lock_guard lock(notifierMutex);
    if (notifier == nullptr)
        return nullptr;
    StartupAnnouncement launch;
    launch.id = makeId(entry, notifier->userTime());
    launch.name = text(g_app_info_get_name(G_APP_INFO(entry)));
    launch.binary = baseName(text(g_app_info_get_executable(info)));
    launch.icon = take(g_desktop_app_info_get_string(entry, G_KEY_FILE_DESKTOP_KEY_ICON));
    launch.applicationId = text(g_desktop_app_info_get_filename(entry));
    notifier->announce(launch);
    // GIO frees the returned id with g_free, so it gets its own GLib copy.
    return g_strdup(launch.id.c_str());
}

void launchFailed(GAppLaunchContext*, const char* id) {
    std::lock_guard lock(notifierMutex);
    if (notifier != nullptr && id != nullptr)
        notifier->cancel(id);
}

// Drops the reference makeLaunchContext took on entry; g_clear_object also accepts a null entry.
void startupContextFinalize(GObject* object) {
    g_clear_object(&reinterpret_cast<StartupContext*>(object)->entry);
    G_OBJECT_CLASS(startup_context_parent_class)->finalize(object);
}

void startup_context_class_init(StartupContextClass* type) {
    G_OBJECT_CLASS(type)->finalize = startupContextFinalize;
    G_APP_LAUNCH_CONTEXT_CLASS(type)->get_startup_notify_id = startupNotifyId;
    G_APP_LAUNCH_CONTEXT_CLASS(type)->launch_failed = launchFailed;
}

void startup_context_init(StartupContext* context) {
    context->entry = nullptr;
}

} // namespace

// No ownership passes; the callbacks dereference the pointer under the mutex, so it must be reset
// to null before the notifier is destroyed.
void setStartupNotifier(StartupNotifier* replacement) {
    std::lock_guard lock(notifierMutex);
    notifier = replacement;
}

// The context holds its own reference on entry until it is finalized, so the caller may release
// its reference after the launch.
GObjectPtr<GAppLaunchContext> makeLaunchContext(GDesktopAppInfo* entry) {
    auto* context = static_cast<StartupContext*>(g_object_new(startup_context_get_type(), nullptr));
    context->entry = G_DESKTOP_APP_INFO(g_object_ref(entry));
    return GObjectPtr<GAppLaunchContext>(G_APP_LAUNCH_CONTEXT(context));
}

} // namespace quorandel::platform_linux
