// `round --shared URL`: this station's part in the round a team shares on the archive's
// server, and `round import FILE`, which fills it. Each modem line and each direct port of
// this station takes meter after meter until none is left for it; the summary lists the
// meters this station visited, in the file's order.

#include <QMap>
#include <mutex>

#include "archive/archive.h"
#include "archive/shared_round.h"
#include "cli/commands.h"
#include "cli/meter_link.h"
#include "cli/output.h"
#include "cli/round_common.h"
#include "cli/round_import.h"
#include "cli/round_result.h"
#include "cli/round_status.h"
#include "cli/trace.h"
#include "station/shared_round.h"

namespace vilt::cli {

namespace {

const QString kModemsFlag = QStringLiteral("--modems");
const QString kStationFlag = QStringLiteral("--station");
// Used in the usage messages of parseShared and parseFlag.
const QString kShape = QStringLiteral("--shared postgresql://USER@HOST[:PORT]/DATABASE "
                                      "[--station NAME] [--modems PORT,PORT…] [%1 SECONDS]")
                           .arg(kSyncFlag);

// place is the first argument and is not checked during parsing; an unset station falls back to
// options.station, and an unset syncAbove is passed on unset to roundSettings.
struct SharedArguments {
    QString place;
    std::optional<QString> station;
    QStringList modems;
    std::optional<qint64> syncAbove;
};

// The value of a flag that takes a text; *error when it is missing.
std::optional<QString> textValue(const QStringList& arguments, qsizetype& i, const QString& flag,
                                 QString* error) {
    std::optional<QString> value = flagText(arguments, i, flag);
    if (!value) *error = QStringLiteral("%1 needs a value").arg(flag);
    return value;
}

std::optional<QString> parseFlag(const QStringList& arguments, qsizetype& i,
                                 SharedArguments& parsed) {
    QString error;
    const QString& argument = arguments[i];
    // Each branch leaves error empty on success; a non-empty error ends parsing of the whole
    // command line.
    if (isFlag(argument, kSyncFlag)) {
        parsed.syncAbove =
            flagValue(arguments, i, kSyncFlag, kSyncRange, QStringLiteral("seconds"), &error);
    } else if (isFlag(argument, kModemsFlag)) {
        const auto ports = textValue(arguments, i, kModemsFlag, &error);
        // SkipEmptyParts turns "COM1,,COM2" into two ports, and turns "," into none, which the
        // next line rejects.
        if (ports) parsed.modems = ports->split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (ports && parsed.modems.isEmpty()) error = QStringLiteral("--modems names no port");
    } else if (isFlag(argument, kStationFlag)) {
        parsed.station = textValue(arguments, i, kStationFlag, &error);
        // A value is present but fails isStationName, for example one longer than kStationLength.
        if (parsed.station && !archive::isStationName(*parsed.station))
            error = QStringLiteral("bad value for --station (1 to %1 printable characters)")
                        .arg(archive::kStationLength);
    } else {
        error = QStringLiteral("unknown argument '%1' (round takes %2)").arg(argument, kShape);
    }
    // The sense is inverted: a value means failure, and nullopt means the flag was taken.
    if (error.isEmpty()) return std::nullopt;
    return error;
}

std::optional<SharedArguments> parseShared(const QStringList& arguments, QString* error) {
    SharedArguments parsed;
    // The server address must come first; "--station A" alone fails here because its first
    // argument is a flag.
    if (arguments.isEmpty() || arguments[0].startsWith(QStringLiteral("--"))) {
        *error = QStringLiteral("'round' takes %1").arg(kShape);
        return std::nullopt;
    }
    parsed.place = arguments[0];
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (const auto failed = parseFlag(arguments, i, parsed)) {
            *error = *failed;
            return std::nullopt;
        }
    // removeDuplicates returns the number it dropped, so any repeated port is rejected rather than
    // silently merged.
    if (parsed.modems.removeDuplicates() > 0) {
        *error = QStringLiteral("--modems names a port twice");
        return std::nullopt;
    }
    return parsed;
}

// Only parses; the server-address check and every archive access happen later in sharedRound.
std::optional<QString> checkShared(const QStringList& arguments) {
    QString error;
    if (!parseShared(arguments, &error)) return error;
    return std::nullopt;
}

// What the station tells of its part while it runs: the meters as its lines take them, their
// modem answers and results, a line that could not go on. The lines' calls come one at a time
// (the round's lock); the records of visits are asked for outside it, so the meters claimed
// are kept under a lock of their own.
class SharedProgress : public station::RoundObserver {
  public:
    SharedProgress(Trace& trace) : m_trace(trace) {}

    // Returns a copy, so nothing refers into the map once the lock is released; an index never
    // claimed gives a default-constructed meter.
    station::RoundMeter claimedMeter(qsizetype index) const {
        const std::lock_guard lock(m_mutex);
        return m_meters.value(index);
    }
    // Written in lineFailed and read by sharedRound once runSharedRound has returned.
    bool linesFailed() const { return m_linesFailed; }

    void claimed(qsizetype index, const station::RoundMeter& meter) override {
        {
            const std::lock_guard lock(m_mutex);
            // The meter is stored before the message is built, because where() reads it back
            // through claimedMeter.
            m_meters.insert(index, meter);
        }
        err(QStringLiteral("%1: %2 (%3)%4 …")
                .arg(where(index), printable(meter.label))
                .arg(meter.factory)
                .arg(meter.phone.isEmpty() ? QString()
                                           : QStringLiteral(", dialling ") + meter.phone));
    }
    void lineFailed(const QString& port, const QString& error) override {
        m_linesFailed = true;
        err(QStringLiteral("%1: the line stopped: %2").arg(printable(port), printable(error)));
    }
    void dialled(qsizetype index, const dialup::DialOutcome& outcome) override {
        tellModem(index, outcome);
    }
    void hungUp(qsizetype index, const dialup::DialOutcome& outcome) override {
        tellModem(index, outcome);
    }
    void traffic(qsizetype index, const link::TrafficEntry& entry) override {
        // Formatting happens only when tracing is on; the port prefix tells apart the lines that
        // share the station's one trace file.
        if (m_trace.wanted())
            m_trace.write(printable(claimedMeter(index).port) + QLatin1Char(' ') +
                          link::formatEntry(entry));
    }
    void finished(qsizetype index, const station::MeterVisit& visit) override {
        err(QStringLiteral("%1: %2").arg(
            where(index), printable(meterResult(claimedMeter(index), visit).result)));
    }

  private:
    // index is zero-based and is shown counted from one.
    QString where(qsizetype index) const {
        const station::RoundMeter meter = claimedMeter(index);
        return QStringLiteral("[%1] %2 line %3")
            .arg(index + 1)
            .arg(printable(meter.port))
            .arg(meter.line);
    }
    // Every line of the modem's answer gets the same "[n] port line k: " prefix.
    void tellModem(qsizetype index, const dialup::DialOutcome& outcome) {
        const QString prefix = where(index) + QStringLiteral(": ");
        for (const QString& text : modemLines(outcome)) err(prefix + text);
    }

    Trace& m_trace;
    mutable std::mutex m_mutex;
    QMap<qsizetype, station::RoundMeter> m_meters;
    bool m_linesFailed = false;
};

// A visit of this station as the summary lists it: the visit's own result, and what became of
// its readings and mark on the server.
MeterResult sharedResult(const station::SharedVisit& visit) {
    // The order of the notes is fixed: handed back, then the mark, then the expired claim. For a
    // visit that succeeded but was marked on the third try, the text ends "; archive: stored when
    // the server came back (try 3)" and ok stays true.
    MeterResult result = meterResult(visit.visited, visit.visit);
    if (visit.handedBack) {
        // A meter handed back counts as not done, even when its own visit went well.
        result.ok = false;
        result.result += QStringLiteral("; handed back to the round");
    }
    if (visit.markFailure) {
        // When the mark was not stored, the visit counts as failed, and the server's error is
        // appended on one line.
        result.ok = false;
        result.result += QStringLiteral("; archive: the readings and the round's mark not "
                                        "stored, the meter is visited again after %1 min: ")
                             .arg(archive::kClaimMinutes) +
                         visit.markFailure->simplified();
    } else if (visit.markTries > 1) {
        result.result += QStringLiteral("; archive: stored when the server came back (try %1)")
                             .arg(visit.markTries);
    }
    // An expired claim only adds a note; ok is left as it was.
    if (visit.claimRanOut)
        result.result += QStringLiteral("; archive: its claim had run out meanwhile");
    return result;
}

// The station's lines: its modems, and the direct ports that hold its meters; the reason
// (and the exit status) when there are none to be had.
std::optional<QList<station::SharedLine>> stationLines(const SharedArguments& arguments,
                                                       const QString& station, int* status) {
    QString error;
    // The station's claims on the round must open before the direct ports are asked for; both
    // failures return kArchive.
    if (!archive::RoundClaims::open(arguments.place, station, &error)) {
        err(error);
        *status = kArchive;
        return std::nullopt;
    }
    const auto direct = archive::directPorts(arguments.place, station, &error);
    if (!direct) {
        err(error);
        *status = kArchive;
        return std::nullopt;
    }
    QList<station::SharedLine> lines;
    // The modems come first, in the given order, then the direct ports the archive lists for the
    // station.
    for (const QString& port : arguments.modems) lines << station::SharedLine{port, true};
    for (const QString& port : *direct) {
        // A port cannot be both a modem and a direct line; that is a usage error (kUsage), not an
        // archive one.
        if (arguments.modems.contains(port)) {
            err(QStringLiteral("%1 is given as a modem, but meters without a phone hang on it "
                               "for station %2")
                    .arg(printable(port), printable(station)));
            *status = kUsage;
            return std::nullopt;
        }
        lines << station::SharedLine{port, false};
    }
    return lines;
}

int sharedRound(const QStringList& rawArguments, const Options& options) {
    QString error;
    const SharedArguments arguments = *parseShared(rawArguments, &error);
    // This is the only place the address is checked, so checkShared also accepts a file path.
    if (!archive::isServerAddress(arguments.place)) {
        err(QStringLiteral("--shared takes the archive on a server: "
                           "postgresql://USER@HOST[:PORT]/DATABASE"));
        return kUsage;
    }
    // --station overrides the station from the options.
    const QString station = arguments.station.value_or(options.station);
    int status = kDone;
    const auto lines = stationLines(arguments, station, &status);
    if (!lines) return status;
    // This is only a warning; the run goes on with the empty list.
    if (lines->isEmpty())
        err(QStringLiteral("station %1 has no line for this round: no --modems, and no meter "
                           "without a phone left on its ports")
                .arg(printable(station)));
    Trace trace(options);  // one file for the station: every meter's traffic in it
    if (const auto reason = trace.open()) {
        err(*reason);
        return kUsage;
    }
    // The copy points the archive at the server, so roundSettings uses the round's archive and not
    // the local one.
    Options stored = options;
    stored.archive = arguments.place;
    SharedProgress progress(trace);
    // SharedRun gets each visit's ok flag and result text from the same meterResult that the final
    // summary starts from.
    station::SharedRun shared{arguments.place, station, *lines,
                              [&](const station::SharedVisit& visit) {
                                  const MeterResult result =
                                      meterResult(visit.visited, visit.visit);
                                  return std::pair{result.ok, result.result};
                              }};
    const StopOnSignals stopOnSignals;
    station::RoundRun run;
    run.observer = &progress;
    run.stop = &roundStop();
    run.hurry = &roundHurry();
    // The record is built from the meter that claimed() stored, which is why claimed() keeps every
    // meter it sees.
    run.visitRecord = [&](qsizetype index, const station::MeterVisit& visit) {
        return visitRecord(meterResult(progress.claimedMeter(index), visit), station);
    };
    const QList<station::SharedVisit> visits =
        station::runSharedRound(shared, roundSettings(stored, arguments.syncAbove), run);

    // Keying by the meter's line sorts the results in file order; a second visit of the same line
    // would replace the first.
    QMap<int, MeterResult> byLine;  // the file's order
    int handedBack = 0;
    for (const station::SharedVisit& visit : visits) {
        byLine.insert(visit.meter.line, sharedResult(visit));
        // A handed-back meter whose mark also failed is left out of the count; sharedResult
        // already reports it.
        if (visit.handedBack && !visit.markFailure) ++handedBack;
    }
    if (handedBack > 0)
        err(QStringLiteral("station %1: %2 meter(s) handed back to the round unfinished")
                .arg(printable(station))
                .arg(handedBack));
    const QList<MeterResult> results = byLine.values();
    printResults(results, options.json, options.csv);
    // Any line that stopped, or any result that is not ok, gives kNoLink; a stopped line gives
    // kNoLink even when every result is ok.
    if (progress.linesFailed()) return kNoLink;
    for (const MeterResult& r : results)
        if (!r.ok) return kNoLink;
    return kDone;
}

}  // namespace

// round --shared and round import take any arguments and are checked by their check functions;
// round status takes none and has no check. runHere is assigned after construction.
QList<Command> sharedRoundCommands() {
    Command shared{{QStringLiteral("round"), QStringLiteral("--shared")},
                   kAnyArguments,
                   checkShared,
                   nullptr};
    shared.runHere = sharedRound;
    Command import{{QStringLiteral("round"), QStringLiteral("import")},
                   kAnyArguments,
                   checkImport,
                   nullptr};
    import.runHere = importRound;
    Command status{{QStringLiteral("round"), QStringLiteral("status")}, 0, nullptr, nullptr};
    status.runHere = roundStatus;
    return {shared, import, status};
}

}  // namespace vilt::cli
