#pragma once
// A day's profile values the archive tests store and expect back.

#include <QList>
#include <QTest>
#include <array>
#include <optional>

#include "archive/archive.h"

namespace vilt::test {

using Slots = archive::ProfileCounts;

// Slot k holds base + k/4 kW·h: distinct, and exact in binary once stored.
inline Slots slotValues(int64_t base) {
    Slots counts{};
    for (int k = 0; k < link::kProfileSlotCount; ++k) counts[k] = base * 100 + k * 25;
    return counts;
}

// The values the archive gives back for stored counts.
inline std::array<std::optional<double>, link::kProfileSlotCount> stored(const Slots& counts) {
    std::array<std::optional<double>, link::kProfileSlotCount> result;
    for (int k = 0; k < link::kProfileSlotCount; ++k) result[k] = double(counts[k]) / 100;
    return result;
}

// Rows of srez numbered by their day: day n is 2024-01-0n, with the given numbers.
inline void seedProfiles(archive::Archive& archive, const QList<qint64>& numbers) {
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(archive.storeProfile(QDate(2024, 1, i + 1), numbers[i], slotValues(i)).status,
                 archive::StoreStatus::Stored);
}

}  // namespace vilt::test
