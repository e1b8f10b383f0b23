// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/GioFileTypes.h"

#include "base/Text.h"
#include "platform/linux/ErrnoCode.h"
#include "platform/linux/GioLaunch.h"
#include "platform/linux/GioObjects.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <map>
#include <set>
#include <stdexcept>

namespace quorandel::platform_linux {
namespace {

// One extension's chosen glob: weight decides which of several globs for the same lower-case
// extension is kept, and spelling is what extensions() returns.
struct GlobClass {
    int weight = 0;
    std::string spelling; // the extension as the glob writes it, dot included
};

// The extensions of the browser's list: the simple "*.ext" globs of the MIME folders GIO reads, by
// lower-case extension, spelled as the heaviest glob writes it (the first seen among equals: the
// user's own database comes first). GIO answers what an extension's type is, but lists no globs.
std::map<std::string, GlobClass> readExtensionGlobs() {
    std::map<std::string, GlobClass> globs;
    // A null-terminated list of folders; one without a globs2 file leaves the stream unopened and
    // simply yields no lines.
    for (const gchar* const* dir = g_content_type_get_mime_dirs(); *dir != nullptr; ++dir) {
        std::ifstream in(std::string(*dir) + "/globs2");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            // Lines read "weight:type:glob[:flags]"; for "50:text/plain:*.txt" first is 2, second
            // is 13 and, with no third colon, the glob runs to the end as "*.txt".
            const auto first = line.find(':');
            // With no first colon, second stays npos and the line is skipped below.
            const auto second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            // With flags, as in "50:text/x-c:*.C:cs", the glob stops before the third colon:
            // length third - second - 1.
            const auto third = line.find(':', second + 1);
            const std::string glob =
                line.substr(second + 1, third == std::string::npos ? third : third - second - 1);
            // Only "*." plus at least one literal character, with no further wildcard: "*.tar.gz"
            // passes, "*.[ch]" and "*.x*" do not.
            if (glob.size() < 3 || glob[0] != '*' || glob[1] != '.' ||
                glob.find_first_of("*?[]", 1) != std::string::npos)
                continue;
            int weight = 0;
            // A weight that is not a number drops the line rather than the whole file.
            try {
                weight = std::stoi(line.substr(0, first));
            } catch (const std::exception&) {
                continue;
            }
            // The spelling drops the star, so "*.txt" is kept as ".txt".
            GlobClass entry{weight, glob.substr(1)};
            const auto key = asciiLower(entry.spelling);
            const auto found = globs.find(key);
            // Strictly heavier only: "*.C" and "*.c" at equal weight share the key ".c", and the
            // one read first stays.
            if (found == globs.end() || found->second.weight < weight)
                globs[key] = std::move(entry);
        }
    }
    return globs;
}

// The MIME type GIO's database gives a file name from its name alone; none when the name tells nothing.
std::optional<std::string> mimeTypeOfName(const std::string& name) {
    gboolean uncertain = FALSE;
    const std::string type = take(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
    // An uncertain guess that still names a known type is kept; only an uncertain unknown type
    // counts as nothing.
    if (type.empty() || (uncertain && g_content_type_is_unknown(type.c_str())))
        return std::nullopt;
    return take(g_content_type_get_mime_type(type.c_str()));
}

// Takes the string by value and returns the changed copy.
std::string replaceAll(std::string s, char from, char to) {
    std::replace(s.begin(), s.end(), from, to);
    return s;
}

// One verb together with what it runs.
struct ResolvedVerb {
    std::string name;
    std::string exec;
    GObjectPtr<GDesktopAppInfo> app;
    std::string action; // empty for the application's own entry
};

// Verbs come in a fixed order: the default application as "open", then every other application,
// then every application's desktop actions; names stay unique without regard to case.
std::vector<ResolvedVerb> resolveVerbs(const std::string& mimeType) {
    std::vector<ResolvedVerb> verbs;
    if (mimeType.empty())
        return verbs;
    std::set<std::string> taken;
    // A name already taken gets " (id)" added; if that too is taken, or the name is empty, it is
    // dropped. The insert runs before the Exec check, so an entry without Exec still reserves its
    // name and a later entry of that name gets the suffix.
    auto add = [&](std::string name, GDesktopAppInfo* app, const std::string& exec, const std::string& id,
                   const std::string& action) {
        name = replaceAll(std::move(name), '=', '-');
        if (taken.count(asciiLower(name)) != 0)
            name += " (" + id + ")";
        if (name.empty() || !taken.insert(asciiLower(name)).second || exec.empty())
            return;
        verbs.push_back({std::move(name), exec,
                         GObjectPtr<GDesktopAppInfo>(G_DESKTOP_APP_INFO(g_object_ref(app))), action});
    };

    // FALSE: the default need not support URIs.
    GObjectPtr<GAppInfo> defaultApp(g_app_info_get_default_for_type(mimeType.c_str(), FALSE));
    std::vector<GObjectPtr<GAppInfo>> apps;
    if (defaultApp)
        apps.emplace_back(G_APP_INFO(g_object_ref(defaultApp.get())));
    // This list may hold the default again; it is skipped so the default appears once, in front.
    GList* all = g_app_info_get_all_for_type(mimeType.c_str());
    for (GList* item = all; item != nullptr; item = item->next) {
        auto* app = G_APP_INFO(item->data);
        if (defaultApp && g_app_info_equal(app, defaultApp.get()))
            continue;
        apps.emplace_back(G_APP_INFO(g_object_ref(app)));
    }
    // Frees the list and its references; apps already holds its own.
    g_list_free_full(all, g_object_unref);

    // Entries that are not desktop entries are skipped, so when the default is one of them no
    // "open" verb exists.
    for (std::size_t i = 0; i < apps.size(); ++i) {
        if (!G_IS_DESKTOP_APP_INFO(apps[i].get()))
            continue;
        auto* app = G_DESKTOP_APP_INFO(apps[i].get());
        const char* id = g_app_info_get_id(apps[i].get());
        const std::string appName = g_app_info_get_name(apps[i].get());
        const std::string exec = take(g_desktop_app_info_get_string(app, "Exec"));
        add(i == 0 && defaultApp ? std::string("open") : appName, app, exec, id ? id : "", {});
    }
    // A second pass, so every application's own entry is added before any action and wins a name
    // clash.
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
            add(appName + ": " + actionName, app, exec, std::string(id ? id : "") + " " + *action, *action);
        }
    }
    return verbs;
}

} // namespace

// Sorted by lower-case extension, as the map keeps them, but spelled as the winning glob writes
// it.
std::vector<std::string> GioFileTypes::extensions() {
    std::vector<std::string> result;
    for (const auto& [key, entry] : readExtensionGlobs())
        result.push_back(entry.spelling);
    return result;
}

std::optional<std::string> GioFileTypes::classOf(const std::string& key) {
    // The key "*" has a class, with an empty name.
    if (key == "*")
        return std::string();
    // Rejects ".", names without a leading dot and anything holding a path separator.
    if (key.size() < 2 || key[0] != '.' || key.find('/') != std::string::npos)
        return std::nullopt;
    // Any name that ends in the extension; the letter before the dot keeps it from being a hidden file's
    // own name.
    return mimeTypeOfName("x" + key);
}

std::vector<platform::FileTypeVerb> GioFileTypes::verbs(const std::string& className) {
    std::vector<platform::FileTypeVerb> result;
    for (const auto& verb : resolveVerbs(className))
        result.push_back({verb.name, execAsCommandLine(verb.exec)});
    return result;
}

std::string GioFileTypes::classOfFile(const std::string& path) {
    // Only the last path component is guessed from, so folder names cannot sway the type.
    if (auto type = mimeTypeOfName(std::filesystem::path(path).filename().string()))
        return *type;
    // The name tells nothing for sure: GIO looks into the file too.
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    // May read the file's content; a missing or unreadable file gives no info and so the fallback
    // below.
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    if (type == nullptr)
        return "application/octet-stream";
    return take(g_content_type_get_mime_type(type));
}

platform::Result<void> GioFileTypes::runVerb(const std::string& className, const std::string& verb,
                                             const std::string& file) {
    // Verb names are unique without regard to case, so at most one resolved verb matches.
    const auto wanted = asciiLower(verb);
    for (auto& resolved : resolveVerbs(className)) {
        if (asciiLower(resolved.name) != wanted)
            continue;
        // In a dry run the verb is still looked up, so a missing verb still fails with EACCES.
        if (startNothing_)
            return {};
        const std::string uri = fileUri(file);
        return resolved.action.empty() ? launchApplication(resolved.app.get(), uri)
                                       : launchAction(resolved.app.get(), resolved.action, uri);
    }
    // No application has it: the file cannot be opened this way.
    return errnoCode(EACCES);
}

platform::Result<void> GioFileTypes::openUrl(const std::string& url) {
    // No scheme gives a null that take turns into an empty string.
    const std::string scheme = take(g_uri_parse_scheme(url.c_str()));
    if (scheme.empty())
        return errnoCode(ENOENT);
    GObjectPtr<GAppInfo> app(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    // Only desktop entries can go through launchApplication, so any other handler counts as none.
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get()))
        return errnoCode(EACCES);
    if (startNothing_)
        return {};
    return launchApplication(G_DESKTOP_APP_INFO(app.get()), url);
}

// "gimp %U --x %% %i" becomes "gimp %1 --x %% %i": file codes turn into %1, an escaped percent
// stays doubled, and other codes and a trailing lone % are copied as written.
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
