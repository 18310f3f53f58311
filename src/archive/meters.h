#pragma once
// What the archive knows of each meter, as plain values for a page or a listing: the meters
// with their last visit, the days stored for one, and its consumption month by month.

#include <QDate>
#include <QList>
#include <array>
#include <optional>

#include "archive/visits.h"
#include "link/counts.h"

namespace vilt::archive {

struct MonthRow;

// A meter with stored days, month-end readings or visits.
struct KnownMeter {
    qint64 factory = 0;
    int storedDays = 0;
    std::optional<QDate> lastDay;          // the newest stored profile day
    bool monthReadings = false;            // a row in "12_month"
    std::optional<VisitRecord> lastVisit;  // the latest by time (of one second, the last stored)

    bool operator==(const KnownMeter&) const = default;
};

// The energy of one calendar month by tariff: its month-end reading less the one of the month
// before, in kW·h. None where either reading is missing or out of its place (see useByMonth),
// or the later one is below the earlier: no such difference is a consumption.
struct MonthUse {
    int month = 0;  // 1 = January … 12 = December
    std::array<std::optional<double>, link::kTariffCount> energy;

    bool operator==(const MonthUse&) const = default;
};

// The twelve months of a row in the order they passed, the oldest first. The row holds one
// reading per calendar month and no year; a counter only grows, so the newest month is the one
// of the greatest total of its tariffs (of equal ones, the one after which they fall back).
// Without a fall the months go January to December. A month whose total is below one that
// passed before it kept a reading of an earlier year (a read that missed it): it counts as not
// read. The oldest month has no reading before it in the row, so no consumption.
QList<MonthUse> useByMonth(const MonthRow& row);

}  // namespace vilt::archive
