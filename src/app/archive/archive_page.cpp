/*
 * Builds the «Архив» page: a grid of the archive's meters, a grid of the chosen meter's visits, a
 * monthly consumption chart, and a column with a calendar and a list of stored days plus the
 * buttons. refresh reloads the meters and keeps the chosen factory number selected while it is
 * still listed. chooseMeter either clears everything or passes the factory to showMeter, which
 * reads use, visits and stored days and stops at the first read that fails. After each read,
 * failed() asks the archive for an error and shows it through the presenter. Every slot runs
 * inside m_services.guard.handle.
 */
#include "app/archive/archive_page.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>

#include "app/archive/use_chart.h"
#include "app/frame/csv_export.h"
#include "app/widgets/clock_text.h"
#include "app/widgets/string_grid.h"
#include "sheet/sheets.h"

namespace vilt::app {

namespace {

// The last enumerator of each enum is the column count handed to StringGrid.
enum MeterColumn { kFactory, kVisited, kResult, kDays, kMeterColumns };
enum VisitColumn { kWhen, kStation, kVisitResult, kVisitColumns };

QString visitTime(const QDateTime& time) {
    return dateText(time.date()) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm"));
}

QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

ArchivePage::ArchivePage(Services& services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    m_meters = new StringGrid(QStringLiteral("archiveMeters"), kMeterColumns, 1, this);
    m_meters->setHeadings({QStringLiteral("Зав. №"), QStringLiteral("Посещение"),
                           QStringLiteral("Результат"), QStringLiteral("Дней")});
    m_meters->setColumnWidths({64, 108, 100, 36});
    m_meters->setWordWrap(false);
    m_meters->setRowHeights(18);
    m_meters->setSelectionMode(QAbstractItemView::SingleSelection);
    m_meters->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_meters->setAccessibleName(QStringLiteral("Счетчики в архиве"));
    // currentCellChanged passes the new row first; the lambda takes only that.
    connect(m_meters, &QTableWidget::currentCellChanged, this,
            [this](int row) { m_services.guard.handle([this, row] { chooseMeter(row); }); });
    m_visits = new StringGrid(QStringLiteral("archiveVisits"), kVisitColumns, 1, this);
    m_visits->setHeadings(
        {QStringLiteral("Время"), QStringLiteral("Станция"), QStringLiteral("Результат")});
    m_visits->setColumnWidths({108, 70, 130});
    m_visits->setWordWrap(false);
    m_visits->setRowHeights(18);
    m_visits->setAccessibleName(QStringLiteral("Посещения счетчика"));
    m_chart = new UseChart(this);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(caption(QStringLiteral("Счетчики в архиве"), m_meters, this));
    left->addWidget(m_meters, 3);
    left->addWidget(caption(QStringLiteral("Посещения"), m_visits, this));
    left->addWidget(m_visits, 2);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(left, 0);
    layout->addWidget(m_chart, 1);
    layout->addLayout(buildDaysColumn(), 0);
    // The sum of the four column widths set above, plus 20.
    m_meters->setMinimumWidth(64 + 108 + 100 + 36 + 20);
    m_visits->setMinimumWidth(m_meters->minimumWidth());
}

// The calendar of stored days and the same days as a list, for a screen reader; then the
// page's buttons.
QLayout* ArchivePage::buildDaysColumn() {
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("storedDaysCalendar"));
    // A fixed Russian locale, so the names of days and months match the page's language.
    m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setAccessibleName(QStringLiteral("Дни со срезами"));
    // The keyboard lands on the calendar's table of days: a screen reader names that.
    if (auto* days = m_calendar->findChild<QAbstractItemView*>())
        days->setAccessibleName(m_calendar->accessibleName());
    m_calendar->setToolTip(
        QStringLiteral("Дни со срезами выделены; Enter или двойной щелчок "
                       "открывает день на странице «Срезы»"));
    connect(m_calendar, &QCalendarWidget::activated, this,
            [this](const QDate& day) { m_services.guard.handle([this, day] { openDay(day); }); });
    m_dayList = new QComboBox(this);
    m_dayList->setObjectName(QStringLiteral("storedDayList"));
    m_dayList->setAccessibleName(QStringLiteral("Дни со срезами"));
    // Choosing in the list only moves the calendar's selection; a day opens through Открыть or by
    // activating it in the calendar. The -1 that clear() emits fails the range check.
    connect(m_dayList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < m_days.size()) m_calendar->setSelectedDate(m_days[index]);
    });
    auto* open = new QPushButton(QStringLiteral("Открыть"), this);
    open->setObjectName(QStringLiteral("openStoredDay"));
    open->setAccessibleName(QStringLiteral("Открыть день на странице Срезы"));
    connect(open, &QPushButton::clicked, this,
            [this] { m_services.guard.handle([this] { openDay(m_calendar->selectedDate()); }); });
    auto* refresh = new QPushButton(QStringLiteral("Обновить"), this);
    refresh->setObjectName(QStringLiteral("refreshArchive"));
    connect(refresh, &QPushButton::clicked, this,
            [this] { m_services.guard.handle([this] { this->refresh(); }); });
    // The sheets are built when the button is used, from what the page holds at that moment.
    auto* csv = csvButton(
        QStringLiteral("archiveCsv"), QStringLiteral("архив.csv"), m_services.presenter,
        [this]() -> std::optional<QList<sheet::Sheet>> { return sheets(); }, this);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("archiveNote"));
    m_note->setWordWrap(true);

    auto* column = new QGridLayout;
    column->setSpacing(3);
    column->addWidget(m_calendar, 0, 0, 1, 2);
    column->addWidget(m_dayList, 1, 0);
    column->addWidget(open, 1, 1);
    column->addWidget(refresh, 2, 0);
    column->addWidget(csv, 2, 1);
    column->addWidget(m_note, 3, 0, 1, 2);
    // Row 3 takes the spare height, so a long note wraps downward instead of pushing the calendar.
    column->setRowStretch(3, 1);
    return column;
}

void ArchivePage::refresh() {
    m_known = m_services.archive.knownMeters();
    if (failed()) return;
    // With the grid's signals blocked, refilling and reselecting do not call chooseMeter for each
    // change; it is called once at the end instead.
    const QSignalBlocker quiet(m_meters);
    m_meters->setDataRows(int(m_known.size()));
    // The first row is the default; the row whose factory equals m_chosen overrides it. For
    // example, if m_chosen is 1234 and that meter is now at row 5, row 5 is chosen; if it is gone,
    // row 0; with no meters, -1, which clears the page.
    int chosenRow = m_known.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_known.size(); ++i) {
        const archive::KnownMeter& meter = m_known[i];
        m_meters->setCell(kFactory, i + 1, QString::number(meter.factory));
        // A meter without a last visit gets no visited or result cell written.
        if (meter.lastVisit) {
            m_meters->setCell(kVisited, i + 1, visitTime(meter.lastVisit->visited));
            m_meters->setCell(kResult, i + 1, meter.lastVisit->result);
            m_meters->item(i, kResult)->setToolTip(meter.lastVisit->result);
        }
        m_meters->setCell(kDays, i + 1, QString::number(meter.storedDays));
        if (meter.factory == m_chosen) chosenRow = i;
    }
    m_note->setText(m_known.isEmpty() ? QStringLiteral("В архиве нет счетчиков") : QString());
    if (chosenRow >= 0) m_meters->setCurrentCell(chosenRow, kFactory);
    // Called even when the row did not change, so the visits, chart and days are read again.
    chooseMeter(chosenRow);
}

std::optional<qint64> ArchivePage::chosenMeter() const {
    return m_chosen;
}

void ArchivePage::chooseMeter(int row) {
    // An out-of-range row, including -1, clears m_chosen as well, so sheets() then gives the
    // meters sheet alone.
    if (row < 0 || row >= m_known.size()) {
        m_chosen.reset();
        m_use.clear();
        m_visitRows.clear();
        m_visits->setDataRows(0);
        m_chart->clear();
        showDays({});
        return;
    }
    showMeter(m_known[row].factory);
}

void ArchivePage::showMeter(qint64 factory) {
    // m_chosen is set before the reads, so it stays set even when one of them fails.
    m_chosen = factory;
    m_use = m_services.archive.monthlyUse(factory);
    if (failed()) return;
    m_visitRows = m_services.archive.visits(factory, std::nullopt, std::nullopt);
    if (failed()) return;
    const QList<QDate> days = m_services.archive.storedDays(factory);
    if (failed()) return;
    if (m_use.isEmpty())
        m_chart->clear();
    else
        m_chart->showUse(factory, m_use);
    // The newest visit first.
    const int count = int(m_visitRows.size());
    m_visits->setDataRows(count);
    for (int i = 0; i < count; ++i) {
        // Rows are filled from the list's end: with three visits, the grid shows them in the order
        // 2, 1, 0.
        const archive::VisitRecord& visit = m_visitRows[count - 1 - i];
        m_visits->setCell(kWhen, i + 1, visitTime(visit.visited));
        m_visits->setCell(kStation, i + 1, visit.station);
        m_visits->setCell(kVisitResult, i + 1, visit.result);
        m_visits->item(i, kVisitResult)->setToolTip(visit.result);
    }
    showDays(days);
}

// Stored days stand out in the calendar, which opens on the newest; the list has them too.
void ArchivePage::showDays(const QList<QDate>& days) {
    // The old days get the default format back before m_days is replaced; otherwise they would
    // stay highlighted.
    for (const QDate& day : std::as_const(m_days)) m_calendar->setDateTextFormat(day, {});
    m_days = days;
    QTextCharFormat stored;
    stored.setFontWeight(QFont::Bold);
    stored.setBackground(QColor(0x9c, 0xe6, 0x9c));
    for (const QDate& day : std::as_const(m_days)) m_calendar->setDateTextFormat(day, stored);
    // The list's signals are blocked while it is filled; the selection is then set on both widgets
    // directly.
    const QSignalBlocker quiet(m_dayList);
    m_dayList->clear();
    for (const QDate& day : std::as_const(m_days)) m_dayList->addItem(dateText(day));
    // With no stored days, the list stays empty and the calendar keeps its current selection.
    if (m_days.isEmpty()) return;
    m_dayList->setCurrentIndex(int(m_days.size()) - 1);
    m_calendar->setSelectedDate(m_days.last());
}

void ArchivePage::openDay(const QDate& day) {
    // Activating a day that is not highlighted, or any day with no meter chosen, only sets the
    // note.
    if (!m_chosen || !m_days.contains(day)) {
        m_note->setText(QStringLiteral("За %1 срезов в архиве нет").arg(dateText(day)));
        return;
    }
    m_note->clear();
    emit dayChosen(*m_chosen, day);
}

bool ArchivePage::failed() {
    const QString error = m_services.archive.error();
    // An empty error text means the last read succeeded.
    if (error.isEmpty()) return false;
    m_services.presenter.message(error);
    return true;
}

QList<sheet::Sheet> ArchivePage::sheets() const {
    QList<sheet::Sheet> tables{sheet::metersSheet(m_known)};
    // Without a chosen meter, only the meters sheet is exported.
    if (!m_chosen) return tables;
    return tables << sheet::monthUseSheet(*m_chosen, m_use) << sheet::visitsSheet(m_visitRows)
                  << sheet::storedDaysSheet(*m_chosen, m_days);
}

}  // namespace vilt::app
