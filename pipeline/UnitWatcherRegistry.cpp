/*
 * Reads each definition file of the data folder with the registry's one loader, records a row per
 * file for the watcher list, and starts a folder monitor for each enabled, complete definition
 * whose folder exists. Running monitors and their definition files sit in two vectors at the same
 * index, which definitionFileOf relies on. A start that throws is put on the retry list unless its
 * folder is missing under an existing root, and the retry timer starts those files again. The
 * timer runs only while that list is non-empty and its interval is above zero.
 */
#include "pipeline/UnitWatcherRegistry.h"

#include "base/UnitText.h"
#include "config/UnitCaptions.h"
#include "config/UnitDataFolder.h"
#include "config/UnitProfileFile.h"
#include "platform/PathRules.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorandel {
namespace {

bool isDirectory(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(platform::nativePath(path), ignored);
}

// Only an absolute path has a root; the platform says what that root is.
bool hasExistingRoot(const std::string& folder) {
    // A folder of only spaces or tabs, or one holding a NUL, counts as having no root, so
    // folderProblem gives LE_DRIVE for it.
    const bool blank = folder.find_first_not_of(" \t") == std::string::npos;
    const std::string root = platform::pathRoot(folder);
    if (blank || folder.find('\0') != std::string::npos || root.empty())
        return false;
    return isDirectory(root);
}

std::string joined(const std::vector<std::string>& keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i)
        text += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + keys[i];
    return text;
}

// Stored files rely on the cut, so it stays, but it is said.
std::string cutNotice(const std::vector<std::string>& keys) {
    if (keys.empty())
        return {};
    return joined(keys) + (keys.size() == 1 ? " was" : " were") + " cut to " +
           std::to_string(TProfileFile::kValueCapacity) + " characters";
}

std::string missingMessage(const std::vector<std::string>& keys, const std::string& file) {
    return "Not started: " + joined(keys) + " missing or empty in " + file;
}

bool matchesDefinitionPattern(const std::string& name) {
    const std::string_view suffix = kDefinitionSuffix;
    // The suffix is compared ignoring ASCII case, so a name ending in an upper-case suffix still
    // matches. A name shorter than the suffix never matches.
    return name.size() >= suffix.size() &&
           equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

} // namespace

TWatcherRegistry::TWatcherRegistry(Services services)
    : services_(std::move(services)), timRetry(services_.timers.createTimer()) {
    timRetry->setEnabled(false);
    // The callback captures this, which holds only because the registry owns the timer.
    timRetry->setCallback([this] { timRetryTimer(); });
}

TWatcherRegistry::~TWatcherRegistry() {
    stopAllMonitors();
}

bool TWatcherRegistry::init(long long retryTimeMs, const std::function<void()>& applyQueueDelay) {
    timRetry->setInterval(retryTimeMs);
    timRetry->setEnabled(false);
    loadRules(true);
    applyQueueDelay();
    // Read before armRetry: the main window is shown when loadRules started no monitor at all.
    const bool showMainWindow = fileChangesList_.empty();
    armRetry();
    return showMainWindow;
}

void TWatcherRegistry::armRetry() {
    // An interval of 0 means never: a timer of 0 would fire without pause.
    timRetry->setEnabled(!retryConfigList_.empty() && timRetry->interval() > 0);
}

std::vector<std::string> TWatcherRegistry::definitionFiles() {
    std::vector<std::string> files;
    std::error_code error;
    // An error opening or stepping the data folder ends the listing quietly, leaving whatever was
    // found so far, possibly nothing.
    for (std::filesystem::directory_iterator it(platform::nativePath(GetDataFolder()), error), end;
         !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // With the error_code overload an entry whose type cannot be read is not a directory, so
        // it is still matched by name.
        if (it->is_directory(typeError))
            continue;
        const std::string name = platform::textPath(it->path().filename());
        if (matchesDefinitionPattern(name))
            files.push_back(platform::textPath(it->path()));
    }
    return files;
}

void TWatcherRegistry::loadRules(bool onlyMonitors) {
    // Rows are recorded also when only the monitors are started, so a start without the window can
    // still say how each watcher fared.
    rows_.clear();
    // Stopped, but kept until their successors have taken over their snapshots: files that arrive while
    // the watchers are reloaded are then reported instead of being absorbed.
    auto previous = std::move(fileChangesList_);
    auto previousFiles = std::move(monitorFiles_);
    fileChangesList_.clear();
    monitorFiles_.clear();
    // The old monitors stay alive in previous until loadRules returns, so the pointer handed to
    // startMonitor stays valid for the whole loop.
    for (auto& monitor : previous)
        monitor->Cancel();
    const auto previousOf = [&](const std::string& file) -> const TFileChangesMonitor* {
        for (std::size_t i = 0; i < previous.size(); ++i)
            if (previousFiles[i] == file)
                return previous[i].get();
        return nullptr;
    };
    // Every file is loaded again below, and startMonitor puts back on the list each one that still
    // needs a retry.
    retryConfigList_.clear();
    for (const auto& file : definitionFiles()) {
        RuleData& row = rows_.emplace_back();
        row.caption = filenameToCaption(file);
        if (!onlyMonitors)
            services_.appendLog("Starting Monitor: " + row.caption);
        // Only switched-off definitions and folders missing under an existing root leave enabled
        // false, so only those rows are shown disabled.
        if (!startMonitor(file, &row, previousOf(file)))
            row.rowDisabled = !row.enabled;
    }
    // The placeholder row always comes last, after every definition row.
    rows_.emplace_back().caption = ADD_NEW_ROW;
}

bool TWatcherRegistry::loadMonitor(const std::string& file, RuleData* rule) {
    return startMonitor(file, rule, nullptr);
}

bool TWatcherRegistry::startMonitor(const std::string& file, RuleData* rule,
                                    const TFileChangesMonitor* previous) {
    // loader_ is reused for every file, so everything read below belongs to this file's load.
    loader_.load(file);
    const std::string folder = loader_.Folder();
    const std::string notice = cutNotice(loader_.cutKeys());
    if (!notice.empty())
        services_.appendLog(filenameToCaption(file) + ": " + notice);
    if (rule) {
        rule->command = loader_.Command();
        rule->folder = folder;
        rule->filter = loader_.FileType();
        rule->enabled = loader_.ActionEnabled();
        rule->newFiles = loader_.MonitorNewFiles();
        rule->changedFiles = loader_.MonitorChangedFiles();
        rule->loadNotice = notice;
        rule->config = file;
    }
    // A switched-off definition stops here with no log line and no error mark.
    if (!loader_.ActionEnabled())
        return false;
    // Started, it would watch nothing or run nothing; editing the file fixes it, so no retry.
    if (const auto missing = loader_.missingKeys(); !missing.empty()) {
        const std::string message = missingMessage(missing, file);
        if (rule) {
            rule->loadErr = TLoadError::LE_OTHER;
            rule->loadErrMsg = message;
        }
        services_.appendLog("loadMonitor: " + message);
        return false;
    }
    // A missing root or a missing folder is found before any monitor is built, and this path does
    // not add the file to the retry list.
    if (const TLoadError problem = folderProblem(folder); problem != TLoadError::LE_NONE) {
        if (rule) {
            rule->loadErr = problem;
            if (problem == TLoadError::LE_PATH)
                rule->enabled = false; // shown as a switched-off row
        }
        return false;
    }
    auto monitor = std::make_unique<TFileChangesMonitor>(services_.engine);
    // The callbacks hold their own copies of the service functions rather than the registry.
    monitor->setOnChange([onChange = services_.onChange](TFolderMonitor& sender) {
        onChange(static_cast<TFileChangesMonitor&>(sender));
    });
    monitor->setOnError([log = services_.appendLog](TFolderMonitor& sender, const std::string& message) {
        log(static_cast<TFileChangesMonitor&>(sender).getName() + ": " + message);
    });
    try {
        monitor->MonitorFolder(folder, loader_.FileType(), loader_.MonitorChangedFiles(),
                               loader_.MonitorNewFiles(), previous);
    } catch (const std::exception& e) {
        if (rule) {
            rule->loadErr = TLoadError::LE_OTHER;
            rule->loadErrMsg = e.what();
        }
        services_.appendLog(std::string("loadMonitor: ") + e.what());
        // A failed start is retried when its folder exists or its root is missing, but not when
        // the folder is missing under an existing root.
        if (isFolderRetryable(folder))
            retryConfigList_.push_back(file);
        return false;
    }
    // The name is the caption that findMonitor searches by.
    monitor->setName(filenameToCaption(file));
    fileChangesList_.push_back(std::move(monitor));
    // Pushed right after the monitor so both vectors keep matching indices.
    monitorFiles_.push_back(file);
    return true;
}

TLoadError TWatcherRegistry::folderProblem(const std::string& folder) {
    if (!hasExistingRoot(folder))
        return TLoadError::LE_DRIVE;
    return isDirectory(folder) ? TLoadError::LE_NONE : TLoadError::LE_PATH;
}

bool TWatcherRegistry::isFolderRetryable(const std::string& folder) {
    return folderProblem(folder) != TLoadError::LE_PATH;
}

void TWatcherRegistry::timRetryTimer() {
    // Kept off while the retries run, and armRetry switches it on again only if files are still
    // waiting.
    timRetry->setEnabled(false);
    // The loop walks backwards, so a file that loadMonitor adds again at the end is not revisited
    // in this pass. Index i still names the entry just tried, and that re-added file waits for the
    // next tick.
    for (auto i = retryConfigList_.size(); i-- > 0;) {
        const std::string file = retryConfigList_[i];
        loadMonitor(file);
        retryConfigList_.erase(retryConfigList_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    armRetry();
}

void TWatcherRegistry::stopAllMonitors() {
    for (auto& monitor : fileChangesList_)
        monitor->Cancel();
    fileChangesList_.clear();
    monitorFiles_.clear();
}

std::string TWatcherRegistry::definitionFileOf(const ChangeSource& monitor) const {
    // Monitors are matched by address, so a ChangeSource that is not one of these monitors gives
    // an empty string.
    for (std::size_t i = 0; i < fileChangesList_.size(); ++i)
        if (fileChangesList_[i].get() == &monitor)
            return monitorFiles_[i];
    return {};
}

TFileChangesMonitor* TWatcherRegistry::findMonitor(const std::string& name) const {
    for (const auto& monitor : fileChangesList_)
        if (monitor->getName() == name)
            return monitor.get();
    return nullptr;
}

} // namespace quorandel
