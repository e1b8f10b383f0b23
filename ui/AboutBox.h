#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace quorandel::ui {

class UpdateCheckDialog;

// The About box: name, version and build, our web address, and the update check.
class AboutBox final : public QDialog {
    Q_OBJECT
public:
    // openUrl opens one of our own pages and says whether a browser took it.
    AboutBox(UpdateCheckDialog& checkForUpdate, std::function<bool(const QUrl&)> openUrl,
             QWidget* parent = nullptr);

    void FormCreate();
    // Without the check (a build for a distribution) the box has no "Check for Update".
    void setUpdateCheckOffered(bool offered);
    void Button1Click();
    void Button2Click();
    void lblURLClick();

    QLabel* lblVersion() const { return lblVersion_; }
    QLabel* lblBuild() const { return lblBuild_; }
    QLabel* lblURL() const { return lblURL_; }
    QPushButton* Button1() const { return Button1_; }
    QPushButton* Button2() const { return Button2_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UpdateCheckDialog& checkForUpdate_;
    std::function<bool(const QUrl&)> openUrl_;
    QLabel* lblVersion_;
    QLabel* lblBuild_;
    QLabel* lblURL_;
    QPushButton* Button1_;
    QPushButton* Button2_;
};

} // namespace quorandel::ui
