#pragma once
// A day's profile values the archive tests store and expect back.

#include <QFile>
#include <QList>
#include <QtEndian>
#include <cstring>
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

// The day damaged by makeDamagedInside.
inline const QDate kDamagedDay(2024, 4, 10);

// An archive file at path with 200 days of meter 7 from 2024-01-01, then the page of srez
// that holds kDamagedDay zeroed, as a failing disk leaves it: deep inside the table, neither
// its root nor on the way to its last row. False when the page was not found.
inline bool makeDamagedInside(const QString& path) {
    const int marked = int(QDate(2024, 1, 1).daysTo(kDamagedDay));
    {
        QString error;
        auto archive = archive::Archive::open(path, &error);
        if (!archive) return false;
        for (int d = 0; d < 200; ++d)
            if (archive->storeProfile(QDate(2024, 1, 1).addDays(d), 7,
                                      slotValues(d == marked ? 123456 : d))
                    .status != archive::StoreStatus::Stored)
                return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    QByteArray bytes = file.readAll();
    // Slot 1 of the marked day, 123456.25, as the table's record holds it: big-endian.
    const double value = 123456.25;
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray pattern(8, '\0');
    qToBigEndian(bits, pattern.data());
    const qsizetype at = bytes.indexOf(pattern);
    const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    if (at < pageSize) return false;
    const qsizetype page = at / pageSize * pageSize;
    bytes.replace(page, pageSize, QByteArray(pageSize, '\0'));
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

}  // namespace vilt::test
