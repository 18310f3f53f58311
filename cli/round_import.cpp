// A round file made into the round several stations share on the archive's server.

#include "cli/round_import.h"

#include <QMap>

#include "archive/address.h"
#include "archive/archive.h"
#include "archive/shared_round.h"
#include "cli/meter_link.h"
#include "cli/output.h"
#include "cli/round_common.h"
#include "cli/round_file.h"

namespace vilt::cli {

namespace {

// A direct meter's port field names the station it hangs on: NAME:PORT.
std::optional<std::pair<QString, QString>> stationPort(const QString& field) {
    // The first colon splits the field, so the station part holds no colon but the port may:
    // "north:COM3" gives north and COM3, while ":COM3", "north:" and a field with no colon give
    // none.
    const qsizetype colon = field.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon + 1 >= field.size()) return std::nullopt;
    return std::pair{field.left(colon), field.mid(colon + 1)};
}

}  // namespace

namespace {

// A meter listed twice would be visited twice: each of its lines after the first is refused.
void refuseDuplicates(const QList<archive::RoundMeter>& meters, QStringList* problems) {
    // Keyed by factory number, the map keeps the line a meter first appeared on, so each repeat
    // names both lines; repeats are only reported and stay in the list, since any problem makes
    // the caller give none.
    QMap<qint64, int> firstLine;
    for (const archive::RoundMeter& meter : meters) {
        const auto first = firstLine.constFind(meter.factory);
        if (first == firstLine.constEnd())
            firstLine.insert(meter.factory, meter.line);
        else
            *problems << QStringLiteral("line %1: meter %2 is listed on line %3 already")
                             .arg(meter.line)
                             .arg(meter.factory)
                             .arg(*first);
    }
}

// A direct meter's station must be one a station can take as its name: as typed, no spaces
// around it.
std::optional<QString> stationProblem(const QString& station) {
    // A name with spaces around it is refused even when its trimmed form would pass isStationName.
    if (station != station.trimmed() || !archive::isStationName(station))
        return QStringLiteral("'%1' is no station name (1 to %2 printable characters, no spaces "
                              "around)")
            .arg(station)
            .arg(archive::kStationLength);
    return std::nullopt;
}

}  // namespace

std::optional<QList<archive::RoundMeter>> sharedMeters(const QList<RoundLine>& lines,
                                                        QStringList* problems) {
    QList<archive::RoundMeter> meters;
    for (const RoundLine& line : lines) {
        // A line the file reader already rejected is reported with its number and left out, and
        // reading goes on so every problem in the file is told at once.
        if (!line.error.isEmpty()) {
            *problems << QStringLiteral("line %1: %2").arg(line.number).arg(line.error);
            continue;
        }
        archive::RoundMeter meter;
        meter.line = line.number;
        meter.label = line.label;
        meter.factory = line.factory;
        meter.password = line.password;
        meter.phone = line.phone;
        // A meter with a phone is called from any station's modem: its port is not kept.
        if (line.phone.isEmpty()) {
            const auto place = stationPort(line.port);
            if (!place) {
                *problems << QStringLiteral(
                                 "line %1: a meter without a telephone number needs the station "
                                 "it hangs on, as STATION:PORT, not '%2'")
                                 .arg(line.number)
                                 .arg(line.port);
                continue;
            }
            if (const auto problem = stationProblem(place->first)) {
                *problems << QStringLiteral("line %1: %2").arg(line.number).arg(*problem);
                continue;
            }
            meter.station = place->first;
            meter.port = place->second;
        }
        meters << meter;
    }
    // Duplicates are looked for only among lines that made a meter, so a repeat of a rejected line
    // is not reported again.
    refuseDuplicates(meters, problems);
    // An empty list counts as a problem only when nothing else is, so a file whose every line
    // failed reports those lines instead.
    if (problems->isEmpty() && meters.isEmpty())
        *problems << QStringLiteral("the file lists no meter");
    // Any problem rejects the whole file; no meter is kept from a file with problems.
    if (!problems->isEmpty()) return std::nullopt;
    return meters;
}

namespace {

const QString kAttemptsFlag = QStringLiteral("--attempts");
const QString kRetryFlag = QStringLiteral("--retry-after");
const QString kReplaceFlag = QStringLiteral("--replace");
const QString kImportShape =
    QStringLiteral("FILE [--attempts N] [--retry-after MINUTES] [--replace]");
constexpr NumberRange kAttemptsRange{1, 100};
// The retry pause goes up to 31 days in minutes: 60 × 24 × 31 = 44640.
constexpr NumberRange kRetryRange{0, 60 * 24 * 31};

struct ImportArguments {
    QString file;
    archive::ImportRules rules;
};

std::optional<ImportArguments> parseImport(const QStringList& arguments, QString* error) {
    ImportArguments parsed;
    // The loop stops at the first error, written into *error by flagValue or by the
    // unknown-argument branch; error must come in empty, or nothing is parsed and none is
    // returned.
    for (qsizetype i = 0; i < arguments.size() && error->isEmpty(); ++i) {
        const QString& argument = arguments[i];
        // isFlag matches both "--attempts N" and "--attempts=N", while --replace takes no value
        // and is matched exactly.
        if (isFlag(argument, kAttemptsFlag)) {
            if (const auto n = flagValue(arguments, i, kAttemptsFlag, kAttemptsRange,
                                         QStringLiteral("attempts"), error))
                parsed.rules.attempts.most = int(*n);
        } else if (isFlag(argument, kRetryFlag)) {
            if (const auto n = flagValue(arguments, i, kRetryFlag, kRetryRange,
                                         QStringLiteral("minutes"), error))
                parsed.rules.attempts.pauseMinutes = int(*n);
        } else if (argument == kReplaceFlag) {
            parsed.rules.replace = true;
        } else if (argument.startsWith(QStringLiteral("--")) || !parsed.file.isEmpty()) {
            *error = QStringLiteral("unknown argument '%1' ('round import' takes %2)")
                         .arg(argument, kImportShape);
        } else {
            parsed.file = argument;
        }
    }
    if (error->isEmpty() && parsed.file.isEmpty())
        *error = QStringLiteral("'round import' takes %1").arg(kImportShape);
    if (!error->isEmpty()) return std::nullopt;
    return parsed;
}

int exitFor(archive::ImportOutcome::Status status) {
    switch (status) {
    case archive::ImportOutcome::Imported: return kDone;
    case archive::ImportOutcome::HasVisits: return kUsage;
    case archive::ImportOutcome::Claimed:
    case archive::ImportOutcome::Failed: return kArchive;
    }
    // Reached only for a value outside the listed ones, which the switch treats as an archive
    // failure.
    return kArchive;
}

}  // namespace

std::optional<QString> checkImport(const QStringList& arguments) {
    QString error;
    // Parsing here lets a malformed command be told by the check alone; importRound parses the
    // same arguments again.
    if (!parseImport(arguments, &error)) return error;
    return std::nullopt;
}

int importRound(const QStringList& rawArguments, const Options& options) {
    QString error;
    // Dereferenced without a test, relying on checkImport having accepted these same arguments
    // first.
    const ImportArguments arguments = *parseImport(rawArguments, &error);
    // The server address is checked before the file is read, so a wrong --archive is reported even
    // when the file is also bad.
    if (!sharedRoundArchive(options)) return kUsage;
    const auto lines = readRoundFile(arguments.file, &error);
    if (!lines) {
        err(error);
        return kUsage;
    }
    QStringList problems;
    const auto meters = sharedMeters(*lines, &problems);
    if (!meters) {
        for (const QString& problem : problems)
            err(QStringLiteral("%1: %2").arg(printable(arguments.file), printable(problem)));
        err(QStringLiteral("nothing imported"));
        return kUsage;
    }
    const archive::ImportOutcome imported =
        archive::importRound(options.archive, *meters, arguments.rules);
    // For any status but Imported, the archive's own error is printed and its status decides the
    // exit code.
    if (imported.status != archive::ImportOutcome::Imported) {
        err(imported.error);
        return exitFor(imported.status);
    }
    out(QStringLiteral("%1 meters in the shared round of %2")
            .arg(meters->size())
            .arg(printable(archive::withoutPassword(options.archive, options.archive))));
    return kDone;
}

}  // namespace vilt::cli
