/*
 * Wraps a QTableWidget so that callers address cells as (column, row), with row 0 mapped to the
 * horizontal header items and row r to table row r − 1. Every cell and header item is created when
 * its row is made, so cell, setCell and setCellAlignment dereference items without checks.
 * setDataRows resizes and blanks the grid; setRowHeights fixes the height that rows added later
 * copy.
 */
#include "app/widgets/string_grid.h"

#include <QHeaderView>

namespace vilt::app {

StringGrid::StringGrid(const QString& objectName, int columns, int rows, QWidget* parent)
    : QTableWidget(rows - 1, columns, parent) {
    setObjectName(objectName);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    for (int column = 0; column < columns; ++column) {
        setHorizontalHeaderItem(column, new QTableWidgetItem);
        for (int row = 0; row < rowCount(); ++row) setItem(row, column, new QTableWidgetItem);
    }
    for (int row = 0; row < rowCount(); ++row)
        setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(row + 1)));
}

void StringGrid::setDataRows(int rows) {
    const int before = rowCount();
    setRowCount(rows);
    // Only rows added by growing get new items; rows that were already there keep theirs. Each new
    // row copies row 0's height, which setRowHeights may have set.
    for (int row = before; row < rows; ++row) {
        for (int column = 0; column < columnCount(); ++column)
            setItem(row, column, new QTableWidgetItem);
        setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(row + 1)));
        if (row > 0) setRowHeight(row, rowHeight(0));
    }
    // Every remaining row is blanked, not just the new ones, so no data from before the resize
    // survives.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columnCount(); ++column) item(row, column)->setText({});
}

QString StringGrid::cell(int column, int row) const {
    return row == 0 ? horizontalHeaderItem(column)->text() : item(row - 1, column)->text();
}

void StringGrid::setCell(int column, int row, const QString& text) {
    if (row == 0) {
        horizontalHeaderItem(column)->setText(text);
        horizontalHeaderItem(column)->setToolTip(text);  // a heading wider than its column
        return;
    }
    item(row - 1, column)->setText(text);
    if (column == 0) {
        const QString trimmed = text.trimmed();
        // The row's header shows its first cell, trimmed. An empty first cell falls back to the
        // row's number: setCell(0, 3, "  ") labels table row 2 as "3".
        verticalHeaderItem(row - 1)->setText(trimmed.isEmpty() ? QString::number(row) : trimmed);
    }
}

void StringGrid::setCellAlignment(int column, int row, Qt::Alignment alignment) {
    QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
    cell->setTextAlignment(alignment);
}

void StringGrid::setColumnWidths(std::initializer_list<int> widths) {
    int column = 0;
    for (int width : widths) setColumnWidth(column++, width);
}

void StringGrid::setHeadings(const QStringList& headings) {
    for (int column = 0; column < headings.size(); ++column) setCell(column, 0, headings[column]);
}

void StringGrid::setRowHeights(int height) {
    horizontalHeader()->setFixedHeight(height);
    // The minimum section size keeps the vertical header from drawing rows shorter than the height
    // set here.
    verticalHeader()->setMinimumSectionSize(height);
    for (int row = 0; row < rowCount(); ++row) setRowHeight(row, height);
}

}  // namespace vilt::app
