// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/GioLaunch.h"

#include "platform/linux/ErrnoCode.h"
#include "platform/linux/GioObjects.h"
#include "platform/linux/GioStartupContext.h"

#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace quorandel::platform_linux {
namespace {

// One category per distinct GIO text: an error_code holds only a number and a category, and the text
// must outlive every code that names it, so categories are kept for the life of the program. GIO's
// launch errors name the program of an Exec line, never the file, so they are few; past the cap the
// errno's own text stands in.
class LaunchErrorCategory final : public std::error_category {
public:
    explicit LaunchErrorCategory(std::string text) : text_(std::move(text)) {}
    const char* name() const noexcept override { return "desktop launch"; }
    std::string message(int) const override { return text_; }
    std::error_condition default_error_condition(int value) const noexcept override {
        return {value, std::generic_category()};
    }

private:
    std::string text_;
};

constexpr std::size_t kMaxLaunchTexts = 256;

const std::error_category* categoryFor(const std::string& text) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<LaunchErrorCategory>> categories;
    std::lock_guard lock(mutex);
    if (const auto found = categories.find(text); found != categories.end())
        return found->second.get();
    if (categories.size() >= kMaxLaunchTexts)
        return nullptr;
    return categories.emplace(text, std::make_unique<LaunchErrorCategory>(text)).first->second.get();
}

int errnoOf(const GError* error) {
    if (error->domain == G_SPAWN_ERROR) {
        switch (error->code) {
        case G_SPAWN_ERROR_NOENT:
        case G_SPAWN_ERROR_CHDIR:
            return ENOENT;
        case G_SPAWN_ERROR_ACCES:
            return EACCES;
        case G_SPAWN_ERROR_PERM:
            return EPERM;
        case G_SPAWN_ERROR_NOMEM:
            return ENOMEM;
        case G_SPAWN_ERROR_NOEXEC:
            return ENOEXEC;
        default:
            return EIO;
        }
    }
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND)
        return ENOENT;
    // "Unable to find terminal…", an entry without Exec: nothing here can start it.
    return EACCES;
}

// Runs in the started child before its exec: what the program blocks or ignores for itself (SIGTERM
// and the like are taken through a signalfd, SIGPIPE is ignored) must not carry over into an
// application, and a signal meant for our terminal's foreground group must not reach it.
void resetChild(gpointer) {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            sigaction(signal, &defaults, nullptr);
    setpgid(0, 0);
}

// entry: the desktop entry the launch stands for, which app may be a modified copy of.
platform::Result<void> launch(GDesktopAppInfo* app, GDesktopAppInfo* entry, std::string uri) {
    GList uris{uri.data(), nullptr, nullptr};
    // The environment carries the display; the context adds startup notification where the host has it.
    const GObjectPtr<GAppLaunchContext> context = makeLaunchContext(entry);
    GError* error = nullptr;
    if (g_desktop_app_info_launch_uris_as_manager(app, &uris, context.get(), G_SPAWN_SEARCH_PATH, resetChild,
                                                  nullptr, nullptr, nullptr, &error))
        return {};
    return launchError(error);
}

bool takesFiles(const std::string& exec) {
    for (std::size_t i = 0; i + 1 < exec.size(); ++i) {
        if (exec[i] != '%')
            continue;
        const char code = exec[++i];
        if (code == 'f' || code == 'F' || code == 'u' || code == 'U')
            return true;
    }
    return false;
}

// The entry's desktop file as keys; none when it has no file or the file cannot be read.
GKeyFilePtr entryKeys(GDesktopAppInfo* app) {
    const char* file = g_desktop_app_info_get_filename(app);
    GKeyFilePtr keys(g_key_file_new());
    if (file == nullptr || !g_key_file_load_from_file(keys.get(), file, G_KEY_FILE_NONE, nullptr))
        return GKeyFilePtr();
    return keys;
}

std::string actionExecIn(GKeyFile* keys, const std::string& action) {
    return take(g_key_file_get_string(keys, ("Desktop Action " + action).c_str(), "Exec", nullptr));
}

bool sessionBusAvailable() {
    const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    return static_cast<bool>(bus);
}

} // namespace

std::error_code launchError(GError* error) {
    const GErrorPtr owned(error);
    if (!owned)
        return errnoCode(EIO);
    const int value = errnoOf(owned.get());
    if (const auto* category = categoryFor(owned->message ? owned->message : ""))
        return {value, *category};
    return errnoCode(value);
}

std::string actionExec(GDesktopAppInfo* app, const std::string& action) {
    const GKeyFilePtr keys = entryKeys(app);
    return keys ? actionExecIn(keys.get(), action) : std::string();
}

std::string fileUri(const std::string& path) {
    const GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    return take(g_file_get_uri(file.get()));
}

platform::Result<void> launchApplication(GDesktopAppInfo* app, const std::string& uri) {
    return launch(app, app, uri);
}

platform::Result<void> launchAction(GDesktopAppInfo* app, const std::string& action, const std::string& uri) {
    // Read once: the action's Exec, and the entry that is launched with it.
    const GKeyFilePtr keys = entryKeys(app);
    const std::string exec = keys ? actionExecIn(keys.get(), action) : std::string();
    const char* file = g_desktop_app_info_get_filename(app);
    if (exec.empty())
        return launchError(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s has no action %s",
                                       file ? file : "the application", action.c_str()));
    // Only over the bus: without one GIO would start the action itself, past resetChild.
    if (!takesFiles(exec) && g_desktop_app_info_get_boolean(app, "DBusActivatable") &&
        sessionBusAvailable()) {
        const GObjectPtr<GAppLaunchContext> context = makeLaunchContext(app);
        g_desktop_app_info_launch_action(app, action.c_str(), context.get());
        return {};
    }
    // The entry as it is, with the action's Exec: Terminal, Path, Icon and StartupNotify still apply.
    g_key_file_set_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, exec.c_str());
    g_key_file_remove_key(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE,
                          nullptr);
    const GObjectPtr<GDesktopAppInfo> asAction(g_desktop_app_info_new_from_keyfile(keys.get()));
    if (!asAction)
        return launchError(g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s: the action %s cannot be started",
                                       file, action.c_str()));
    return launch(asAction.get(), app, uri);
}

} // namespace quorandel::platform_linux
