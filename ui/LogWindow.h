// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/DiagnosticLog.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace quorandel::ui {

// The log window: the newest entries, live while it is shown; Copy and Save take the whole log.
class LogWindow final : public QWidget {
    Q_OBJECT
public:
    // Lines right after the window is shown, and at most while it stays visible.
    static constexpr int ShownOnOpen = 201;
    static constexpr int MaxLines = 1001;

    explicit LogWindow(DiagnosticLog& log, QWidget* parent = nullptr);
    ~LogWindow() override;

    void refill();
    void copyLog();
    void saveLog();

    QListWidget* logText() const { return logText_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* saveButton() const { return saveButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onEntry(const std::string& entry);

    DiagnosticLog& log_;
    DiagnosticLog::ObserverId observer_;
    QLabel* titleLabel_;
    QListWidget* logText_;
    QPushButton* copyButton_;
    QPushButton* saveButton_;
};

} // namespace quorandel::ui
