/*
 * Reads and writes a meter's tariff calendar and seasonal zones through an exchange, adding each
 * request's check to the outcome as a step. readTariffs starts from the given schedule and special
 * days, so seasons it does not read keep their given values. writeTariffs sends the calendar first
 * and then each season. unreadSeasonsText and unconfirmedText turn those outcomes into lines
 * naming the seasons that were not read or not written.
 */
#include "tariff/sequences.h"

#include "link/outcome_texts.h"
#include "link/waiter.h"
#include "tariff/commands.h"

namespace vilt::tariff {

using link::Check;
using link::Command;
using link::Status;

namespace {

// Up to three calendar reads, the first success ending them.
link::Result<CalendarWire> readCalendar(link::Exchange& exchange, link::Outcome& outcome) {
    link::Result<CalendarWire> reply;
    // The loop stops at the first good reply or after kReadAttempts tries. Every try's check is
    // added, so failed tries show as steps. The last reply is returned, and it is a failure if no
    // try succeeded.
    for (int attempt = 0; attempt < kReadAttempts && !reply.ok(); ++attempt)
        outcome.add(Command::ReadCalendar, (reply = requestCalendar(exchange)).check);
    return reply;
}

// Up to three reads of one season, each followed by the pause (in the full cycle), a good one
// too.
link::Result<PackedZones> readSeason(link::Exchange& exchange, int season, link::Outcome& outcome) {
    link::Result<PackedZones> reply;
    for (int attempt = 0; attempt < kReadAttempts && !reply.ok(); ++attempt) {
        outcome.add(Command::ReadZones, (reply = requestSeasonZones(exchange, season)).check);
        // The pause follows every try, a good one too, so whatever request comes next waits for
        // it.
        exchange.pauseBetweenRequests(kReadPauseMs);
    }
    return reply;
}

}  // namespace

TariffReadOutcome readTariffs(link::Exchange& exchange, const Schedule& current,
                              const SpecDays& currentDays) {
    TariffReadOutcome outcome;
    outcome.schedule = current;
    outcome.days = currentDays;
    const auto calendar = readCalendar(exchange, outcome);
    // Without the calendar, no season is asked for, and the outcome keeps the given schedule and
    // days.
    if (!calendar.ok()) {
        outcome.status = Status::NoLink;
        return outcome;
    }
    const auto records = unpackCalendar(calendar.value);
    // A reply that arrived but would not unpack is Garbled, and it carries the unpacker's text.
    if (const auto* error = std::get_if<QString>(&records)) {
        outcome.status = Status::Garbled;
        outcome.error = *error;
        return outcome;
    }
    takeCalendar(std::get<CalendarRecords>(records), outcome.days);
    outcome.calendarRead = true;
    exchange.pauseBetweenRequests(kReadPauseMs);

    bool failed = false;
    // Seasons are read in order, and the loop stops at the first one that fails. Later seasons are
    // not asked for, so their zones stay as given.
    for (int season = 1; season <= kSeasonCount && !failed; ++season) {
        const auto zones = readSeason(exchange, season, outcome);
        const auto index = static_cast<size_t>(season - 1);
        outcome.seasonsRead[index] = zones.ok();
        if (zones.ok())
            unpackZones(zones.value, outcome.schedule[index]);
        else
            failed = true;
    }
    // A failed season makes the status NoLink and sets goesOn; success leaves goesOn false.
    outcome.status = failed ? Status::NoLink : Status::Done;
    outcome.goesOn = failed;
    exchange.waiter().processPendingMessages();
    return outcome;
}

QString unreadSeasonsText(const TariffReadOutcome& outcome) {
    QList<int> seasons;
    for (int n = 1; n <= kSeasonCount; ++n)
        if (!outcome.seasonsRead[static_cast<size_t>(n - 1)]) seasons << n;
    return link::texts::numbered(QStringLiteral("Не прочитаны сезоны: "), seasons);
}

link::Outcome writeTariffs(link::Exchange& exchange, const Schedule& schedule,
                           const SpecDays& days) {
    link::Outcome outcome(link::Operation::WriteTariffs);
    // If the calendar is not accepted, the write ends before any zones are sent.
    if (outcome.add(Command::WriteCalendar, sendCalendar(exchange, days.records)) != Check::Ok)
        return outcome.concluded();
    // Each season is sent whatever the one before came to, so unconfirmedText can number the
    // seasons by their position.
    for (int season = 1; season <= kSeasonCount; ++season)
        outcome.add(Command::WriteZones,
                    sendSeasonZones(exchange, season, schedule[static_cast<size_t>(season - 1)]));
    return outcome.concluded();
}

QString unconfirmedText(const link::Outcome& written) {
    QList<int> seasons;
    int season = 0;
    // Seasons are numbered by counting WriteZones steps in order, matching writeTariffs' one step
    // per season from 1. Example: zone checks Ok, failed, Ok, failed give seasons 2 and 4.
    for (const link::Step& step : written.steps) {
        // A calendar that was not written outweighs every season and is the only text returned.
        if (step.command == Command::WriteCalendar && step.check != Check::Ok)
            return QStringLiteral("Календарь не записан");
        if (step.command != Command::WriteZones) continue;
        ++season;
        if (step.check != Check::Ok) seasons << season;
    }
    // An empty string means every write was confirmed.
    if (seasons.isEmpty()) return {};
    return link::texts::numbered(QStringLiteral("Не записаны сезоны: "), seasons);
}

}  // namespace vilt::tariff
