// The meters an archive knows and what it holds of each, read with a few grouped queries in
// SQL that every engine runs as written.

#include <QMap>
#include <QSqlQuery>

#include "archive/archive.h"
#include "archive/connection.h"

namespace vilt::archive {

namespace {

QDate day(const QVariant& value) {
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// A month's readings add up to its total; none when it has no reading at all.
std::optional<double> total(const MonthRow& row, int month) {
    std::optional<double> sum;
    for (int t = 1; t <= link::kTariffCount; ++t)
        if (const auto& value = row.active[size_t(monthIndex(month, t))])
            sum = sum.value_or(0) + *value;
    return sum;
}

// The total of the next month after `month` that has one.
std::optional<double> nextTotal(const MonthRow& row, int month) {
    for (int step = 1; step < link::kMonthCount; ++step)
        if (const auto there = total(row, (month - 1 + step) % link::kMonthCount + 1)) return there;
    return std::nullopt;
}

// The month of the greatest total, of equal ones the one the readings fall back after; none
// when they never fall (one month, or all alike).
std::optional<int> newestMonth(const MonthRow& row) {
    std::optional<int> newest;
    double greatest = 0;
    bool falls = false;
    for (int m = 1; m <= link::kMonthCount; ++m) {
        const auto here = total(row, m);
        if (!here) continue;
        const auto next = nextTotal(row, m);
        const bool fallsHere = next && *next < *here;
        if (!newest || *here > greatest || (*here == greatest && fallsHere && !falls)) {
            newest = m;
            greatest = *here;
            falls = fallsHere;
        }
    }
    return falls ? newest : std::nullopt;
}

}  // namespace

QList<MonthUse> useByMonth(const MonthRow& row) {
    const int newest = newestMonth(row).value_or(link::kMonthCount);
    // In the order they passed; a reading below one before it is older than its place says.
    std::array<bool, link::kMonthCount + 1> sound{};
    std::optional<double> highest;
    QList<MonthUse> months;
    for (int i = 1; i <= link::kMonthCount; ++i) {
        const int month = (newest - 1 + i) % link::kMonthCount + 1;
        const auto here = total(row, month);
        sound[size_t(month)] = here && (!highest || *here >= *highest);
        if (sound[size_t(month)]) highest = here;
        const int before = (month + link::kMonthCount - 2) % link::kMonthCount + 1;
        MonthUse use{month, {}};
        for (int t = 1; t <= link::kTariffCount && i > 1; ++t) {
            const auto& now = row.active[size_t(monthIndex(month, t))];
            const auto& then = row.active[size_t(monthIndex(before, t))];
            if (sound[size_t(month)] && sound[size_t(before)] && now && then && *now >= *then)
                use.energy[size_t(t - 1)] = *now - *then;
        }
        months << use;
    }
    return months;
}

QList<KnownMeter> Archive::knownMeters() {
    QMap<qint64, KnownMeter> meters;
    const auto meter = [&meters](const QVariant& factory) -> KnownMeter& {
        KnownMeter& known = meters[factory.toLongLong()];
        known.factory = factory.toLongLong();
        return known;
    };
    bool visits = false;
    const bool whole =
        read(QStringLiteral("SELECT Zav_N, COUNT(*), MAX(Data) FROM srez GROUP BY Zav_N"), {},
             [&](const QSqlQuery& q) {
                 KnownMeter& known = meter(q.value(0));
                 known.storedDays = q.value(1).toInt();
                 known.lastDay = day(q.value(2));
             }) &&
        read(QStringLiteral("SELECT Zav_N FROM %1").arg(connection_->monthTable()), {},
             [&](const QSqlQuery& q) { meter(q.value(0)).monthReadings = true; }) &&
        read(connection_->tableCount(), {QStringLiteral("visits")},
             [&](const QSqlQuery& q) { visits = q.value(0).toInt() > 0; }) &&
        // The visits of each meter's latest second, in stored order: the last of them stays.
        (!visits ||
         read(QStringLiteral("SELECT v.Visited, v.Station, v.Zav_N, v.Label, v.Result, "
                             "v.Offset_s, v.Energy FROM visits v JOIN (SELECT Zav_N, "
                             "MAX(Visited) AS Latest FROM visits GROUP BY Zav_N) l ON v.Zav_N "
                             "= l.Zav_N AND v.Visited = l.Latest ORDER BY v.Seq"),
              {}, [&](const QSqlQuery& q) { meter(q.value(2)).lastVisit = visitRecord(q); }));
    if (!whole) return {};
    return meters.values();
}

QList<QDate> Archive::storedDays(qint64 factory) {
    QList<QDate> days;
    if (!read(QStringLiteral("SELECT Data FROM srez WHERE Zav_N = ? ORDER BY Data"),
              {qlonglong(factory)}, [&](const QSqlQuery& q) { days << day(q.value(0)); }))
        days.clear();
    return days;
}

QList<MonthUse> Archive::monthlyUse(qint64 factory) {
    const QList<MonthRow> rows = months(factory);
    if (rows.isEmpty()) return {};
    return useByMonth(rows.first());
}

}  // namespace vilt::archive
