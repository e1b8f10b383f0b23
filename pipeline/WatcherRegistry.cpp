// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/WatcherRegistry.h"

#include "base/Text.h"
#include "config/Captions.h"
#include "config/DataFolder.h"
#include "config/ProfileFile.h"
#include "pipeline/FolderProblem.h"
#include "platform/PathRules.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace quorandel {
namespace {

// "polled every 2 s (network file system)": whole seconds as seconds, anything else in ms.
std::string pollNotice(std::chrono::milliseconds every) {
    const auto ms = every.count();
    const std::string amount = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return "polled every " + amount + " (network file system)";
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
           std::to_string(ProfileFile::kValueCapacity) + " characters";
}

bool matchesDefinitionPattern(const std::string& name) {
    const std::string_view suffix = kDefinitionSuffix;
    return name.size() >= suffix.size() &&
           equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

} // namespace

WatcherRegistry::WatcherRegistry(Services services)
    : services_(std::move(services)), retryTimer_(services_.timers.createTimer()) {
    retryTimer_->setEnabled(false);
    retryTimer_->setCallback([this] { onRetryTimeElapsed(); });
}

WatcherRegistry::~WatcherRegistry() {
    stopAll();
}

bool WatcherRegistry::init(long long retryTimeMs, const std::function<void()>& applyQueueDelay) {
    retryTimer_->setInterval(retryTimeMs);
    retryTimer_->setEnabled(false);
    starting_ = true;
    try {
        loadWatchers(true);
    } catch (...) {
        starting_ = false;
        throw;
    }
    starting_ = false;
    applyQueueDelay();
    const bool showMainWindow = runningMonitors_.empty();
    armRetry();
    return showMainWindow;
}

void WatcherRegistry::armRetry() {
    // An interval of 0 means never: a timer of 0 would fire without pause.
    retryTimer_->setEnabled(!retryList_.empty() && retryTimer_->interval() > 0);
}

std::vector<std::string> WatcherRegistry::definitionFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(platform::nativePath(dataFolderPath()), error), end;
         !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            continue;
        const std::string name = platform::textPath(it->path().filename());
        if (matchesDefinitionPattern(name))
            files.push_back(platform::textPath(it->path()));
    }
    return files;
}

void WatcherRegistry::loadWatchers(bool onlyMonitors) {
    // Rows are recorded also when only the monitors are started, so a start without the window can
    // still say how each watcher fared.
    rows_.clear();
    ++reloads_;
    // Stopped, but kept until their successors have taken over their snapshots: files that arrive while
    // the watchers are reloaded are then reported instead of being absorbed.
    std::vector<Kept> previous = std::move(parked_);
    parked_.clear();
    for (std::size_t i = 0; i < runningMonitors_.size(); ++i)
        previous.push_back(
            {monitorFiles_[i], std::move(runningMonitors_[i]), std::move(monitorDefinitions_[i])});
    runningMonitors_.clear();
    monitorFiles_.clear();
    monitorDefinitions_.clear();
    for (auto& entry : previous)
        entry.monitor->cancel();
    std::erase_if(previous, [&](const Kept& entry) { return forgotten_.contains(entry.file); });
    forgotten_.clear();
    const auto previousOf = [&](const std::string& file) -> Kept* {
        for (auto& entry : previous)
            if (entry.file == file && entry.monitor)
                return &entry;
        return nullptr;
    };
    retryList_.clear();
    const std::vector<std::string> files = definitionFiles();
    for (const auto& file : files) {
        WatcherRow& row = rows_.emplace_back();
        row.caption = filenameToCaption(file);
        if (!onlyMonitors)
            services_.appendLog("Starting Monitor: " + row.caption);
        Kept* before = previousOf(file);
        const Start outcome = startMonitor(file, &row, before ? before->monitor.get() : nullptr);
        if (outcome != Start::Started)
            row.rowDisabled = !row.enabled;
        if (starting_ && outcome == Start::NotStartable)
            startOwed_.insert(file);
        else if (outcome == Start::Disabled)
            startOwed_.erase(file);
        // A definition caught half-written, or unreadable for a moment, is no reason to forget what its
        // watcher has seen.
        if (before && (outcome == Start::NotStartable || outcome == Start::Retry)) {
            before->vanishedAt = 0;
            parked_.push_back(std::move(*before));
        }
    }
    rows_.emplace_back().caption = ADD_NEW_ROW;
    // A definition file that vanished (a sync tool, a checkout) may be written again.
    for (auto& entry : previous)
        if (entry.monitor && std::find(files.begin(), files.end(), entry.file) == files.end()) {
            if (entry.vanishedAt == 0)
                entry.vanishedAt = reloads_;
            parked_.push_back(std::move(entry));
        }
    forgetVanishedBeyondBound();
    armRetry();
}

bool WatcherRegistry::loadWatcher(const std::string& file, WatcherRow* rule) {
    return startMonitor(file, rule, nullptr) == Start::Started;
}

void WatcherRegistry::forgetVanishedBeyondBound() {
    const auto vanished = [](const Kept& entry) { return entry.vanishedAt != 0; };
    // Definitions deleted by hand one after another must not pile up snapshots for the whole run.
    for (auto count = std::count_if(parked_.begin(), parked_.end(), vanished);
         count > static_cast<std::ptrdiff_t>(kVanishedKept); --count) {
        auto oldest = std::find_if(parked_.begin(), parked_.end(), vanished);
        for (auto it = oldest; it != parked_.end(); ++it)
            if (vanished(*it) && it->vanishedAt < oldest->vanishedAt)
                oldest = it;
        parked_.erase(oldest);
    }
}

void WatcherRegistry::forget(const std::string& file) {
    std::erase_if(parked_, [&](const Kept& entry) { return entry.file == file; });
    startOwed_.erase(file);
    // Still running until the reload that follows the deletion.
    forgotten_.insert(file);
}

WatcherRegistry::Start WatcherRegistry::startMonitor(const std::string& file, WatcherRow* rule,
                                                     const FileChangesMonitor* previous) {
    loader_.load(file);
    const std::string folder = loader_.folder();
    const std::string notice = cutNotice(loader_.cutKeys());
    if (!notice.empty())
        services_.appendLog(filenameToCaption(file) + ": " + notice, LogSeverity::Warning);
    if (rule) {
        rule->command = loader_.command();
        rule->folder = folder;
        rule->filter = loader_.matchMask();
        rule->enabled = loader_.enabled();
        rule->newFiles = loader_.watchesNewFiles();
        rule->changedFiles = loader_.watchesChangedFiles();
        rule->loadNotice = notice;
        rule->config = file;
    }
    if (!loader_.enabled())
        return Start::Disabled;
    // Unreadable, or started it would watch nothing or run nothing; fixing the file fixes it, so no retry.
    if (const std::string message = loader_.notStartedReason(); !message.empty()) {
        if (rule) {
            rule->loadErr = LoadError::LE_OTHER;
            rule->loadError = message;
        }
        services_.appendLog("loadMonitor: " + message, LogSeverity::Failure);
        return Start::NotStartable;
    }
    // A relative folder lies on no drive; it is never watched relative to wherever the program started.
    if (folderRootProblem(folder) != LoadError::LE_NONE) {
        if (rule)
            rule->loadErr = LoadError::LE_DRIVE;
        retryList_.push_back(file);
        return Start::Retry;
    }
    auto monitor = std::make_unique<FileChangesMonitor>(services_.engine);
    monitor->setOnChange([onChange = services_.onChange](FolderMonitor& sender) {
        onChange(static_cast<FileChangesMonitor&>(sender));
    });
    monitor->setOnError([log = services_.appendLog](FolderMonitor& sender, const std::string& message) {
        log(static_cast<FileChangesMonitor&>(sender).name() + ": " + message, LogSeverity::Failure);
    });
    monitor->setOnNotice([log = services_.appendLog](FolderMonitor& sender, const std::string& message) {
        log(static_cast<FileChangesMonitor&>(sender).name() + ": " + message);
    });
    std::optional<std::vector<ListedFile>> baseline;
    // A definition that could not start at the program's start still owes what arrived while the
    // program was stopped; asked once, as at the start.
    const bool startOwed = startOwed_.erase(file) != 0;
    if ((starting_ || startOwed) && previous == nullptr && services_.startingBaseline)
        baseline = services_.startingBaseline(file, loader_);
    try {
        if (baseline)
            monitor->watch(folder, loader_.matchMask(), loader_.watchesChangedFiles(),
                           loader_.watchesNewFiles(), std::move(*baseline));
        else
            monitor->watch(folder, loader_.matchMask(), loader_.watchesChangedFiles(),
                           loader_.watchesNewFiles(), previous);
    } catch (const std::exception& e) {
        // Whatever failed, the watcher starts once it can: a folder made, a drive mounted, a limit raised.
        retryList_.push_back(file);
        // A missing folder or drive is the row's mark alone, not a failure to log at every retry.
        if (const LoadError problem = folderProblem(e); problem != LoadError::LE_OTHER) {
            if (rule) {
                rule->loadErr = problem;
                if (problem == LoadError::LE_PATH)
                    rule->enabled = false; // shown as a switched-off row
            }
            return Start::Retry;
        }
        // Without a row this is the retry of a watcher that failed before.
        services_.appendLog("loadMonitor: " + filenameToCaption(file) + " (" + folder + "): " + e.what(),
                            rule ? LogSeverity::Failure : LogSeverity::Warning);
        // A refused watch (the system's limit), an unreadable folder, a bad mask: the folder is there.
        if (rule) {
            rule->loadErr = LoadError::LE_OTHER;
            rule->loadError = e.what();
        }
        return Start::Retry;
    }
    monitor->setName(filenameToCaption(file));
    if (const auto every = monitor->pollInterval()) {
        const std::string polled = pollNotice(*every);
        services_.appendLog(monitor->name() + ": " + polled);
        if (rule)
            rule->loadNotice = rule->loadNotice.empty() ? polled : rule->loadNotice + "; " + polled;
    }
    runningMonitors_.push_back(std::move(monitor));
    monitorFiles_.push_back(file);
    monitorDefinitions_.push_back(loader_);
    if (services_.onStarted)
        services_.onStarted(file, *runningMonitors_.back(), loader_,
                            baseline.has_value() || previous != nullptr);
    return Start::Started;
}

WatcherRow* WatcherRegistry::rowOf(const std::string& file) {
    for (auto& row : rows_)
        if (row.config == file)
            return &row;
    return nullptr;
}

void WatcherRegistry::onRetryTimeElapsed() {
    retryTimer_->setEnabled(false);
    bool rowsChanged = false;
    for (auto i = retryList_.size(); i-- > 0;) {
        const std::string file = retryList_[i];
        retryList_.erase(retryList_.begin() + static_cast<std::ptrdiff_t>(i));
        const auto parked = std::find_if(parked_.begin(), parked_.end(),
                                         [&](const Kept& entry) { return entry.file == file; });
        const FileChangesMonitor* previous = parked == parked_.end() ? nullptr : parked->monitor.get();
        // The row follows what the retry found, so the list says when the watcher runs.
        WatcherRow* row = rowOf(file);
        WatcherRow found;
        if (startMonitor(file, row ? &found : nullptr, previous) != Start::Started) {
            if (row && (found.loadErr != row->loadErr || found.loadError != row->loadError)) {
                found.caption = row->caption;
                found.rowDisabled = !found.enabled;
                *row = std::move(found);
                rowsChanged = true;
            }
            continue;
        }
        if (parked != parked_.end())
            parked_.erase(parked);
        services_.appendLog(filenameToCaption(file) + ": started on retry, watching " + loader_.folder());
        if (row) {
            found.caption = row->caption;
            *row = std::move(found);
            rowsChanged = true;
        }
    }
    armRetry();
    if (rowsChanged && services_.onRowsChanged)
        services_.onRowsChanged();
}

void WatcherRegistry::stopAll() {
    parked_.clear();
    for (auto& monitor : runningMonitors_)
        monitor->cancel();
    runningMonitors_.clear();
    monitorFiles_.clear();
    monitorDefinitions_.clear();
}

std::string WatcherRegistry::definitionFileOf(const ChangeSource& monitor) const {
    for (std::size_t i = 0; i < runningMonitors_.size(); ++i)
        if (runningMonitors_[i].get() == &monitor)
            return monitorFiles_[i];
    return {};
}

std::optional<WatcherDefinition> WatcherRegistry::definitionOf(const ChangeSource& monitor) const {
    for (std::size_t i = 0; i < runningMonitors_.size(); ++i)
        if (runningMonitors_[i].get() == &monitor)
            return monitorDefinitions_[i];
    return std::nullopt;
}

FileChangesMonitor* WatcherRegistry::findMonitor(const std::string& name) const {
    for (const auto& monitor : runningMonitors_)
        if (monitor->name() == name)
            return monitor.get();
    return nullptr;
}

} // namespace quorandel
