#pragma once
// The round several stations share through the archive's server (archive/shared_round.h):
// each line of this station (a modem port, which calls any meter with a phone; a direct
// port, which holds this station's meters without one) claims the next meter not yet
// visited, visits it and marks it visited with its result, until none is left for it. Every
// meter is visited once however many stations run; a station that dies gives its meter back.

#include <QList>
#include <QString>
#include <functional>

#include "archive/shared_round.h"
#include "station/round.h"

namespace vilt::station {

struct SharedLine {
    QString port;
    bool modem = true;
};

// A meter this station visited; the watcher's indexes count these in the order they were
// claimed.
struct SharedVisit {
    archive::RoundMeter meter;
    RoundMeter visited;  // as the line visited it: the line's port
    MeterVisit visit;
    // Given back unfinished, its attempt not counted: the station stopped, or its line failed.
    bool handedBack = false;
    // The server did not take the readings, the record and the mark after every try: the
    // claim stays until it runs out, and why.
    std::optional<QString> markFailure;
    // How many tries the server needed to take them (1: at once).
    int markTries = 0;
    // They were taken, but the claim had run out meanwhile: another line may visit it again.
    bool claimRanOut = false;
};

// Consecutive failures of a line itself (its modem does not answer, its port fails) after
// which it claims no more: the meters are left to other lines and stations.
inline constexpr int kLineFailures = 3;
// Tries, and the pause between them, to hand the server a visit's readings and mark, or to
// claim the next meter, when it is out of reach (restarting): about a minute in all.
inline constexpr int kMarkTries = 12;
inline constexpr int kMarkPauseMs = 5000;

// Why a visit failed for its line rather than for its meter; none when it was the meter's.
std::optional<QString> lineFailure(const MeterVisit& visit);

// What a line tells of a meter's visit for the round's table: whether it succeeded and the
// words of its result. The readings of a visit, the record of it and its mark are committed
// together on the line's own connection.
using SharedResult = std::function<std::pair<bool, QString>(const SharedVisit&)>;

struct SharedRun {
    QString place;    // the archive on the server: the round's meters and the readings
    QString station;  // this station's name, as the round's direct meters name it
    QList<SharedLine> lines;
    SharedResult result;
};

// The lines' visits, in the order the meters were claimed. settings.archive is where the
// readings and the records go (none: nowhere); run.observer is told each meter claimed, then
// sees its visit as runRound's; run.lines is not used (every line runs).
QList<SharedVisit> runSharedRound(const SharedRun& shared, const RoundSettings& settings,
                                  const RoundRun& run);

}  // namespace vilt::station
