#pragma once
// The tables a user hands on, as sheets: the same columns from the window and from the
// command line. Energy in kW·h (kvar·h), exact to the hundredth.

#include <QList>

#include "archive/archive.h"
#include "archive/visits.h"
#include "ops/events.h"
#include "ops/readings.h"
#include "sheet/csv.h"
#include "station/meter_result.h"

namespace vilt::sheet {

// Stored profile days, a row per half hour as the profile grid shows it: factory number, the
// day, the slice (0 … 47), the time and date it ends, the energy.
Sheet profileSheet(const QList<archive::ProfileRow>& days);
// The same, a day at a time, for a table written as its days are read.
QStringList storedProfileHeading();
QList<QList<Cell>> storedProfileRows(const archive::ProfileRow& day);
// Days read from the meter, a row per half hour, with whether the slice is whole.
Sheet profileSheet(const QList<ops::ProfileOutcome>& days);

// Month-end readings, a row per meter and month: T1 … T4 active, then reactive.
Sheet monthSheet(const QList<archive::MonthRow>& rows);
// The same, a meter at a time.
QStringList monthHeading();
QList<QList<Cell>> monthRows(const archive::MonthRow& row);
// The month-end readings a read got, the same columns: the months not read, and reactive,
// empty.
Sheet monthSheet(qint64 factory, const ops::EnergyOutcome& read);

// The counters read: a row each for active and (when read) reactive, T1 … T4 and the sum.
Sheet energySheet(const ops::EnergyOutcome& read);

// The journals, a row per event: journal, its number in the journal, date and time. A
// journal with a record that is no real time gets a row with the reason instead.
Sheet journalSheet(const ops::Journals& journals);

// The record of visits, by time.
Sheet visitsSheet(const QList<archive::VisitRecord>& visits);

// The meters an archive knows: factory number, stored days and the newest, whether it has
// month-end readings, and its last visit (time, station, result).
Sheet metersSheet(const QList<archive::KnownMeter>& meters);
// A meter's consumption month by month, the oldest first: the month (1 … 12), T1 … T4 and
// their sum (of the tariffs it has).
Sheet monthUseSheet(qint64 factory, const QList<archive::MonthUse>& uses);
// The days stored for a meter.
Sheet storedDaysSheet(qint64 factory, const QList<QDate>& days);

// A round's summary, a row per line of its file: the line, label, factory number, energy,
// clock offset and result.
Sheet roundSheet(const QList<station::MeterResult>& results);

}  // namespace vilt::sheet
