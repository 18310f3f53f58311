/*
 * Reads the shared round's state of every meter from the server archive and prints it as counts
 * per station plus a total, followed by the claims held now. The output is text, JSON or CSV.
 * summarise walks the states once and files each one under the station it counts for, keeping the
 * claimed ones aside. The three printers all take their columns from shownCounts, so every format
 * shows the counts in the same order whatever the enum's order. roundStatus reads nothing from the
 * server unless sharedRoundArchive accepts the options.
 */
#include "cli/round_status.h"

#include <QMap>
#include <array>

#include "archive/archive.h"
#include "archive/shared_round.h"
#include "cli/json.h"
#include "cli/meter_link.h"
#include "cli/output.h"
#include "cli/round_common.h"
#include "cli/table.h"

namespace vilt::cli {

namespace {

using archive::RoundMeterState;

// The station a meter counts for: a direct meter's own; a meter with a phone, the one that
// visited it last (none yet: any station's modem).
QString stationOf(const RoundMeterState& state) {
    // A meter without a phone hangs on its station's port, so it counts there whoever visited it.
    // A phoned meter nobody has visited yet has an empty visitedBy, which becomes the empty key.
    if (state.meter.phone.isEmpty()) return state.meter.station;
    return state.visitedBy;
}

// Shown for the empty station key in text and CSV; JSON writes null for it instead.
const QString kAnyModem = QStringLiteral("(any modem)");
const QStringList kStates{"waiting", "claimed", "done", "failed"};

// Counts by state, in RoundMeterState::State order.
using Counts = std::array<int, 4>;

// stations is a QMap, so rows come out sorted by station name, with the empty key (any modem)
// first; claims keeps the order of the states read.
struct Summary {
    QMap<QString, Counts> stations;
    Counts total{};
    QList<RoundMeterState> claims;
};

// Each state adds one to its station's slot and to the total's slot for its State value; for
// example a Claimed meter of station A raises A's and the total's Claimed count by one and is also
// copied into claims.
Summary summarise(const QList<RoundMeterState>& states) {
    Summary summary;
    for (const RoundMeterState& state : states) {
        // operator[] inserts a zero-filled Counts the first time a station is seen.
        Counts& counts = summary.stations[stationOf(state)];
        ++counts[size_t(state.state)];
        ++summary.total[size_t(state.state)];
        if (state.state == RoundMeterState::Claimed) summary.claims << state;
    }
    return summary;
}

// The columns every format shows: done, failed, waiting, claimed.
QList<int> shownCounts(const Counts& counts) {
    // Reorders the enum-indexed counts into the shown column order.
    return {counts[RoundMeterState::Done], counts[RoundMeterState::FailedForGood],
            counts[RoundMeterState::Waiting], counts[RoundMeterState::Claimed]};
}

QStringList countCells(const Counts& counts) {
    QStringList cells;
    for (const int count : shownCounts(counts)) cells << QString::number(count);
    return cells;
}

QString stationName(const QString& station) {
    return station.isEmpty() ? kAnyModem : printable(station);
}

QString since(const RoundMeterState& claim) {
    return claim.claimedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void printText(const Summary& summary) {
    QList<QStringList> table{{"station", "done", "failed", "waiting", "claimed"}};
    for (auto it = summary.stations.cbegin(); it != summary.stations.cend(); ++it)
        table << QStringList{stationName(it.key())} + countCells(it.value());
    table << QStringList{"total"} + countCells(summary.total);
    printTable(table, {1, 2, 3, 4});
    // One line per claim held now, giving the meter's line, label and factory number, who claimed
    // it and since when.
    for (const RoundMeterState& claim : summary.claims)
        out(QStringLiteral("line %1 %2 (%3): claimed by %4 since %5")
                .arg(claim.meter.line)
                .arg(printable(claim.meter.label))
                .arg(claim.meter.factory)
                .arg(printable(claim.claimedBy), since(claim)));
}

QString countsJson(const Counts& counts) {
    const QStringList cells = countCells(counts);
    // The cell indices follow shownCounts: 0 done, 1 failed, 2 waiting, 3 claimed.
    return QStringLiteral(R"("done":%1,"failed":%2,"waiting":%3,"claimed":%4)")
        .arg(cells[0], cells[1], cells[2], cells[3]);
}

void printJson(const Summary& summary) {
    QStringList stations, claims;
    for (auto it = summary.stations.cbegin(); it != summary.stations.cend(); ++it)
        stations << QStringLiteral(R"({"station":%1,%2})")
                        .arg(it.key().isEmpty() ? QStringLiteral("null") : jsonString(it.key()),
                             countsJson(it.value()));
    for (const RoundMeterState& claim : summary.claims)
        claims << QStringLiteral(R"({"line":%1,"factory":%2,"label":%3,"by":%4,"since":%5})")
                      .arg(QString::number(claim.meter.line),
                           QString::number(claim.meter.factory), jsonString(claim.meter.label),
                           jsonString(claim.claimedBy),
                           jsonString(claim.claimedAt.toString(Qt::ISODate)));
    out(QStringLiteral(R"({"stations":[%1],"total":{%2},"claims":[%3]})")
            .arg(stations.join(QLatin1Char(',')), countsJson(summary.total),
                 claims.join(QLatin1Char(','))));
}

void printCsv(const Summary& summary) {
    // The CSV holds only the counts sheet; the claims list appears in text and JSON alone.
    sheet::Sheet counts{{"station", "done", "failed", "waiting", "claimed"}, {}};
    const auto row = [&](const QString& name, const Counts& c) {
        QList<sheet::Cell> cells{sheet::Cell::text(name)};
        for (const int count : shownCounts(c)) cells << sheet::Cell::integer(count);
        counts.rows << cells;
    };
    for (auto it = summary.stations.cbegin(); it != summary.stations.cend(); ++it)
        row(it.key().isEmpty() ? kAnyModem : it.key(), it.value());
    row(QStringLiteral("total"), summary.total);
    outCsv({counts});
}

}  // namespace

int roundStatus(const QStringList&, const Options& options) {
    // sharedRoundArchive decides whether the options name a server archive; when it does not, the
    // result is kUsage.
    if (!sharedRoundArchive(options)) return kUsage;
    QString error;
    const auto states = archive::roundStates(options.archive, &error);
    // A failed read prints the server's error and returns kArchive; no partial table is printed.
    if (!states) {
        err(error);
        return kArchive;
    }
    const Summary summary = summarise(*states);
    // CSV wins when both csv and json are set.
    if (options.csv)
        printCsv(summary);
    else if (options.json)
        printJson(summary);
    else
        printText(summary);
    return kDone;
}

}  // namespace vilt::cli
