/*
 * Runs the Read and Write operations over an exchange and records each request's check in a
 * link::Outcome whose status the operation then sets. readSelected hands the chosen group to
 * readEnergy, readClock, tariff::readTariffs or readEvents, and writeSelected hands it to a
 * single-command writer. The reads repeat failed requests up to kAttempts times or through
 * retried, stop early once link::meterGone reports a silent meter, and call processPendingMessages
 * between steps. A write sends each command once.
 */
#include "ops/operations.h"

#include <variant>

#include "link/link_settings.h"
#include "link/outcome_texts.h"
#include "link/waiter.h"
#include "ops/place_reset.h"
#include "ops/retry.h"
#include "ops/value_texts.h"

namespace vilt::ops {

using link::Check;
using link::Command;
using link::Operation;
using link::Outcome;
using link::Status;

namespace {

// Any nonzero value works here: it lets the first attempt start, and if no attempt runs the status
// ends as NoLink.
constexpr int kNotTried = 10;

// Takes one clock reading into the outcome; false when a value is not real,
// which ends the read.
bool takeClock(ClockOutcome& outcome, const ClockReading& reading) {
    // The time is checked before the date, so a bad time leaves both unset and a bad date leaves
    // only the time set.
    if (!reading.time) {
        outcome.status = Status::Garbled;
        outcome.error = notValidTime(reading.timeText);
        return false;
    }
    outcome.time = reading.time;
    if (!reading.date) {
        outcome.status = Status::Garbled;
        outcome.error = notValidDate(reading.dateText);
        return false;
    }
    outcome.date = reading.date;
    // The weekday is taken only when dayName knows it, so an unknown number keeps whatever an
    // earlier attempt set.
    if (dayName(reading.weekday)) outcome.weekday = reading.weekday;
    return true;
}

}  // namespace

// Positive when the meter is ahead: now 12:00:00 and meter 12:00:30 give 30. A failed read, or a
// missing time or date, gives none.
std::optional<qint64> clockOffset(const ClockOutcome& clock, const QDateTime& now) {
    if (!clock.ok() || !clock.time || !clock.date) return std::nullopt;
    return now.secsTo(QDateTime(*clock.date, *clock.time));
}

// Each attempt reads the clock, handles pending user input, then reads the DST permission,
// even when the clock failed; a meter gone silent is asked no more.
ClockOutcome readClock(link::Exchange& exchange) {
    ClockOutcome outcome;
    outcome.operation = Operation::ReadClock;
    int result = kNotTried;
    // result counts this attempt's failures: 0 when both replies are good, 1 when one fails, 2
    // when both fail. The loop stops at the first attempt where both succeed.
    for (int attempt = 0; attempt < kAttempts && result != 0; ++attempt) {
        const auto clock = requestClock(exchange);
        // The time is stamped right after a good reply and before the DST request, so it stays
        // close to the moment the meter answered. Each good attempt overwrites it.
        if (clock.ok()) outcome.repliedAt = QDateTime::currentDateTime();
        result = outcome.add(Command::ReadClock, clock.check) == Check::Ok ? 0 : 1;
        // A garbled clock value returns at once with takeClock's Garbled status, so the DST read
        // and the final message pass are skipped.
        if (clock.ok() && !takeClock(outcome, clock.value)) return outcome;
        exchange.waiter().processPendingMessages();
        const auto dst = requestDaylightSaving(exchange);
        if (dst.ok()) outcome.dst = dst.value;
        result += outcome.add(Command::ReadDst, dst.check) == Check::Ok ? 0 : 1;
        // Silence is only checked after a failure, and it ends the retries.
        if (result != 0 && link::meterGone(exchange)) break;
    }
    // Only the last attempt decides the status.
    outcome.status = result == 0 ? Status::Done : Status::NoLink;
    exchange.waiter().processPendingMessages();
    return outcome;
}

// Journal 0 first: a meter that cannot give it is not asked for the others; one that goes
// silent is asked for no more, and the journals left are named.
EventsOutcome readEvents(link::Exchange& exchange) {
    EventsOutcome outcome;
    outcome.operation = Operation::ReadEvents;
    // Returns 1 on failure and 0 on success so the journal loop can add up failures; a reply is
    // stored at its journal's own index.
    auto read = [&](int journal) {
        const auto reply =
            retried(outcome, Command::ReadEvent, [&] { return requestJournal(exchange, journal); });
        if (!reply.ok()) return 1;
        outcome.journals[static_cast<size_t>(journal)] = reply.value;
        return 0;
    };
    if (read(0) != 0) {
        outcome.status = Status::NoLink;
        return outcome;
    }
    int failures = 0;
    for (int journal = 1; journal < kJournalCount; ++journal) {
        failures += read(journal);
        // The check runs after every journal, even one that was read successfully, and the error
        // names the range from this journal to the last.
        if (link::meterGone(exchange)) {
            outcome.error = link::texts::silentMeter(
                {QStringLiteral("журналы %1–%2").arg(journal).arg(kJournalCount - 1)});
            break;
        }
    }
    outcome.status = failures == 0 ? Status::Done : Status::NoLink;
    exchange.waiter().processPendingMessages();
    return outcome;
}

DstOutcome readDst(link::Exchange& exchange) {
    DstOutcome outcome;
    outcome.operation = Operation::ReadDst;
    const auto reply = retried(outcome, Command::ReadDst, [&] { return requestDaylightSaving(exchange); });
    // A failed read leaves the permission forbidden.
    outcome.allowed = reply.ok() && reply.value;
    outcome.status = reply.ok() ? Status::Done : Status::NoLink;
    return outcome;
}

const link::Outcome* ReadOutcome::firstFailure() const {
    // A group that was not run has an empty optional and never counts as a failure.
    const auto failed = [](const auto& group) -> const link::Outcome* {
        return group && !group->ok() ? &*group : nullptr;
    };
    for (const link::Outcome* group : {failed(energy), failed(clock), failed(tariffs), failed(events)})
        if (group) return group;
    return nullptr;
}

ReadOutcome readSelected(link::Exchange& exchange, Group selected, const ReadInputs& inputs) {
    ReadOutcome outcome;
    readSelected(exchange, selected, inputs, outcome);
    return outcome;
}

void readSelected(link::Exchange& exchange, Group selected, const ReadInputs& inputs,
                  ReadOutcome& outcome) {
    exchange.pauseBetweenRequests(kSettleMs);
    if (selected == Group::Energy) {
        // The energy outcome is built inside the caller's outcome, so if readEnergy rethrows a
        // comm error, whatever it had already read stays visible to the caller.
        readEnergy(exchange, inputs.energy, outcome.energy.emplace());
        exchange.waiter().processPendingMessages();
        if (!outcome.energy->ok()) return;
    }
    if (selected == Group::Time) {
        outcome.clock = readClock(exchange);  // nothing is read after the clock
        return;
    }
    if (selected == Group::Tariff) {
        outcome.tariffs =
            tariff::readTariffs(exchange, inputs.tariffs.schedule, inputs.tariffs.days);
        if (!outcome.tariffs->goesOn) return;
    }
    if (selected == Group::Event) outcome.events = readEvents(exchange);
}

// The clock, then the DST permission, one attempt each; the second goes even when the
// first failed.
Outcome writeClock(link::Exchange& exchange, const QTime& time, const QDate& date, bool dst,
                   Operation operation) {
    Outcome outcome(operation);
    outcome.add(Command::WriteClock, sendClock(exchange, time, date));
    outcome.add(Command::WriteDst, sendDaylightSaving(exchange, dst));
    return outcome.concluded();
}

Outcome writeDst(link::Exchange& exchange, bool allowed) {
    return Outcome::single(Operation::WriteDst, Command::WriteDst, sendDaylightSaving(exchange, allowed));
}

// A character the meter cannot hold is refused before anything is sent.
Outcome writePlace(link::Exchange& exchange, const QString& text) {
    const auto field = placeField(text);
    // placeField gives either a refusal text or a field that is ready to send; holding a refusal
    // means nothing is sent.
    if (const auto* reason = std::get_if<QString>(&field))
        return Outcome::refused(Operation::WritePlace, *reason);
    return Outcome::single(Operation::WritePlace, Command::WritePlace,
                           sendPlace(exchange, std::get<PlaceField>(field)));
}

Outcome resetMeter(link::Exchange& exchange) {
    return Outcome::single(Operation::Reset, Command::Reset, sendReset(exchange));
}

Outcome writeSpeed(link::Exchange& exchange, int speedIndex) {
    return Outcome::single(Operation::WriteSpeed, Command::WriteSpeed,
                           link::sendSpeed(exchange, link::speedCode(speedIndex)));
}

std::optional<Outcome> writeSelected(link::Exchange& exchange, Group selected,
                                  const WriteInputs& inputs) {
    // A plain wait before the single write, unlike the read, which sets a pause on the exchange.
    exchange.waiter().sleep(kSettleMs);
    switch (selected) {
        case Group::Place:
            return writePlace(exchange, inputs.place);
        case Group::Reset:
            return resetMeter(exchange);
        case Group::Speed:
            return writeSpeed(exchange, inputs.speedIndex);
        case Group::Time:
            return writeClock(exchange, inputs.time, inputs.date, inputs.dst);
        case Group::Tariff:
            return tariff::writeTariffs(exchange, inputs.tariffs.schedule, inputs.tariffs.days);
        case Group::Energy:
        case Group::Event:
            break;  // nothing of theirs is written from here
    }
    return std::nullopt;
}

Outcome syncClock(link::Exchange& exchange, const QDateTime& now, bool dst) {
    // The same two commands as writeClock, labelled SyncClock so the outcome reports a
    // synchronisation.
    return writeClock(exchange, now.time(), now.date(), dst, Operation::SyncClock);
}

}  // namespace vilt::ops
