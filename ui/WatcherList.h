#pragma once

#include "pipeline/WatcherRow.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <vector>

namespace quorandel::ui {

// The watcher list's rows: one WatcherRow per row, the add row last. Rebuilt whole, never edited.
class WatcherListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    // The row's WatcherRow, for the delegate.
    static constexpr int RuleRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<WatcherRow> rows);
    const WatcherRow& getRuleData(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<WatcherRow> rows_;
};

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
    void vstActionsDrawText(QPainter& painter, const QStyleOptionViewItem& option, const WatcherRow& rule,
                            const QRect& cell) const;
};

} // namespace quorandel::ui
