/*
 * Turns round-file lines and visit outcomes into MeterResult rows and archive visit records. A
 * malformed line gives a result holding only its line number and the parse error's text and code.
 * A good line becomes a RoundMeter; after the visit, meterResult folds it together with the
 * MeterVisit, and visitRecord stamps the result with the current time and the station.
 */
#include "station/meter_result.h"

#include <QDateTime>
#include <QStringList>

#include "link/outcome_texts.h"
#include "ops/readings.h"

namespace vilt::station {

MeterResult malformedResult(const RoundLine& line) {
    // Label, factory and readings stay at their defaults; only the line, text and code are set.
    MeterResult bad;
    bad.line = line.number;
    const VisitResult said = malformed(line.error);
    bad.result = said.text();
    bad.code = said.code();
    return bad;
}

RoundMeter roundMeter(const RoundLine& line) {
    RoundMeter meter;
    meter.line = line.number;
    meter.port = line.port;
    meter.phone = line.phone;
    meter.factory = line.factory;
    meter.password = line.password;
    meter.label = line.label;
    return meter;
}

MeterResult meterResult(const RoundMeter& meter, const MeterVisit& visit) {
    MeterResult result;
    result.line = meter.line;
    result.label = meter.label;
    // Starts as the number asked for; an open session below replaces it with the meter's own.
    result.factory = static_cast<uint32_t>(meter.factory);
    // A meter the round never reached keeps this not-visited result.
    VisitResult said = notVisited();
    if (visit.visit) {
        // The meter the session was open to, whatever number was asked for.
        if (const auto& session = visit.visit->session; session && session->ok())
            result.factory = session->factory;
        // visitResult gets no phone when the line had none.
        const std::optional<QString> phone =
            meter.phone.isEmpty() ? std::nullopt : std::optional<QString>(meter.phone);
        said = visitResult(*visit.visit, phone);
        // Energy is the total of the active counters only; reactive counters are not counted.
        if (const auto& energy = visit.visit->reads.energy; energy && energy->active)
            result.energy = ops::countTotal(*energy->active);
        // The offset is given only when the clock was read.
        if (visit.visit->reads.clock) result.offset = visit.visit->clockOffset;
        if (visit.error) said.add(QStringLiteral("error"), visit.error->simplified());
        if (visit.archiveFailure) addArchiveFault(said, *visit.archiveFailure);
        // A record the archive did not take fails the meter: the readings may be stored,
        // but the team's record of who visited what would be wrong.
        if (visit.recordFailure) addArchiveFault(said, *visit.recordFailure);
    }
    // Read only after every fault has been added, so an error or archive fault shows in ok, text
    // and code.
    result.ok = said.ok();
    result.clockSet = said.clockSet;
    result.result = said.text();
    result.code = said.code();
    return result;
}

archive::VisitRecord visitRecord(const MeterResult& result, const QString& station) {
    // The time is when the record is made, not when the visit began; an absent factory is recorded
    // as 0.
    return {QDateTime::currentDateTime(),
            station,
            result.factory.value_or(0),
            result.label,
            result.result,
            result.offset,
            result.energy};
}

}  // namespace vilt::station
