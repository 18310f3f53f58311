#pragma once
// A meter's month-end readings over more than a year, stored a month at a time as reads store
// them, so that the latest months take the places of the first ones: what the archive then
// holds of each month, and what each month used.

#include <QList>

#include "archive/archive.h"
#include "link/counts.h"

namespace vilt::test {

// The readings in the order the months passed, the first a January; each month and tariff
// adds its own amount (hundredths), different for each meter.
inline QList<archive::MonthCounts> monthHistory(qint64 factory, int months) {
    QList<archive::MonthCounts> readings;
    archive::MonthCounts reading{};
    for (int i = 0; i < months; ++i) {
        for (int t = 0; t < link::kTariffCount; ++t)
            reading[size_t(t)] += 1000 + 137 * i + 53 * t + factory % 97;
        readings << reading;
    }
    return readings;
}

// Month 1 … 12 of the i-th reading of a history.
inline int monthOf(int i) {
    return i % link::kMonthCount + 1;
}

// Stores the history as reads do; false when a store failed.
inline bool storeHistory(archive::Archive& archive, qint64 factory,
                         const QList<archive::MonthCounts>& readings) {
    for (int i = 0; i < readings.size(); ++i)
        if (archive.storeMonth(factory, monthOf(i), readings[i]).status !=
            archive::StoreStatus::Stored)
            return false;
    return true;
}

// What the months the archive still holds used, the oldest first: the first of the twelve
// has no reading before it there.
inline QList<archive::MonthUse> expectedUse(const QList<archive::MonthCounts>& readings) {
    QList<archive::MonthUse> uses;
    const int first = int(readings.size()) - link::kMonthCount;
    for (int i = first; i < readings.size(); ++i) {
        archive::MonthUse use{monthOf(i), {}};
        for (int t = 0; i > first && t < link::kTariffCount; ++t)
            use.energy[size_t(t)] =
                double(readings[i][size_t(t)] - readings[i - 1][size_t(t)]) / 100;
        uses << use;
    }
    return uses;
}

}  // namespace vilt::test
