#pragma once
// `round import FILE`: the meters of a round file made into the round the stations of a team
// share on the archive's server (see archive/shared_round.h).

#include <QList>
#include <QStringList>
#include <optional>

#include "archive/shared_round.h"
#include "cli/options.h"
#include "cli/round_file.h"

namespace vilt::cli {

// The shared round's meters of a round file's lines; none, with every problem, when a line is
// malformed, a meter without a phone does not name its station (STATION:PORT) or names one no
// station could take, a meter is listed twice, or there is no meter at all.
std::optional<QList<archive::RoundMeter>> sharedMeters(const QList<RoundLine>& lines,
                                                        QStringList* problems);

// The command, FILE [--attempts N] [--retry-after MINUTES] [--replace]: exit 0 with the
// count; 2 for a file that cannot be used or a round with visits without --replace (nothing
// imported); 5 when the server refuses, or while a station holds a claim.
std::optional<QString> checkImport(const QStringList& arguments);
int importRound(const QStringList& arguments, const Options& options);

}  // namespace vilt::cli
