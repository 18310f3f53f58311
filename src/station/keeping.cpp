/*
 * Builds the callbacks that store what a read produced: a month keeper for month-end counters and
 * a day keeper for one profile day, each bound to one archive and one factory number. Both give an
 * empty function when no archive is given. Each turns the archive's StoreResult into ops::Kept
 * through keptAs.
 */
#include "station/keeping.h"

#include <algorithm>

#include "ops/energy.h"
#include "ops/profile.h"

namespace vilt::station {

namespace {

// Stored sets stored; NotCreated adds the archive's note; Failed carries its error. Any other
// status leaves Kept as it was built.
ops::Kept keptAs(const archive::StoreResult& stored) {
    ops::Kept kept;
    kept.stored = stored.status == archive::StoreStatus::Stored;
    if (stored.status == archive::StoreStatus::NotCreated) kept.notes << archive::kNotCreated;
    if (stored.status == archive::StoreStatus::Failed) kept.failure = stored.error;
    return kept;
}

}  // namespace

ops::MonthKeeper monthKeeper(archive::Archive* archive, qint64 factory) {
    if (!archive) return {};
    return
        [archive, factory](const std::array<std::optional<ops::Counts>, link::kMonthCount>& read) {
            QList<archive::Archive::MonthValues> months;
            for (int month = 1; month <= link::kMonthCount; ++month) {
                const auto& counts = read[static_cast<size_t>(month - 1)];
                // Months not read are left out, so the archive receives only the months that have
                // counts, numbered from 1.
                if (!counts) continue;
                archive::MonthCounts kept{};
                std::copy(counts->begin(), counts->end(), kept.begin());
                months.append({month, kept});
            }
            return keptAs(archive->storeMonths(factory, months));
        };
}

ops::DayKeeper dayKeeper(archive::Archive* archive, qint64 factory) {
    if (!archive) return {};
    return [archive, factory](const QDate& day, const ops::ProfileWords& words) {
        archive::ProfileCounts counts{};
        // Only the energy part of each word, via slotHundredths, is stored; slotHundredths is the
        // same conversion the sheets use.
        for (size_t k = 0; k < counts.size(); ++k) counts[k] = ops::slotHundredths(words[k]);
        return keptAs(archive->storeProfile(day, factory, counts));
    };
}

}  // namespace vilt::station
