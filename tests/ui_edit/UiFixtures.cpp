#include "tests/ui_edit/UiFixtures.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace quorandel::testing {
namespace {

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

constexpr int kPollMs = 10;
constexpr int kGiveUpMs = 30000;

} // namespace

std::string fixtureProbe() {
    return std::string("\"") + QUORANDEL_PROBE + "\"";
}

void installDesktopFixture(const std::string& rootText) {
    const std::filesystem::path root(rootText);
    const auto data = root / "data";
    const auto config = root / "config";
    writeFile(data / "mime/packages/quorandel-ui-test.xml", R"(<?xml version="1.0"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-quorandel-test"><comment>test</comment><glob pattern="*.qtest"/></mime-type>
  <mime-type type="application/x-quorandel-note"><comment>note</comment><glob pattern="*.qnote"/></mime-type>
  <mime-type type="application/x-quorandel-doc"><comment>doc</comment><glob pattern="*.qdoc"/></mime-type>
</mime-info>
)");
    const std::string probe = fixtureProbe();
    writeFile(data / "applications/probe-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Probe Viewer\nExec=" + probe +
                  " viewer %f\nMimeType=application/x-quorandel-test;\nActions=edit;\n\n"
                  "[Desktop Action edit]\nName=Edit\nExec=" +
                  probe + " edit --file=%f\n");
    writeFile(data / "applications/probe-other.desktop",
              "[Desktop Entry]\nType=Application\nName=Probe Other\nExec=" + probe +
                  " other %U\nMimeType=application/x-quorandel-test;\n");
    writeFile(data / "applications/probe-share.desktop",
              "[Desktop Entry]\nType=Application\nName=Save & Share\nExec=" + probe +
                  " share %F\nMimeType=application/x-quorandel-test;\n");
    writeFile(config / "mimeapps.list",
              "[Default Applications]\napplication/x-quorandel-test=probe-viewer.desktop\n");
    const std::string quiet = " >/dev/null 2>&1";
    [[maybe_unused]] int ignored =
        std::system(("update-mime-database '" + (data / "mime").string() + "'" + quiet).c_str());
    ignored =
        std::system(("update-desktop-database '" + (data / "applications").string() + "'" + quiet).c_str());
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
}

void whenModalWidget(const std::function<bool(QWidget*)>& matches, std::function<void(QWidget*)> step) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, matches, step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && matches(modal)) {
            poll->stop();
            poll->deleteLater();
            step(modal);
            return;
        }
        if ((*waited += kPollMs) < kGiveUpMs)
            return;
        poll->stop();
        poll->deleteLater();
        qWarning("whenModal: the expected dialog never came up; closing what is modal");
        while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(QDialog::Rejected);
    });
    poll->start(kPollMs);
}

void whenModal(QDialog* dialog, std::function<void()> step) {
    QPointer<QDialog> expected(dialog);
    whenModalWidget([expected](QWidget* modal) { return modal == expected.data(); },
                    [expected, step](QWidget*) {
                        step();
                        // A step that failed half-way left its dialog open.
                        if (expected && expected->isVisible())
                            expected->done(QDialog::Rejected);
                    });
}

} // namespace quorandel::testing
