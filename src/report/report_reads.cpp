/*
 * Connects a report request with a station visit. readForReport runs one session read whose plan
 * asks for the month-end readings, no pause, the requested profile day and the archive setting,
 * then copies the results into a ReportData. reportFailures turns that data back into a visit's
 * fault texts. storeMessages gathers the texts that came with the energy and profile outcomes, and
 * currentUser takes the user's name from the environment.
 */
#include "report/report_reads.h"

#include <QDateTime>

#include "link/outcome_texts.h"
#include "station/visit_result.h"

namespace vilt::report {

ReportData readForReport(station::Station& station, const ReportRequest& request) {
    ReportData data;
    data.factory = request.factory;
    data.identity = request.identity;
    data.station = request.station;
    data.engineer = request.engineer;

    station::Plan plan;
    plan.months = true;
    plan.pauseMs = 0;
    plan.profileDay = request.day;
    plan.archive = request.archive;
    const station::VisitOutcome read = station.readInSession(plan, request.factory);
    data.clock = read.reads.clock;
    data.clockOffset = read.clockOffset;
    // When the full energy read did not come, the cut-short one is used, so month-end readings got
    // before a break still reach the report.
    data.energy = read.reads.energy ? read.reads.energy : read.cutShort.energy;
    data.events = read.reads.events;
    data.profile = read.profile;
    data.profileDay = request.day;
    // The reason for the break is kept only when the port failed, as read.error.
    if (read.status == link::Status::PortFailed) data.lineLost = read.error;
    data.unread = read.unread;
    // The time is taken after the session returns, so it marks the end of the readings.
    data.readAt = QDateTime::currentDateTime();
    return data;
}

// The readings a report could not give, in the words a visit's result uses: those the meter
// went silent before are named together, as a visit names them.
QStringList reportFailures(const ReportData& data) {
    station::VisitResult result;
    // When the meter went silent, readings that are simply missing are not listed one by one; a
    // single "silent" entry names them all.
    const bool silent = !data.unread.isEmpty();
    if (data.clock)
        station::addClockFault(result, *data.clock, data.clockOffset);
    else if (!silent)
        result.add(QStringLiteral("clock"), QStringLiteral("часы: не прочитаны"));
    if (data.energy)
        station::addEnergyFaults(result, *data.energy);
    else if (!silent)
        result.add(QStringLiteral("energy"), QStringLiteral("энергия: не прочитана"));
    if (data.events)
        station::addEventsFault(result, *data.events);
    else if (!silent)
        result.add(QStringLiteral("events"), QStringLiteral("события: не прочитаны"));
    if (data.profile)
        station::addProfileFault(result, *data.profile);
    else if (data.profileDay.isValid() && !silent)
        result.add(QStringLiteral("profile"), QStringLiteral("профиль: не прочитан"));
    if (data.lineLost) result.add(QStringLiteral("port-lost"), *data.lineLost);
    if (silent) result.add(QStringLiteral("silent"), link::texts::silentMeter(data.unread));
    return result.faultTexts();
}

QStringList storeMessages(const ReportData& data) {
    QStringList messages;
    // Energy messages come before profile messages; a missing outcome is given as null and
    // skipped.
    for (const auto* told : {data.energy ? &data.energy->messages : nullptr,
                             data.profile ? &data.profile->messages : nullptr})
        if (told)
            for (const QString& message : *told) messages << message.trimmed();
    return messages;
}

QString currentUser() {
    // USER and LOGNAME are set on Unix-like systems and USERNAME on Windows. The first that is not
    // empty wins, and with none the result is empty.
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString user = qEnvironmentVariable(name);
        if (!user.isEmpty()) return user;
    }
    return QString();
}

}  // namespace vilt::report
