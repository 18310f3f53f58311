#pragma once
// `round status`: the shared round as it stands, per station and in total (done, failed for
// good, waiting, claimed now), and who holds each claim since when.

#include <QStringList>

#include "cli/options.h"

namespace vilt::cli {

// Exit 0, 2 without a server archive, 5 when the server cannot tell.
int roundStatus(const QStringList& arguments, const Options& options);

}  // namespace vilt::cli
