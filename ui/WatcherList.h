// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/WatcherRow.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <vector>

namespace quorandel::ui {

// The watcher list's rows: one WatcherRow per row, sorted by caption, the add row last. Rebuilt whole,
// never edited.
class WatcherListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    // The row's WatcherRow, for the delegate.
    static constexpr int WatcherRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<WatcherRow> rows);
    const WatcherRow& rowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    // The row listed from the definition file, or -1.
    int rowOf(const std::string& definitionFile) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // What a screen reader says after the caption: the watcher's state, then its folder, command and files.
    QString accessibleDescription(const WatcherRow& watcher) const;

    std::vector<WatcherRow> rows_;
};

// The caption line of a watcher row: the caption in a direction isolate (a right-to-left mark in a caption
// cannot reorder what follows), then its mark ("   [PATH NOT FOUND]", …).
QString captionLine(const WatcherRow& watcher);
// Text a user named, isolated from the text around it.
QString isolated(const std::string& text);

// Draws a row in two cells: the picture on its tinted cell, then the caption line with its mark and
// the command and mask below it. Rows are measured one by one from their text.
class WatcherRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int IconCellWidth = 68;
    static constexpr int ImageSize = 48;
    static constexpr int CellMargin = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void drawText(QPainter& painter, const QStyleOptionViewItem& option, const WatcherRow& watcher,
                  const QRect& cell) const;
};

} // namespace quorandel::ui
