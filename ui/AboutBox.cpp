#include "ui/AboutBox.h"

#include "config/UpdateCheck.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/UpdateCheckDialog.h"
#include "ui/Version.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorandel::ui {

AboutBox::AboutBox(UpdateCheckDialog& checkForUpdate, std::function<bool(const QUrl&)> openUrl,
                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      checkForUpdate_(checkForUpdate), openUrl_(std::move(openUrl)) {
    setWindowTitle(QStringLiteral("About - Dastmoor's Quorandel"));
    setObjectName(QStringLiteral("FrmAbout"));
    setModal(false);

    auto* Image1 = new QLabel(this);
    Image1->setPixmap(ruleImage(0, 48));
    Image1->setFixedSize(49, 49);
    QFont bold = font();
    bold.setBold(true);
    auto* Label1 = new QLabel(QStringLiteral("Quorandel"), this);
    auto* Label4 = new QLabel(QStringLiteral("Version:"), this);
    lblVersion_ = new QLabel(this);
    lblVersion_->setObjectName(QStringLiteral("lblVersion"));
    lblBuild_ = new QLabel(this);
    lblBuild_->setObjectName(QStringLiteral("lblBuild"));
    for (QLabel* label : {Label1, Label4, lblVersion_, lblBuild_})
        label->setFont(bold);
    lblURL_ = new QLabel(QString::fromLatin1(kWebsiteUrl), this);
    QFont link = bold;
    link.setUnderline(true);
    lblURL_->setFont(link);
    QPalette linkPalette = lblURL_->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    lblURL_->setPalette(linkPalette);
    lblURL_->setCursor(Qt::UpArrowCursor);
    lblURL_->installEventFilter(this);
    auto* Label3 = new QLabel(
        QStringLiteral(
            "Got an idea for improvement, a bug to report, or want to donate? Click on the above link."),
        this);
    Label3->setWordWrap(true);
    Label3->setMinimumWidth(264);
    Button2_ = new QPushButton(QStringLiteral("Check for Update"), this);
    Button1_ = new QPushButton(QStringLiteral("Close"), this);
    Button2_->setAutoDefault(false);
    Button1_->setAutoDefault(false);

    auto* version = new QHBoxLayout;
    version->setSpacing(8);
    version->addWidget(Label4);
    version->addWidget(lblVersion_);
    version->addSpacing(12);
    version->addWidget(lblBuild_);
    version->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button2_);
    buttons->addStretch();
    buttons->addWidget(Button1_);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(Label1);
    text->addLayout(version);
    text->addSpacing(14);
    text->addWidget(lblURL_);
    text->addSpacing(6);
    text->addWidget(Label3);
    text->addSpacing(14);
    text->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 16, 16, 14);
    layout->setSpacing(16);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    setTabOrder(Button2_, Button1_);

    connect(Button1_, &QPushButton::clicked, this, &AboutBox::Button1Click);
    connect(Button2_, &QPushButton::clicked, this, &AboutBox::Button2Click);
    FormCreate();
    setFixedSize(sizeHint().expandedTo(QSize(374, 180)));
}

void AboutBox::FormCreate() {
    lblVersion_->setText(QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor));
    lblBuild_->setText(QStringLiteral("build %1-%2").arg(kVersionRelease).arg(kVersionBuild));
}

void AboutBox::setUpdateCheckOffered(bool offered) {
    Button2_->setVisible(offered);
}

void AboutBox::Button1Click() {
    // Esc comes here too (QDialog's reject): the box hides and stays for the next time.
    hide();
}

void AboutBox::Button2Click() {
    Button2_->setEnabled(false);
    checkForUpdate_.DoCheck(ProgramName::pn_Quorandel, this, [this] {
        Button2_->setEnabled(true);
        hide();
    });
}

void AboutBox::lblURLClick() {
    const QUrl url(lblURL_->text());
    if (!openUrl_ || !openUrl_(url))
        showNotice(this, QStringLiteral("No web browser could open %1").arg(url.toString()));
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblURL_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lblURLClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quorandel::ui
