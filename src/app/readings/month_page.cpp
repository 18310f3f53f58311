/*
 * Fills a twelve-row month grid either from a meter read through showMonths, which writes the
 * active counts only, or from an archived row through showStoredRow, which writes active and
 * reactive counts. m_shown is kept in step with the grid, so the CSV button exports what is
 * displayed. blankMonths is expected before showMonths: showMonths writes only the months the read
 * returned, so every other month keeps its earlier text. Column widths are refitted after each
 * fill, and the browse buttons move the archive's month cursor through the guard's handle wrapper.
 */
#include "app/readings/month_page.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/widgets/browse_button.h"
#include "app/widgets/clock_text.h"
#include "app/frame/csv_export.h"
#include "app/widgets/string_grid.h"
#include "link/outcome_texts.h"
#include "ops/number_text.h"
#include "sheet/sheets.h"

namespace vilt::app {

namespace {

constexpr int kColumns = 10;  // month; active T1-T4; a gap; reactive T1-T4
// First reactive column; the column just before it, 5, is the empty spacer that fitColumns skips.
constexpr int kReactiveColumn = 6;
const QString kBlankCell = QStringLiteral("   ");

// A missing stored value, or one that ops::storedText gives no text for, becomes an empty cell.
QString storedText(const std::optional<double>& value) {
    return ops::storedText(value, QLocale()).value_or(QString());
}

}  // namespace

MonthPage::MonthPage(Services& services, std::function<qint64()> factory, QWidget* parent)
    : QWidget(parent), m_services(services), m_factory(std::move(factory)) {
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("monthGridTitle"));
    m_grid = new StringGrid(QStringLiteral("monthGrid"), kColumns, link::kMonthCount + 1, this);
    QStringList headings = {QString(),
                            QStringLiteral("Тариф 1"),
                            QStringLiteral("Тариф 2"),
                            QStringLiteral("Тариф 3"),
                            QStringLiteral("Тариф 4"),
                            QString()};
    // The headings are built to match kColumns: an empty month heading, four active tariffs, an
    // empty spacer, then one reactive heading per tariff.
    for (int t = 1; t <= link::kTariffCount; ++t) headings << QStringLiteral("Реактив %1").arg(t);
    m_grid->setHeadings(headings);
    for (int m = 1; m <= link::kMonthCount; ++m) m_grid->setCell(0, m, monthNames()[m - 1]);
    m_grid->setColumnWidths({80, 80, 80, 80, 80, 12, 80, 80, 80, 80});
    m_grid->setRowHeights(18);
    // Until something is read or browsed, the export is an empty month sheet.
    m_shown = sheet::monthSheet(QList<archive::MonthRow>{});

    auto* back =
        browseButton(QStringLiteral("previousRecord"), false, QStringLiteral("Предыдущая запись"), this);
    auto* forward =
        browseButton(QStringLiteral("nextRecord"), true, QStringLiteral("Следующая запись"), this);
    connect(back, &QPushButton::clicked, this,
            [this] { m_services.guard.handle([this] { showPreviousRecord(); }); });
    connect(forward, &QPushButton::clicked, this,
            [this] { m_services.guard.handle([this] { showNextRecord(); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch(1);
    buttons->addWidget(csvButton(QStringLiteral("monthCsv"), QStringLiteral("месяцы.csv"),
                                 m_services.presenter, [this] { return QList{sheet()}; }, this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

void MonthPage::blankMonths() {
    // Clears every data column, the spacer included, in all twelve month rows; m_monthEnds keeps
    // the last counts read.
    for (int m = 1; m <= link::kMonthCount; ++m)
        for (int column = 1; column < kColumns; ++column) m_grid->setCell(column, m, kBlankCell);
    m_shown = sheet::monthSheet(QList<archive::MonthRow>{});
    m_title->clear();  // it named the readings that were shown
}

sheet::Sheet MonthPage::sheet() const {
    return m_shown;
}

void MonthPage::showMonths(const ops::EnergyOutcome& outcome) {
    for (int m = 1; m <= link::kMonthCount; ++m) {
        const auto& counts = outcome.months[size_t(m - 1)];
        // A month the read did not return is neither written nor remembered, so its cell keeps the
        // blank that blankMonths left.
        if (!counts) continue;
        m_monthEnds[size_t(m - 1)] = *counts;
        for (int t = 1; t <= link::kTariffCount; ++t)
            setCount(t, m, ops::hundredthsText(counts->at(size_t(t - 1))));
    }
    fitColumns();
    // A read that returned no month at all leaves the export and title as they were, so no read
    // time is stamped over an empty grid.
    if (std::none_of(outcome.months.begin(), outcome.months.end(),
                     [](const auto& counts) { return counts.has_value(); }))
        return;
    // Without a factory callback the sheet is stored under 0 and the title leaves out the number.
    m_shown = sheet::monthSheet(m_factory ? m_factory() : 0, outcome);
    const QString read =
        QDateTime::currentDateTime().toString(kDateFormat + QStringLiteral(" hh:mm"));
    m_title->setText(m_factory
                         ? QStringLiteral("Счетчик № %1, прочитано %2").arg(m_factory()).arg(read)
                         : QStringLiteral("Прочитано %1").arg(read));
}

// Counts stand to the right, as figures are read; a column is never narrower than its widest.
void MonthPage::setCount(int column, int month, const QString& text) {
    m_grid->setCell(column, month, text);
    m_grid->setCellAlignment(column, month, Qt::AlignRight | Qt::AlignVCenter);
}

void MonthPage::fitColumns() {
    // Example: a cell whose text measures 95 px makes its column 107 px wide; text measuring 60 px
    // still gets 80.
    constexpr int kNarrowest = 80;
    constexpr int kPadding = 12;
    for (int column = 1; column < kColumns; ++column) {
        if (column == kReactiveColumn - 1) continue;  // the gap
        int widest = kNarrowest;
        // Row 0 is included, so heading text also counts toward the width.
        for (int row = 0; row <= link::kMonthCount; ++row)
            widest = std::max(
                widest,
                m_grid->fontMetrics().horizontalAdvance(m_grid->cell(column, row)) + kPadding);
        m_grid->setColumnWidth(column, widest);
    }
}

void MonthPage::showNextRecord() {
    step(true);
}

void MonthPage::showPreviousRecord() {
    step(false);
}

// An empty table shows nothing; a failed read says why.
void MonthPage::step(bool forward) {
    // No position is passed: stepMonths keeps its own, so both buttons move the same cursor.
    const auto row = m_services.archive.stepMonths(forward);
    if (row) {
        showStoredRow(*row);
    } else if (!m_services.archive.error().isEmpty()) {
        m_services.presenter.message(m_services.archive.error());
    }
}

void MonthPage::showStoredRow(const archive::MonthRow& row) {
    // Status slot 1 names the stored meter.
    m_services.presenter.setStatus(1, link::texts::kLocalNumber + QString::number(row.factory));
    // The export becomes this single row, replacing any read shown before.
    m_shown = sheet::monthSheet({row});
    for (int m = 1; m <= link::kMonthCount; ++m) {
        for (int t = 1; t <= link::kTariffCount; ++t) {
            // monthIndex maps a month and tariff to one index into the row's flat arrays; the same
            // index serves both the active and the reactive array.
            const auto index = size_t(archive::monthIndex(m, t));
            setCount(t, m, storedText(row.active[index]));
            // Reactive tariff t goes to column t + 5, so T1 lands in column 6 and T4 in column 9.
            setCount(t + kReactiveColumn - 1, m, storedText(row.reactive[index]));
        }
    }
    fitColumns();
    m_title->setText(QStringLiteral("Счетчик № %1, из архива").arg(row.factory));
}

}  // namespace vilt::app
