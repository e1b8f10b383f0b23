// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace quorandel::ui {

class UpdateCheckDialog;

// The licence's text, which the About box links to.
inline constexpr const char* kLicenceUrl = "https://www.gnu.org/licenses/gpl-3.0.html";

// The About box: name, version and build, our web address, and the update check.
class AboutBox final : public QDialog {
    Q_OBJECT
public:
    // openUrl opens one of our own pages and says whether a browser took it.
    AboutBox(UpdateCheckDialog& checkForUpdate, std::function<bool(const QUrl&)> openUrl,
             QWidget* parent = nullptr);

    void showVersion();
    // Without the check (a build for a distribution) the box has no "Check for Update".
    void setUpdateCheckOffered(bool offered);
    void closeBox();
    void checkForUpdate();
    void openWebsite();
    void openLicence();

    QLabel* versionLabel() const { return versionLabel_; }
    QLabel* buildLabel() const { return buildLabel_; }
    QLabel* linkLabel() const { return linkLabel_; }
    QLabel* licenceLabel() const { return licenceLabel_; }
    QPushButton* closeButton() const { return closeButton_; }
    QPushButton* updateButton() const { return updateButton_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPage(const QUrl& url);

    UpdateCheckDialog& updateCheck_;
    std::function<bool(const QUrl&)> openUrl_;
    QLabel* versionLabel_;
    QLabel* buildLabel_;
    QLabel* linkLabel_;
    QLabel* licenceLabel_;
    QPushButton* closeButton_;
    QPushButton* updateButton_;
};

} // namespace quorandel::ui
