/*
 * Builds the exported tables as Sheet values: a list of column headings and rows of Cell, filled
 * from archive rows, meter reads, journals, visit records and round results. Each public function
 * starts a Sheet with its heading, then appends one row per record, per half-hour slice or per
 * month. The helpers in the anonymous namespace supply the shared parts: the first five profile
 * columns, blank-or-number cells for archived values, and tariff counters with their total. A
 * missing value becomes a default Cell, so later columns keep their place. Stored profiles and
 * month readings also come as a heading plus per-item rows, so a caller can write a table item by
 * item; the whole-sheet overloads just concatenate those rows.
 */
#include "sheet/sheets.h"

#include <array>

#include "ops/number_text.h"
#include "ops/profile.h"

namespace vilt::sheet {

namespace {

// The six columns both profile sheets share; withStatus adds a seventh for the status cell that
// the read-profile sheet appends to each of its rows.
QStringList profileHeading(bool withStatus) {
    QStringList heading{QStringLiteral("Заводской номер"), QStringLiteral("Сутки"),
                        QStringLiteral("№"),               QStringLiteral("Время"),
                        QStringLiteral("Дата"),            QStringLiteral("А+, кВт*ч")};
    if (withStatus) heading << QStringLiteral("Статус");
    return heading;
}

// The time each slice ends, the same every day: written once, not once a row.
const QString& endTime(int k) {
    // Filled once, on the first call, by the lambda; C++ static initialisation makes that first
    // fill happen only once even with several threads. Any fixed date serves, because only the
    // time of day is kept.
    static const std::array<QString, link::kProfileSlotCount> texts = [] {
        std::array<QString, link::kProfileSlotCount> all;
        for (int slot = 0; slot < link::kProfileSlotCount; ++slot)
            all[size_t(slot)] =
                ops::slotLabel(QDate(2000, 1, 1), slot).end.toString(QStringLiteral("H:mm"));
        return all;
    }();
    // k must lie in 0 … kProfileSlotCount - 1; it indexes the array directly.
    return texts[size_t(k)];
}

QList<Cell> slotRow(qint64 factory, const QDate& day, int k, const Cell& value) {
    // Only the last slice takes its end date from slotLabel, since its end may fall on another
    // date; every earlier slice ends on day itself.
    const QDate ends = k == link::kProfileSlotCount - 1 ? ops::slotLabel(day, k).date : day;
    return {Cell::integer(factory), Cell::date(day), Cell::integer(k),
            Cell::text(endTime(k)),  Cell::date(ends),  value};
}

// An archived value becomes a number cell through storedText; when storedText gives nothing, the
// cell is left blank rather than set to zero.
Cell stored(const std::optional<double>& value) {
    const std::optional<QString> text = ops::storedText(value);
    return text ? Cell::number(*text) : Cell();
}

// One hundredths cell per counter, in order, then the total from countTotal; energySheet puts
// these after its label cell, to fill its tariff and sum columns.
QList<Cell> countCells(const ops::Counts& counts) {
    QList<Cell> cells;
    for (const int32_t count : counts) cells << Cell::hundredths(count);
    cells << Cell::hundredths(ops::countTotal(counts));
    return cells;
}

}  // namespace

QStringList storedProfileHeading() {
    return profileHeading(false);
}

QList<QList<Cell>> storedProfileRows(const archive::ProfileRow& day) {
    QList<QList<Cell>> rows;
    // One row per slice, so the final size is known in advance.
    rows.reserve(link::kProfileSlotCount);
    for (int k = 0; k < link::kProfileSlotCount; ++k)
        rows << slotRow(day.factory, day.day, k, stored(day.values[size_t(k)]));
    return rows;
}

// Days keep the list's order, each contributing kProfileSlotCount rows.
Sheet profileSheet(const QList<archive::ProfileRow>& days) {
    Sheet sheet{storedProfileHeading(), {}};
    for (const archive::ProfileRow& day : days) sheet.rows << storedProfileRows(day);
    return sheet;
}

Sheet profileSheet(const QList<ops::ProfileOutcome>& days) {
    Sheet sheet{profileHeading(true), {}};
    for (const ops::ProfileOutcome& day : days) {
        // A day whose words were not read adds no rows at all, not a block of blank ones.
        if (!day.words) continue;
        for (int k = 0; k < link::kProfileSlotCount; ++k) {
            // Each slice's word carries both its energy (slotHundredths) and whether the slice is
            // complete (slotComplete), which becomes the status column.
            const uint16_t word = (*day.words)[size_t(k)];
            QList<Cell> row =
                slotRow(day.factory, day.day, k, Cell::hundredths(ops::slotHundredths(word)));
            row << Cell::text(ops::slotStatusText(ops::slotComplete(word)));
            sheet.rows << row;
        }
    }
    return sheet;
}

// 2 + 2 × kTariffCount columns, all active tariffs before all reactive ones; with four tariffs,
// ten columns.
QStringList monthHeading() {
    QStringList heading{QStringLiteral("Заводской номер"), QStringLiteral("Месяц")};
    for (int t = 1; t <= link::kTariffCount; ++t) heading << QStringLiteral("Т%1, кВт*ч").arg(t);
    for (int t = 1; t <= link::kTariffCount; ++t)
        heading << QStringLiteral("Т%1 реактив, квар*ч").arg(t);
    return heading;
}

// Every month from 1 to kMonthCount gets a row, even one with nothing stored, whose cells then
// stay blank. monthIndex(m, t) gives the place of month m and tariff t in both the active and the
// reactive array.
QList<QList<Cell>> monthRows(const archive::MonthRow& row) {
    QList<QList<Cell>> rows;
    for (int m = 1; m <= link::kMonthCount; ++m) {
        QList<Cell> cells{Cell::integer(row.factory), Cell::integer(m)};
        for (int t = 1; t <= link::kTariffCount; ++t)
            cells << stored(row.active[size_t(archive::monthIndex(m, t))]);
        for (int t = 1; t <= link::kTariffCount; ++t)
            cells << stored(row.reactive[size_t(archive::monthIndex(m, t))]);
        rows << cells;
    }
    return rows;
}

Sheet monthSheet(const QList<archive::MonthRow>& rows) {
    Sheet sheet{monthHeading(), {}};
    for (const archive::MonthRow& row : rows) sheet.rows << monthRows(row);
    return sheet;
}

Sheet monthSheet(qint64 factory, const ops::EnergyOutcome& read) {
    // An empty list gives just the heading, so this sheet's columns match the archive sheet's.
    Sheet sheet = monthSheet(QList<archive::MonthRow>{});
    for (int m = 1; m <= link::kMonthCount; ++m) {
        QList<Cell> cells{Cell::integer(factory), Cell::integer(m)};
        // months is 0-based, so month m is at m - 1; a month not read gives blank tariff cells.
        const auto& counts = read.months[size_t(m - 1)];
        for (int t = 1; t <= link::kTariffCount; ++t)
            cells << (counts ? Cell::hundredths((*counts)[size_t(t - 1)]) : Cell());
        // Reactive columns are always blank here, padding each row to the heading's width.
        for (int t = 1; t <= link::kTariffCount; ++t) cells << Cell();
        sheet.rows << cells;
    }
    return sheet;
}

Sheet energySheet(const ops::EnergyOutcome& read) {
    Sheet sheet{{QStringLiteral("Энергия"), QStringLiteral("Т1"), QStringLiteral("Т2"),
                 QStringLiteral("Т3"), QStringLiteral("Т4"), QStringLiteral("Сумма")},
                {}};
    // Rows appear only for counters that were read; a read with neither gives a heading and no
    // rows.
    if (read.active) sheet.rows << QList<Cell>{Cell::text(QStringLiteral("Активная, кВт*ч"))} +
                                       countCells(*read.active);
    if (read.reactive)
        sheet.rows << QList<Cell>{Cell::text(QStringLiteral("Реактивная, квар*ч"))} +
                          countCells(*read.reactive);
    return sheet;
}

Sheet journalSheet(const ops::Journals& journals) {
    Sheet sheet{{QStringLiteral("Журнал"), QStringLiteral("№"), QStringLiteral("Дата и время")},
                {}};
    // For each journal in turn, journalRows yields its valid event times and an error text. Events
    // are numbered from 1 in the journal's order. A non-empty error adds one more row, after the
    // events, with the number column blank.
    for (int j = 0; j < ops::kJournalCount; ++j) {
        const QString& name = ops::journalNames()[size_t(j)];
        const ops::JournalRows rows = ops::journalRows(journals[size_t(j)]);
        for (int n = 0; n < rows.events.size(); ++n)
            sheet.rows << QList<Cell>{Cell::text(name), Cell::integer(n + 1),
                                      Cell::dateTime(rows.events[n])};
        if (!rows.error.isEmpty())
            sheet.rows << QList<Cell>{Cell::text(name), Cell(), Cell::text(rows.error)};
    }
    return sheet;
}

Sheet visitsSheet(const QList<archive::VisitRecord>& visits) {
    Sheet sheet{{QStringLiteral("Время"), QStringLiteral("Станция"),
                 QStringLiteral("Заводской номер"), QStringLiteral("Метка"),
                 QStringLiteral("Результат"), QStringLiteral("Смещение часов, с"),
                 QStringLiteral("Энергия, кВт*ч")},
                {}};
    // One row per record, in the list's order; an absent clock offset or energy gives a blank
    // cell.
    for (const archive::VisitRecord& visit : visits)
        sheet.rows << QList<Cell>{Cell::dateTime(visit.visited),
                                  Cell::text(visit.station),
                                  Cell::integer(visit.factory),
                                  Cell::text(visit.label),
                                  Cell::text(visit.result),
                                  visit.offset ? Cell::integer(*visit.offset) : Cell(),
                                  visit.energy ? Cell::hundredths(*visit.energy) : Cell()};
    return sheet;
}

Sheet metersSheet(const QList<archive::KnownMeter>& meters) {
    Sheet sheet{{QStringLiteral("Заводской номер"), QStringLiteral("Дней срезов"),
                 QStringLiteral("Последний день"), QStringLiteral("Показания за месяцы"),
                 QStringLiteral("Последнее посещение"), QStringLiteral("Станция"),
                 QStringLiteral("Результат")},
                {}};
    for (const archive::KnownMeter& meter : meters) {
        // The month-readings column holds a fixed word when readings exist and an empty text
        // otherwise.
        QList<Cell> row{Cell::integer(meter.factory), Cell::integer(meter.storedDays),
                        meter.lastDay ? Cell::date(*meter.lastDay) : Cell(),
                        Cell::text(meter.monthReadings ? QStringLiteral("есть") : QString())};
        // A meter never visited gets a four-cell row; the three visit columns are left off, not
        // filled blank.
        if (meter.lastVisit)
            row << Cell::dateTime(meter.lastVisit->visited) << Cell::text(meter.lastVisit->station)
                << Cell::text(meter.lastVisit->result);
        sheet.rows << row;
    }
    return sheet;
}

Sheet monthUseSheet(qint64 factory, const QList<archive::MonthUse>& uses) {
    Sheet sheet{{QStringLiteral("Заводской номер"), QStringLiteral("Месяц"),
                 QStringLiteral("Т1, кВт*ч"), QStringLiteral("Т2, кВт*ч"),
                 QStringLiteral("Т3, кВт*ч"), QStringLiteral("Т4, кВт*ч"),
                 QStringLiteral("Всего, кВт*ч")},
                {}};
    for (const archive::MonthUse& use : uses) {
        QList<Cell> row{Cell::integer(factory), Cell::integer(use.month)};
        // sum stays empty until a tariff has energy and then adds only the tariffs present. For
        // example, T1 2.5, T2 absent and T3 1.0 give 3.5; with every tariff absent, the total cell
        // is blank, not 0.
        std::optional<double> sum;
        for (const auto& energy : use.energy) {
            row << stored(energy);
            if (energy) sum = sum.value_or(0) + *energy;
        }
        // The total goes last, after one cell per entry of use.energy.
        sheet.rows << (row << stored(sum));
    }
    return sheet;
}

Sheet storedDaysSheet(qint64 factory, const QList<QDate>& days) {
    Sheet sheet{{QStringLiteral("Заводской номер"), QStringLiteral("Сутки")}, {}};
    // One row per day, each repeating the factory number.
    for (const QDate& day : days) sheet.rows << QList<Cell>{Cell::integer(factory), Cell::date(day)};
    return sheet;
}

Sheet roundSheet(const QList<station::MeterResult>& results) {
    Sheet summary{{QStringLiteral("Строка файла"), QStringLiteral("Метка"),
                   QStringLiteral("Заводской номер"), QStringLiteral("Энергия, кВт*ч"),
                   QStringLiteral("Смещение часов, с"), QStringLiteral("Результат")},
                  {}};
    // One row per result, in the list's order; factory, energy and offset, when absent, become
    // blank cells.
    for (const station::MeterResult& r : results)
        summary.rows << QList<Cell>{Cell::integer(r.line),
                                    Cell::text(r.label),
                                    r.factory ? Cell::integer(*r.factory) : Cell(),
                                    r.energy ? Cell::hundredths(*r.energy) : Cell(),
                                    r.offset ? Cell::integer(*r.offset) : Cell(),
                                    Cell::text(r.result)};
    return summary;
}

}  // namespace vilt::sheet
