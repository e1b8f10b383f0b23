#include "platform/linux/GioFileTypes.h"

#include "base/Text.h"
#include "platform/PathRules.h"
#include "platform/Shell.h"
#include "platform/linux/Spawner.h"

#include <algorithm>
#include <fstream>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace quorandel::platform_linux {
namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const {
        if (object != nullptr)
            g_object_unref(object);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

std::string take(gchar* text) {
    GCharPtr owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

std::vector<std::string> dataDirs() {
    std::vector<std::string> dirs{g_get_user_data_dir()};
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir)
        dirs.emplace_back(*dir);
    return dirs;
}

struct GlobClass {
    int weight = 0;
    std::string mimeType;
    std::string spelling; // the extension as the glob writes it, dot included
};

// Simple "*.ext" globs of every mime database, by lower-case extension; the heaviest one wins, the
// first seen among equals (the user's own database comes first).
std::map<std::string, GlobClass> readExtensionGlobs() {
    std::map<std::string, GlobClass> globs;
    for (const auto& dir : dataDirs()) {
        std::ifstream in(dir + "/mime/globs2");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            const auto first = line.find(':');
            const auto second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            const auto third = line.find(':', second + 1);
            const std::string glob =
                line.substr(second + 1, third == std::string::npos ? third : third - second - 1);
            if (glob.size() < 3 || glob[0] != '*' || glob[1] != '.' ||
                glob.find_first_of("*?[]", 1) != std::string::npos)
                continue;
            int weight = 0;
            try {
                weight = std::stoi(line.substr(0, first));
            } catch (const std::exception&) {
                continue;
            }
            GlobClass entry{weight, line.substr(first + 1, second - first - 1), glob.substr(1)};
            const auto key = asciiLower(entry.spelling);
            const auto found = globs.find(key);
            if (found == globs.end() || found->second.weight < weight)
                globs[key] = std::move(entry);
        }
    }
    return globs;
}

std::string replaceAll(std::string s, char from, char to) {
    std::replace(s.begin(), s.end(), from, to);
    return s;
}

// One verb together with what it runs.
struct ResolvedVerb {
    std::string name;
    std::string exec;
    GObjectPtr<GDesktopAppInfo> app;
};

std::string actionExec(GDesktopAppInfo* app, const std::string& action) {
    const char* file = g_desktop_app_info_get_filename(app);
    if (file == nullptr)
        return {};
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> keys(g_key_file_new(), &g_key_file_free);
    if (!g_key_file_load_from_file(keys.get(), file, G_KEY_FILE_NONE, nullptr))
        return {};
    return take(g_key_file_get_string(keys.get(), ("Desktop Action " + action).c_str(), "Exec", nullptr));
}

std::vector<ResolvedVerb> resolveVerbs(const std::string& mimeType) {
    std::vector<ResolvedVerb> verbs;
    if (mimeType.empty())
        return verbs;
    std::set<std::string> taken;
    auto add = [&](std::string name, GDesktopAppInfo* app, const std::string& exec, const std::string& id) {
        name = replaceAll(std::move(name), '=', '-');
        if (taken.count(asciiLower(name)) != 0)
            name += " (" + id + ")";
        if (name.empty() || !taken.insert(asciiLower(name)).second || exec.empty())
            return;
        verbs.push_back(
            {std::move(name), exec, GObjectPtr<GDesktopAppInfo>(G_DESKTOP_APP_INFO(g_object_ref(app)))});
    };

    GObjectPtr<GAppInfo> defaultApp(g_app_info_get_default_for_type(mimeType.c_str(), FALSE));
    std::vector<GObjectPtr<GAppInfo>> apps;
    if (defaultApp)
        apps.emplace_back(G_APP_INFO(g_object_ref(defaultApp.get())));
    GList* all = g_app_info_get_all_for_type(mimeType.c_str());
    for (GList* item = all; item != nullptr; item = item->next) {
        auto* app = G_APP_INFO(item->data);
        if (defaultApp && g_app_info_equal(app, defaultApp.get()))
            continue;
        apps.emplace_back(G_APP_INFO(g_object_ref(app)));
    }
    g_list_free_full(all, g_object_unref);

    for (std::size_t i = 0; i < apps.size(); ++i) {
        if (!G_IS_DESKTOP_APP_INFO(apps[i].get()))
            continue;
        auto* app = G_DESKTOP_APP_INFO(apps[i].get());
        const char* id = g_app_info_get_id(apps[i].get());
        const std::string appName = g_app_info_get_name(apps[i].get());
        const std::string exec = take(g_desktop_app_info_get_string(app, "Exec"));
        add(i == 0 && defaultApp ? std::string("open") : appName, app, exec, id ? id : "");
    }
    for (auto& owned : apps) {
        if (!G_IS_DESKTOP_APP_INFO(owned.get()))
            continue;
        auto* app = G_DESKTOP_APP_INFO(owned.get());
        const char* id = g_app_info_get_id(owned.get());
        const std::string appName = g_app_info_get_name(owned.get());
        for (const gchar* const* action = g_desktop_app_info_list_actions(app); *action != nullptr;
             ++action) {
            const std::string actionName = take(g_desktop_app_info_get_action_name(app, *action));
            const std::string exec = actionExec(app, *action);
            add(appName + ": " + actionName, app, exec, std::string(id ? id : "") + " " + *action);
        }
    }
    return verbs;
}

std::string uriOf(const std::string& file) {
    if (!file.empty() && file[0] != '/' && g_uri_peek_scheme(file.c_str()) != nullptr)
        return file;
    const std::string absolute = take(g_canonicalize_filename(file.c_str(), nullptr));
    std::string uri = take(g_filename_to_uri(absolute.c_str(), nullptr, nullptr));
    return uri.empty() ? file : uri;
}

long long launch(GDesktopAppInfo* app, const std::string& exec, const std::string& file, Spawner& spawner) {
    DesktopExecValues values;
    values.file = file;
    values.uri = uriOf(file);
    values.name = g_app_info_get_name(G_APP_INFO(app));
    values.icon = take(g_desktop_app_info_get_string(app, "Icon"));
    if (const char* path = g_desktop_app_info_get_filename(app))
        values.desktopFile = path;
    std::vector<std::string> argv;
    try {
        argv = expandDesktopExec(exec, values);
    } catch (const std::runtime_error&) {
        return platform::kShellNoAssociation;
    }
    if (argv.empty())
        return platform::kShellNoAssociation;
    const auto started = spawner.spawn(argv);
    if (started)
        return platform::kShellOk;
    return started.error() == std::errc::permission_denied ||
                   started.error() == std::errc::operation_not_permitted
               ? platform::kShellAccessDenied
               : platform::kShellFileNotFound;
}

} // namespace

std::vector<std::string> GioFileTypes::extensions() {
    std::vector<std::string> result;
    for (const auto& [key, entry] : readExtensionGlobs())
        result.push_back(entry.spelling);
    return result;
}

std::optional<std::string> GioFileTypes::classOf(const std::string& key) {
    if (key == "*")
        return std::string();
    if (key.size() < 2 || key[0] != '.')
        return std::nullopt;
    const auto globs = readExtensionGlobs();
    const auto found = globs.find(asciiLower(key));
    if (found == globs.end())
        return std::nullopt;
    return found->second.mimeType;
}

std::vector<platform::FileTypeVerb> GioFileTypes::verbs(const std::string& className) {
    std::vector<platform::FileTypeVerb> result;
    for (const auto& verb : resolveVerbs(className))
        result.push_back({verb.name, execAsCommandLine(verb.exec)});
    return result;
}

std::string GioFileTypes::classOfFile(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        if (auto cls = classOf(name.substr(dot)); cls && !cls->empty())
            return *cls;
    }
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    if (type == nullptr)
        return "application/octet-stream";
    return take(g_content_type_get_mime_type(type));
}

long long GioFileTypes::runVerb(const std::string& className, const std::string& verb,
                                const std::string& file, Spawner& spawner) {
    const auto wanted = asciiLower(verb);
    for (auto& resolved : resolveVerbs(className))
        if (asciiLower(resolved.name) == wanted)
            return launch(resolved.app.get(), resolved.exec, file, spawner);
    return platform::kShellNoAssociation;
}

long long GioFileTypes::openUrl(const std::string& url, Spawner& spawner) {
    const std::string scheme = take(g_uri_parse_scheme(url.c_str()));
    if (scheme.empty())
        return platform::kShellFileNotFound;
    GObjectPtr<GAppInfo> app(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get()))
        return platform::kShellNoAssociation;
    auto* desktop = G_DESKTOP_APP_INFO(app.get());
    return launch(desktop, take(g_desktop_app_info_get_string(desktop, "Exec")), url, spawner);
}

std::vector<std::string> expandDesktopExec(const std::string& exec, const DesktopExecValues& values) {
    std::vector<std::string> argv;
    for (const auto& word : platform::splitCommandLine(exec)) {
        if (word == "%i") {
            if (!values.icon.empty()) {
                argv.emplace_back("--icon");
                argv.push_back(values.icon);
            }
            continue;
        }
        std::string out;
        bool dropped = false; // a word that was only a field code with nothing to give goes away
        bool onlyCodes = true;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%' || i + 1 >= word.size()) {
                out += word[i];
                onlyCodes = false;
                continue;
            }
            const char code = word[++i];
            switch (code) {
            case 'f':
            case 'F':
                out += values.file;
                break;
            case 'u':
            case 'U':
                out += values.uri;
                break;
            case 'c':
                out += values.name;
                break;
            case 'k':
                out += values.desktopFile;
                break;
            case '%':
                out += '%';
                onlyCodes = false;
                break;
            default:
                dropped = true;
                break;
            }
        }
        if (out.empty() && dropped && onlyCodes)
            continue;
        argv.push_back(std::move(out));
    }
    return argv;
}

std::string execAsCommandLine(const std::string& exec) {
    std::string out;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '%' && i + 1 < exec.size()) {
            const char code = exec[i + 1];
            if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                out += "%1";
                ++i;
                continue;
            }
            if (code == '%') {
                out += "%%";
                ++i;
                continue;
            }
        }
        out += exec[i];
    }
    return out;
}

} // namespace quorandel::platform_linux
