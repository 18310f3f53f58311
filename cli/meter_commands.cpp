// The commands of the exchange group: each runs the operation the window would run and
// prints what it returns.

#include <QDateTime>
#include <QMap>
#include <variant>

#include "cli/commands.h"
#include "cli/json.h"
#include "cli/meter_link.h"
#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/password_source.h"
#include "cli/report.h"
#include "link/link_settings.h"
#include "ops/operations.h"
#include "ops/place_reset.h"
#include "sheet/sheets.h"

namespace vilt::cli {

namespace {

// Shared by checkClock and clockWrite, so a time the check accepted parses the same way when
// written.
const QString kClockFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Maps the baud rate to the index handed to writeSpeed: 2400→0, 4800→1, 9600→2. 1200 is absent, so
// speed write 1200 is refused even though --speed accepts it for the port.
const QMap<qint64, int> kSpeeds = {{2400, 0}, {4800, 1}, {9600, 2}};

// time and date are dereferenced unchecked; clockRead calls this only after report(clock) returned
// zero. A missing weekday prints as 0, with whatever name dayName gives, or an empty one.
void printClock(const ops::ClockOutcome& clock, bool json) {
    const int weekday = clock.weekday.value_or(0);
    const QString dayName = ops::dayName(weekday).value_or(QString());
    const QString time = clock.time->toString(QStringLiteral("HH:mm:ss"));
    const QString date = clock.date->toString(Qt::ISODate);
    // Time and date are digits from fixed formats, so they go inside plain quotes. The day name
    // goes through jsonString.
    if (json) {
        out(QStringLiteral(R"({"time":"%1","date":"%2","weekday":%3,"weekday_name":%4,"dst":%5})")
                .arg(time, date, QString::number(weekday), jsonString(dayName),
                     clock.dst ? "true" : "false"));
        return;
    }
    out(QStringLiteral("Время: ") + time);
    out(QStringLiteral("Дата: ") + date);
    out(QStringLiteral("День недели: %1 %2").arg(weekday).arg(dayName));
    out(QStringLiteral("Время зима-лето: ") + (clock.dst ? "разрешено" : "запрещено"));
}

int clockRead(MeterLink& link, const QStringList&, const Options& options) {
    const ops::ClockOutcome clock = ops::readClock(link.exchange());
    if (const int status = report(clock)) return status;
    printClock(clock, options.json);
    return kDone;
}

std::optional<QString> checkClock(const QStringList& arguments) {
    // Both an unparsable text and a valid date outside 2000–2099 are refused. "2024-02-30
    // 10:00:00" fails as invalid; "1999-12-31 23:59:59" fails on the year.
    const QDateTime when = QDateTime::fromString(arguments[0], kClockFormat);
    if (!when.isValid() || when.date().year() < 2000 || when.date().year() > 2099)
        return QStringLiteral("expected a time as YYYY-MM-DD HH:MM:SS in 2000-2099, got '%1'")
            .arg(arguments[0]);
    return std::nullopt;
}

// Writing the clock also writes the DST permission: the meter's own is read first and kept.
int clockWrite(MeterLink& link, const QStringList& arguments, const Options&) {
    // If reading the DST permission fails, its status is returned and the clock is not written at
    // all.
    const ops::DstOutcome dst = ops::readDst(link.exchange());
    if (const int status = report(dst)) return status;
    const QDateTime when = QDateTime::fromString(arguments[0], kClockFormat);
    // The text is parsed again rather than passed from the check; checkClock already proved it
    // valid with the same format.
    return report(ops::writeClock(link.exchange(), when.time(), when.date(), dst.allowed));
}

int clockSync(MeterLink& link, const QStringList&, const Options&) {
    const ops::DstOutcome dst = ops::readDst(link.exchange());
    if (const int status = report(dst)) return status;
    // The computer's local time is taken after the DST read, at the moment of the write call.
    return report(ops::syncClock(link.exchange(), QDateTime::currentDateTime(), dst.allowed));
}

std::optional<QString> checkOnOff(const QStringList& arguments) {
    // The comparison is case-sensitive: "On" or "ON" is refused.
    if (arguments[0] == "on" || arguments[0] == "off") return std::nullopt;
    return QStringLiteral("expected on or off, got '%1'").arg(arguments[0]);
}

int dstWrite(MeterLink& link, const QStringList& arguments, const Options&) {
    return report(ops::writeDst(link.exchange(), arguments[0] == "on"));
}

QList<QDateTime> eventsOf(const ops::EventsOutcome& events, int journal) {
    // Dereferences the journal's optional unchecked. The returned rows carry both the events and
    // an error text.
    return ops::journalRows(*events.journals[size_t(journal)]).events;
}

QString eventsJson(const ops::EventsOutcome& events) {
    QStringList journals;
    // Every journal gets an array in index order, empty or not, so an empty journal appears as [].
    for (int j = 0; j < ops::kJournalCount; ++j) {
        QStringList records;
        for (const QDateTime& event : eventsOf(events, j))
            records << QStringLiteral(R"({"date":"%1","time":"%2"})")
                           .arg(event.date().toString(Qt::ISODate), event.time().toString("HH:mm"));
        journals << '[' + records.join(',') + ']';
    }
    return QStringLiteral(R"({"journals":[%1]})").arg(journals.join(','));
}

void printEvents(const ops::EventsOutcome& events) {
    for (int j = 0; j < ops::kJournalCount; ++j) {
        // Journals are numbered from 0 here and in the error lines; the rows within each are
        // numbered from 1.
        out(QStringLiteral("Журнал %1 (%2):").arg(j).arg(ops::journalNames()[size_t(j)]));
        const QList<QDateTime> rows = eventsOf(events, j);
        for (int k = 0; k < rows.size(); ++k)
            out(QStringLiteral("  %1. %2").arg(k + 1).arg(rows[k].toString("yyyy-MM-dd HH:mm")));
    }
}

int eventsRead(MeterLink& link, const QStringList&, const Options& options) {
    const ops::EventsOutcome events = ops::readEvents(link.exchange());
    if (const int status = report(events)) return status;
    for (int j = 0; j < ops::kJournalCount; ++j) {
        const QString error = ops::journalRows(*events.journals[size_t(j)]).error;
        // A journal's row error goes to standard error but does not change the kDone status.
        if (!error.isEmpty()) err(QStringLiteral("journal %1: %2").arg(j).arg(error));
    }
    // CSV is tested first; parseOptions already refuses both flags at once. For the sheet, a
    // journal that was not read becomes an empty Journal.
    if (options.csv) {
        ops::Journals journals{};
        for (int j = 0; j < ops::kJournalCount; ++j)
            journals[size_t(j)] = events.journals[size_t(j)].value_or(ops::Journal{});
        outCsv({sheet::journalSheet(journals)});
    } else if (options.json) {
        out(eventsJson(events));
    } else {
        printEvents(events);
    }
    return kDone;
}

std::optional<QString> checkPlace(const QStringList& arguments) {
    const auto field = ops::placeField(arguments[0]);
    // placeField yields either a value or a QString. Only the QString alternative is a reason to
    // refuse.
    if (const auto* reason = std::get_if<QString>(&field)) return *reason;
    return std::nullopt;
}

int placeWrite(MeterLink& link, const QStringList& arguments, const Options&) {
    return report(ops::writePlace(link.exchange(), arguments[0]));
}

int reset(MeterLink& link, const QStringList&, const Options&) {
    return report(ops::resetMeter(link.exchange()));
}

// Never echoed, not even a mistyped one.
std::optional<QString> checkPassword(const QStringList& arguments) {
    // passwordWrite calls newPassword again and dereferences its password, so it relies on this
    // check having passed.
    const NewPassword given = newPassword(arguments);
    if (given.password) return std::nullopt;
    return given.problem;
}

// A changed password ends the session, as in the window.
int passwordWrite(MeterLink& link, const QStringList& arguments, const Options&) {
    const QString password = *newPassword(arguments).password;
    // The same new password is passed for both password parameters.
    const link::Outcome outcome = link::ChangePassword(link.exchange(), password, password);
    // The link is closed only on success; a failed change leaves the session open, and its outcome
    // is still reported.
    if (outcome.ok()) link.disconnect();
    return report(outcome);
}

std::optional<int> speedIndex(const QString& text) {
    // The text must first parse within kSpeedRange, then be one of the three keys. "19200" or
    // "abc" both give no index.
    const auto speed = parseNumber(text, kSpeedRange);
    if (!speed || !kSpeeds.contains(*speed)) return std::nullopt;
    return kSpeeds.value(*speed);
}

std::optional<QString> checkSpeed(const QStringList& arguments) {
    if (speedIndex(arguments[0])) return std::nullopt;
    return QStringLiteral("expected 2400, 4800 or 9600, got '%1'").arg(arguments[0]);
}

int speedWrite(MeterLink& link, const QStringList& arguments, const Options&) {
    // The dereference relies on checkSpeed having accepted the same text.
    return report(ops::writeSpeed(link.exchange(), *speedIndex(arguments[0])));
}

}  // namespace

QList<Command> meterCommands() {
    // Each entry is the words, the argument count, an optional check and the runner. password
    // write takes kAnyArguments because it accepts no argument, NEW, "-" or "--file FILE".
    return {
        {{"clock", "read"}, 0, nullptr, clockRead},
        {{"clock", "write"}, 1, checkClock, clockWrite},
        {{"clock", "sync"}, 0, nullptr, clockSync},
        {{"dst", "write"}, 1, checkOnOff, dstWrite},
        {{"events", "read"}, 0, nullptr, eventsRead},
        {{"place", "write"}, 1, checkPlace, placeWrite},
        {{"reset"}, 0, nullptr, reset},
        {{"password", "write"}, kAnyArguments, checkPassword, passwordWrite},
        {{"speed", "write"}, 1, checkSpeed, speedWrite},
    };
}

}  // namespace vilt::cli
