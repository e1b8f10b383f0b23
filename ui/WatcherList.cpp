#include "ui/WatcherList.h"

#include "pipeline/WatcherRowText.h"
#include "ui/Icons.h"

#include <QApplication>
#include <QPainter>

namespace quorandel::ui {
namespace {

const QColor kIconCellColour(218, 227, 206);
const QColor kGridColour(230, 230, 238);
const QColor kSelectedSecondary(224, 224, 224);

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The system's grey text, as the secondary colour of unselected rows.
const QColor kGrayText(109, 109, 109);

void drawPicture(QPainter& painter, const QRect& cell, const WatcherRow& rule) {
    static const QPixmap pictures[] = {ruleImage(0), ruleImage(1), ruleImage(2), ruleImage(3)};
    const QPixmap& picture = pictures[watcherImageIndex(rule)];
    // A disabled row shows its picture faded, its colours (a red eye) still readable.
    painter.save();
    if (rule.rowDisabled)
        painter.setOpacity(0.45);
    painter.drawPixmap(cell.center().x() - picture.width() / 2 + 1,
                       cell.center().y() - picture.height() / 2 + 1, picture);
    painter.restore();
}

} // namespace

void WatcherListModel::setRows(std::vector<WatcherRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int WatcherListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant WatcherListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WatcherRow& rule = getRuleData(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return qs(describeWatcher(rule)).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    case Qt::ToolTipRole: {
        const std::string hint = watcherHint(rule);
        if (hint.empty())
            return {};
        return qs(hint).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    case RuleRole:
        return QVariant::fromValue(static_cast<const void*>(&rule));
    default:
        return {};
    }
}

QSize WatcherRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect needed = option.fontMetrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, text);
    const int height = std::max(ImageSize + 12, needed.height() + 12);
    return {IconCellWidth + needed.width() + 2 * CellMargin, height};
}

void WatcherRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const auto* rule =
        static_cast<const WatcherRow*>(index.data(WatcherListModel::RuleRole).value<const void*>());
    if (!rule)
        return;
    painter->save();
    const QRect row = option.rect;
    const QRect iconCell(row.left(), row.top(), IconCellWidth, row.height());
    const QRect actionCell(iconCell.right() + 1, row.top(), row.width() - IconCellWidth, row.height());
    const bool selected = option.state & QStyle::State_Selected;
    // The highlight colour whether or not the list has the focus.
    const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
    const QColor buttonFace = option.palette.color(QPalette::Button);

    if (isAddRow(*rule)) {
        painter->fillRect(row, selected ? highlight : buttonFace);
        drawPicture(*painter, iconCell, *rule);
        painter->setPen(option.palette.color(QPalette::Active,
                                             selected ? QPalette::HighlightedText : QPalette::ButtonText));
        painter->drawText(actionCell.adjusted(CellMargin, 0, -CellMargin, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, qs(rule->caption));
    } else {
        painter->fillRect(iconCell, kIconCellColour);
        painter->fillRect(actionCell, selected ? highlight : option.palette.color(QPalette::Base));
        drawPicture(*painter, iconCell, *rule);
        vstActionsDrawText(*painter, option, *rule, actionCell.adjusted(CellMargin, 0, -CellMargin, 0));
    }
    painter->setPen(kGridColour);
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    painter->restore();
}

void WatcherRowDelegate::vstActionsDrawText(QPainter& painter, const QStyleOptionViewItem& option,
                                            const WatcherRow& rule, const QRect& cell) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QColor mainColour = selected ? QColor(Qt::white) : QColor(Qt::black);
    const QColor secondary = selected ? kSelectedSecondary : kGrayText;

    QFont normal = option.font;
    QFont big = normal;
    if (big.pixelSize() > 0)
        big.setPixelSize(big.pixelSize() + 1);
    else
        big.setPointSizeF(big.pointSizeF() + 0.75);
    big.setBold(true);
    const QFontMetrics normalMetrics(normal);
    const int hN = normalMetrics.height();
    const int hB = QFontMetrics(big).height();
    const int w = normalMetrics.horizontalAdvance(QStringLiteral("command:"));

    const int y0 = cell.top() + cell.height() / 2 - (2 * hN + hB + 6) / 2;
    // One line at its point; what does not fit ends in an ellipsis instead of running out of the cell.
    const auto line = [&](int x, int y, int height, const QString& text) {
        const QRect box(x, y, std::max(0, cell.right() - x), height);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
    };

    painter.setFont(big);
    painter.setPen(ruleCaptionGreyed(rule) ? secondary : mainColour);
    line(cell.left(), y0, hB, qs(rule.caption + watcherCaptionMark(rule)));

    painter.setFont(normal);
    painter.setPen(secondary);
    const int commandY = y0 + hB + 3;
    const int filesY = commandY + hN + 3;
    line(cell.left() + w / 3, commandY, hN, QStringLiteral("command:"));
    line(cell.left() + w / 3, filesY, hN, QStringLiteral("files:"));
    const int valuesX = cell.left() + w + w / 3 + 16;
    line(valuesX, commandY, hN, qs(rule.command));
    line(valuesX, filesY, hN, qs(watcherFilesText(rule)));
}

} // namespace quorandel::ui
