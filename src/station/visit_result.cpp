/*
 * Turns a visit's outcome into coded faults with Russian texts. visitFailures finds the dial,
 * session, lost-port and hang-up failures, and the add…Fault helpers judge each reading.
 * visitResult puts these faults in a fixed order, so the first fault's code can stand for the
 * whole visit, and a result with no faults reads "ok". notVisited and malformed each build a
 * one-fault result, for a meter the round never reached and for a malformed input line.
 */
#include "station/visit_result.h"

#include "link/outcome_texts.h"

namespace vilt::station {

namespace {

// The port that would not open, with the reason the session carries.
QString portFailure(const link::SessionOutcome& session) {
    // Uses the session's first message when it has one; otherwise it falls back to the stock
    // port-open text.
    return session.messages.value(0, link::texts::kPortOpenFailed);
}

// Folds runs of whitespace in the failure line to single spaces, so it fits inside a one-line
// result.
QString phrase(const QString& what, const link::Outcome& outcome) {
    return link::texts::failureLine(what, outcome).simplified();
}

}  // namespace

// The checks are independent, so one visit can yield several failures, in the order dial, session,
// lost port, hang-up. The phone only fills the no-call text; an absent phone leaves that text
// empty.
QList<VisitFailure> visitFailures(const VisitOutcome& outcome,
                                  const std::optional<QString>& phone) {
    using Kind = VisitFailure::Kind;
    QList<VisitFailure> found;
    if (outcome.dial && outcome.dial->state != dialup::CallState::Connected)
        found << VisitFailure{Kind::NoCall,
                              QStringLiteral("нет соединения с %1").arg(phone.value_or(QString()))};
    if (const auto& session = outcome.session) {
        // A port that would not open is reported as such, and not a second time as a failed
        // session.
        if (session->portFailed)
            found << VisitFailure{Kind::PortNotOpened, portFailure(*session)};
        else if (!session->ok())
            found << VisitFailure{Kind::Session, link::texts::failureText(*session)};
    }
    // This status is set on the visit itself, so a port lost after the session opened is caught
    // here as well.
    if (outcome.status == link::Status::PortFailed)
        found << VisitFailure{Kind::PortLost, outcome.error};
    // Any hang-up state other than Idle counts as a call left standing.
    if (outcome.hangUp && outcome.hangUp->state != dialup::CallState::Idle)
        found << VisitFailure{Kind::NotHungUp, QStringLiteral("звонок не завершён")};
    return found;
}

QString VisitResult::code() const {
    // The first fault decides the code, so the order that visitResult builds is the one callers
    // see.
    return faults.isEmpty() ? QStringLiteral("ok") : faults.first().code;
}

QString VisitResult::text() const {
    // With no faults, the text still tells whether the clock was set.
    if (faults.isEmpty())
        return clockSet ? QStringLiteral("успешно, часы установлены") : QStringLiteral("успешно");
    return faultTexts().join(QStringLiteral("; "));
}

QStringList VisitResult::faultTexts() const {
    QStringList texts;
    for (const Fault& fault : faults) texts << fault.text;
    return texts;
}

bool addEnergyFaults(VisitResult& result, const ops::EnergyOutcome& energy) {
    if (!energy.unreadMonths.isEmpty())
        result.add(QStringLiteral("energy"),
                   QStringLiteral("энергия: ") + ops::unreadMonthsText(energy.unreadMonths));
    // A not-ok outcome whose only trouble is unread months was reported just above, so it does not
    // also fail the counters. Missing counters or no active values fail them either way.
    const bool countersFailed =
        !energy.countersRead || !energy.active || (!energy.ok() && energy.unreadMonths.isEmpty());
    if (countersFailed)
        result.add(QStringLiteral("energy"), phrase(QStringLiteral("энергия"), energy));
    // True means the counters passed; the caller uses that to decide whether to add the archive
    // messages.
    return !countersFailed;
}

void addClockFault(VisitResult& result, const ops::ClockOutcome& clock,
                   const std::optional<qint64>& offset) {
    // A clock read counts as failed only when no offset came of it. When an offset was found,
    // other trouble in the read is not reported.
    if (!offset) result.add(QStringLiteral("clock"), phrase(QStringLiteral("часы"), clock));
}

void addEventsFault(VisitResult& result, const ops::EventsOutcome& events) {
    if (!events.ok())
        result.add(QStringLiteral("events"), phrase(QStringLiteral("события"), events));
}

void addProfileFault(VisitResult& result, const ops::ProfileOutcome& profile) {
    // Only a lost line fails the profile; any other status passes.
    if (profile.status == link::Status::NoLink)
        result.add(QStringLiteral("profile"), phrase(QStringLiteral("профиль"), profile));
}

void addArchiveFault(VisitResult& result, const QString& message) {
    result.add(QStringLiteral("archive"), QStringLiteral("архив: ") + message.simplified());
}

namespace {

// The readings of one visit. Each read ran whatever the one before came to, as in the
// dial-up batch; any failure fails the meter.
void addReadingFaults(VisitResult& result, const VisitOutcome& visit) {
    if (const auto& energy = visit.reads.energy) {
        // With the counters read, what the archive said of the readings it did not take.
        if (addEnergyFaults(result, *energy))
            for (const QString& message : energy->messages) addArchiveFault(result, message);
    }
    if (const auto& clock = visit.reads.clock) addClockFault(result, *clock, visit.clockOffset);
    if (const auto& set = visit.clockSet) {
        // clockSet is recorded whether or not the set worked, so text() can mention it when the
        // visit succeeds.
        result.clockSet = set->ok();
        if (!set->ok())
            result.add(QStringLiteral("clock-set"),
                       phrase(QStringLiteral("установка часов"), *set));
    }
    if (const auto& events = visit.reads.events) addEventsFault(result, *events);
    if (const auto& profile = visit.profile) addProfileFault(result, *profile);
    // All readings skipped after the meter went silent share a single fault that names them.
    if (!visit.unread.isEmpty())
        result.add(QStringLiteral("silent"), link::texts::silentMeter(visit.unread));
}

// A call that did not come, with the modem's reason as the window's box told it («Абонент
// не отвечает!»). A single command has told the reason already, as it came, and says only
// the call's words.
QString withModemReason(const QString& noCall, const dialup::DialOutcome& dial) {
    const QString why = dial.messages.join(QLatin1Char(' ')).simplified();
    // Example: messages «Абонент» and «не отвечает!» give "нет соединения с …: Абонент не
    // отвечает!". With no messages, the call's own words stand alone.
    return why.isEmpty() ? noCall : noCall + QStringLiteral(": ") + why;
}

// PortNotOpened and Session share the code "session". The trailing empty return only covers a
// value outside the enum.
QString failureCode(VisitFailure::Kind kind) {
    switch (kind) {
        case VisitFailure::Kind::NoCall:
            return QStringLiteral("no-call");
        case VisitFailure::Kind::PortNotOpened:
        case VisitFailure::Kind::Session:
            return QStringLiteral("session");
        case VisitFailure::Kind::PortLost:
            return QStringLiteral("port-lost");
        case VisitFailure::Kind::NotHungUp:
            return QStringLiteral("not-hung-up");
    }
    return QString();
}

}  // namespace

// The dial's or the session's failure first, then the readings, a port lost mid-visit, a
// call left standing and a stop.
VisitResult visitResult(const VisitOutcome& visit, const std::optional<QString>& phone) {
    // The readings are judged here only to learn clockSet. Their faults are placed later, between
    // the early and the late failures.
    VisitResult readings;
    addReadingFaults(readings, visit);
    VisitResult result;
    result.clockSet = readings.clockSet;
    QList<VisitResult::Fault> after;
    for (const VisitFailure& failed : visitFailures(visit, phone)) {
        // A call the user stopped did not fail: the stop says it.
        if (failed.kind == VisitFailure::Kind::NoCall &&
            visit.dial->status == link::Status::Stopped)
            continue;
        const QString code = failureCode(failed.kind);
        // A failed call, and any failure while the session failed, go first; the latter get the
        // «сеанс:» prefix, or no prefix when there was no session. A call left standing, and
        // failures after a good session, wait in after. Example: good session, energy failed, port
        // lost: energy, port-lost, then stopped.
        if (failed.kind == VisitFailure::Kind::NoCall)
            result.add(code, withModemReason(failed.text, *visit.dial));
        else if (failed.kind == VisitFailure::Kind::NotHungUp ||
                 (visit.session && visit.session->ok()))
            after << VisitResult::Fault{code, failed.text.simplified()};
        else if (visit.session)
            result.add(code, QStringLiteral("сеанс: ") + failed.text.simplified());
        else
            result.add(code, failed.text.simplified());
    }
    // Final order: call and session failures, then the readings, then the later failures; a stop
    // always comes last.
    result.faults << readings.faults << after;
    if (visit.status == link::Status::Stopped)
        result.add(QStringLiteral("stopped"), link::texts::kStopped.simplified());
    return result;
}

VisitResult notVisited() {
    VisitResult result;
    result.add(QStringLiteral("not-visited"), QStringLiteral("не посещён: обход остановлен"));
    return result;
}

VisitResult malformed(const QString& why) {
    VisitResult result;
    result.add(QStringLiteral("malformed"), QStringLiteral("ошибка в строке: ") + why);
    return result;
}

}  // namespace vilt::station
