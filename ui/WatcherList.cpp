// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WatcherList.h"

#include "base/NaturalOrder.h"
#include "pipeline/WatcherRowText.h"
#include "ui/Icons.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <map>

namespace quorandel::ui {
namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Blends channel by channel: share 0 gives a, share 1 gives b. For example, 0.25 of black into
// white gives 0.75 grey. The result is fully opaque.
QColor mixed(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - share) + b.redF() * share),
                            static_cast<float>(a.greenF() * (1 - share) + b.greenF() * share),
                            static_cast<float>(a.blueF() * (1 - share) + b.blueF() * share));
}

// The list's colours: on a light palette the list's own (a pale green picture cell, black and grey text),
// on a dark one the same roles taken from the palette, so that the rows match the window around them.
struct RowColours {
    QColor iconCell;
    QColor grid;
    QColor main;
    QColor secondary;
};

RowColours rowColours(const QPalette& palette, bool selected) {
    const QColor base = palette.color(QPalette::Base);
    // A base colour with lightness of 128 or more counts as a light palette and gets the fixed
    // colours.
    if (base.lightness() >= 128)
        return {QColor(218, 227, 206), QColor(230, 230, 238),
                selected ? QColor(Qt::white) : QColor(Qt::black),
                selected ? QColor(224, 224, 224) : QColor(109, 109, 109)};
    const QColor text =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor behind = selected ? palette.color(QPalette::Active, QPalette::Highlight) : base;
    // On a dark palette, the picture cell is the base shifted 25% toward green, the grid 15%
    // toward the text colour, and the secondary text 35% from the text toward the colour behind
    // it.
    return {mixed(base, QColor(110, 150, 80), 0.25), mixed(base, palette.color(QPalette::Text), 0.15), text,
            mixed(text, behind, 0.35)};
}

void drawPicture(QPainter& painter, const QRect& cell, const WatcherRow& watcher) {
    // Drawn at the screen's pixel density, so that a scaled screen shows them sharp.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A cache for the whole process, keyed by picture index and pixel ratio, so each picture is
    // drawn once for each screen density it appears on.
    static std::map<std::pair<int, qreal>, QPixmap> drawn;
    const std::pair<int, qreal> key(watcherImageIndex(watcher), ratio);
    auto found = drawn.find(key);
    if (found == drawn.end())
        found = drawn.emplace(key, watcherImage(key.first, WatcherRowDelegate::ImageSize, ratio)).first;
    const QPixmap& picture = found->second;
    // A disabled row shows its picture faded, its colours (a red eye) still readable.
    painter.save();
    if (watcher.rowDisabled)
        painter.setOpacity(0.45);
    const QSize size = picture.deviceIndependentSize().toSize();
    // Centred in the cell, moved one pixel right and down.
    painter.drawPixmap(cell.center().x() - size.width() / 2 + 1, cell.center().y() - size.height() / 2 + 1,
                       picture);
    painter.restore();
}

} // namespace

// The isolate marks keep a caption written in another direction from reordering the text that
// follows it, such as the row's mark.
QString isolated(const std::string& text) {
    // FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE.
    return QChar(0x2068) + qs(text) + QChar(0x2069);
}

QString captionLine(const WatcherRow& watcher) {
    // Only the caption is isolated; the mark is appended after the closing isolate.
    return isolated(watcher.caption) + qs(watcherCaptionMark(watcher));
}

void WatcherListModel::setRows(std::vector<WatcherRow> rows) {
    // By caption as people read them (photos-2 before photos-10); the add row stays last.
    std::stable_sort(rows.begin(), rows.end(), [](const WatcherRow& a, const WatcherRow& b) {
        if (isAddRow(a) || isAddRow(b))
            return !isAddRow(a) && isAddRow(b);
        return naturalLess(a.caption, b.caption);
    });
    // A model reset makes the views drop every index and every pointer from WatcherRole before
    // rows_ is replaced.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A linear search; an empty name never matches, not even a row with an empty config. Returns -1
// when no row matches.
int WatcherListModel::rowOf(const std::string& definitionFile) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!definitionFile.empty() && rows_[i].config == definitionFile)
            return static_cast<int>(i);
    return -1;
}

int WatcherListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant WatcherListModel::data(const QModelIndex& index, int role) const {
    // An invalid index or a row past the end returns an empty QVariant.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WatcherRow& watcher = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // CRLF becomes LF, so each line break counts once when sizeHint measures the text and when
        // the row is laid out.
        return qs(describeWatcher(watcher)).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    case Qt::AccessibleTextRole:
        return qs(watcher.caption);
    case Qt::AccessibleDescriptionRole:
        return accessibleDescription(watcher);
    case Qt::ToolTipRole: {
        const std::string hint = watcherHint(watcher);
        if (hint.empty())
            return {};
        return qs(hint).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    case WatcherRole:
        // Points into rows_, so it is valid only until the next setRows. The delegate reads it
        // while painting.
        return QVariant::fromValue(static_cast<const void*>(&watcher));
    default:
        return {};
    }
}

QString WatcherListModel::accessibleDescription(const WatcherRow& watcher) const {
    if (isAddRow(watcher))
        return tr("Opens the editor for a new watcher.");
    // The state first, as the row's mark says it; then what the row draws below its caption.
    QString state;
    switch (watcher.loadErr) {
    case LoadError::LE_NONE:
        state = watcher.enabled ? tr("running") : tr("disabled");
        break;
    case LoadError::LE_OTHER:
        state = qs(watcherCaptionMark(watcher)).trimmed();
        if (!watcher.loadError.empty())
            state += ' ' + qs(watcher.loadError);
        break;
    default:
        state = qs(watcherCaptionMark(watcher)).trimmed();
        break;
    }
    // Gives, for example, "running. Folder: F. Command: C. Files: N." with the state first.
    return tr("%1. Folder: %2. Command: %3. Files: %4.")
        .arg(state, qs(watcher.folder), qs(watcher.command), qs(watcherFilesText(watcher)));
}

QSize WatcherRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    // A very large rectangle, so the text is measured without wrapping, each line at full width.
    const QRect needed = option.fontMetrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, text);
    // At least the picture plus 12 pixels, so a short text never makes the row smaller than its
    // picture.
    const int height = std::max(ImageSize + 12, needed.height() + 12);
    return {IconCellWidth + needed.width() + 2 * CellMargin, height};
}

void WatcherRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const auto* watcher =
        static_cast<const WatcherRow*>(index.data(WatcherListModel::WatcherRole).value<const void*>());
    // A row without a WatcherRole pointer is not painted.
    if (!watcher)
        return;
    painter->save();
    const QRect row = option.rect;
    const QRect iconCell(row.left(), row.top(), IconCellWidth, row.height());
    // The action cell starts right after the fixed-width picture cell and takes the rest of the
    // row.
    const QRect actionCell(iconCell.right() + 1, row.top(), row.width() - IconCellWidth, row.height());
    const bool selected = option.state & QStyle::State_Selected;
    // The highlight colour whether or not the list has the focus.
    const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
    const QColor buttonFace = option.palette.color(QPalette::Button);

    if (isAddRow(*watcher)) {
        // The add row is drawn as a button face across the whole row, with the plain caption only.
        painter->fillRect(row, selected ? highlight : buttonFace);
        drawPicture(*painter, iconCell, *watcher);
        painter->setPen(option.palette.color(QPalette::Active,
                                             selected ? QPalette::HighlightedText : QPalette::ButtonText));
        painter->drawText(actionCell.adjusted(CellMargin, 0, -CellMargin, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, qs(watcher->caption));
    } else {
        painter->fillRect(iconCell, rowColours(option.palette, selected).iconCell);
        painter->fillRect(actionCell, selected ? highlight : option.palette.color(QPalette::Base));
        drawPicture(*painter, iconCell, *watcher);
        drawText(*painter, option, *watcher, actionCell.adjusted(CellMargin, 0, -CellMargin, 0));
    }
    painter->setPen(rowColours(option.palette, selected).grid);
    // A grid line along the bottom pixel row separates each row from the next.
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    painter->restore();
}

void WatcherRowDelegate::drawText(QPainter& painter, const QStyleOptionViewItem& option,
                                  const WatcherRow& watcher, const QRect& cell) const {
    const bool selected = option.state & QStyle::State_Selected;
    const RowColours colours = rowColours(option.palette, selected);
    const QColor mainColour = colours.main;
    const QColor secondary = colours.secondary;

    QFont normal = option.font;
    QFont big = normal;
    // A font set in pixels gets one more pixel; one set in points gets 0.75 pt more.
    if (big.pixelSize() > 0)
        big.setPixelSize(big.pixelSize() + 1);
    else
        big.setPointSizeF(big.pointSizeF() + 0.75);
    big.setBold(true);
    const QFontMetrics normalMetrics(normal);
    const int hN = normalMetrics.height();
    const int hB = QFontMetrics(big).height();
    const QString commandLabel = tr("command:");
    const QString filesLabel = tr("files:");
    // The values start in one column after the wider label, whichever the language makes it.
    const int w =
        std::max(normalMetrics.horizontalAdvance(commandLabel), normalMetrics.horizontalAdvance(filesLabel));

    // Centres three lines: the bold caption (hB), the two normal lines (2 × hN) and two 3-pixel
    // gaps (6).
    const int y0 = cell.top() + cell.height() / 2 - (2 * hN + hB + 6) / 2;
    // One line with its top at y; what does not fit ends in an ellipsis instead of running out of the
    // cell. Placed by its baseline, so that a character from a fallback font cannot push it down.
    const auto line = [&](int x, int y, const QString& text) {
        const QFontMetrics metrics = painter.fontMetrics();
        // The width is clamped at 0, so text starting past the cell's right edge is elided to
        // nothing.
        const int width = std::max(0, cell.right() - x);
        painter.drawText(QPoint(x, y + metrics.ascent()), metrics.elidedText(text, Qt::ElideRight, width));
    };

    painter.setFont(big);
    painter.setPen(ruleCaptionGreyed(watcher) ? secondary : mainColour);
    line(cell.left(), y0, captionLine(watcher));

    painter.setFont(normal);
    painter.setPen(secondary);
    const int commandY = y0 + hB + 3;
    const int filesY = commandY + hN + 3;
    // The labels are indented by a third of the wider label's width.
    line(cell.left() + w / 3, commandY, commandLabel);
    line(cell.left() + w / 3, filesY, filesLabel);
    // The values start after the indent, the wider label and a 16-pixel gap: with w = 60, the
    // labels start at +20 and the values at +96.
    const int valuesX = cell.left() + w + w / 3 + 16;
    line(valuesX, commandY, qs(watcher.command));
    line(valuesX, filesY, qs(watcherFilesText(watcher)));
}

} // namespace quorandel::ui
