/*
 * Parses the flag values both rounds share and turns the options into the settings each meter of a
 * round takes. It also maps SIGINT and SIGTERM onto two process-wide flags that the round polls.
 * The flags are lock-free atomics, the kind a signal handler may store to. StopOnSignals clears
 * them and installs the handler when constructed, and restores the default actions when destroyed.
 */
#include "cli/round_common.h"

#include <csignal>

#include "archive/archive.h"
#include "cli/output.h"

namespace vilt::cli {

namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_hurry{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The first stops; the second hurries (no more waiting for the archive's server); a third
// ends the program as the system does.
extern "C" void onStopSignal(int signal) {
    // exchange returns the old value: false on the first signal, which only sets the stop; true on
    // the second, which also sets the hurry and restores the default action, so the third signal
    // terminates.
    if (g_stop.exchange(true)) {
        g_hurry.store(true);
        std::signal(signal, SIG_DFL);
    }
}

}  // namespace

std::optional<QString> flagText(const QStringList& arguments, qsizetype& i, const QString& flag) {
    // An argument that is not the bare flag is taken as --flag=VALUE and the text after the "=" is
    // returned, so "--attempts=3" gives "3" and "--attempts=" gives an empty text, not none.
    if (arguments[i] != flag) return arguments[i].mid(flag.size() + 1);
    if (i + 1 >= arguments.size()) return std::nullopt;
    // The next argument is the value, and i is left on it so the caller's loop increment steps
    // past it.
    return arguments[++i];
}

std::optional<qint64> flagValue(const QStringList& arguments, qsizetype& i, const QString& flag,
                                NumberRange range, const QString& unit, QString* error) {
    const std::optional<QString> value = flagText(arguments, i, flag);
    if (!value) {
        *error = QStringLiteral("%1 needs a number of %2").arg(flag, unit);
        return std::nullopt;
    }
    const auto number = parseNumber(*value, range);
    // For example, "--attempts 0" with range 1 to 100 gives: bad value for --attempts: '0'
    // (attempts, 1 … 100).
    if (!number)
        *error = QStringLiteral("bad value for %1: '%2' (%3, %4 … %5)")
                     .arg(flag, *value, unit)
                     .arg(range.lowest)
                     .arg(range.highest);
    return number;
}

bool isFlag(const QString& argument, const QString& flag) {
    return argument == flag || argument.startsWith(flag + QLatin1Char('='));
}

bool sharedRoundArchive(const Options& options) {
    if (archive::isServerAddress(options.archive)) return true;
    // The usage error is printed here; the caller only returns the usage status.
    err(QStringLiteral("a shared round is kept in an archive on a server: give --archive "
                       "postgresql://USER@HOST[:PORT]/DATABASE"));
    return false;
}

station::RoundSettings roundSettings(const Options& options, std::optional<qint64> syncAbove) {
    station::RoundSettings settings;
    settings.speed = options.meter.speed;
    settings.waitMs = options.meter.waitMs;
    settings.fast = options.meter.fast;
    settings.syncAbove = syncAbove;
    settings.waitGiven = options.meter.waitGiven;
    settings.pauseMs = 0;
    // With --no-store the archive field is left unset, so the round's settings name no archive.
    if (!options.noStore) settings.archive = options.archive;
    return settings;
}

StopOnSignals::StopOnSignals() {
    // Both flags are cleared first, so a stop left from an earlier round does not end this one at
    // once.
    g_stop.store(false);
    g_hurry.store(false);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

StopOnSignals::~StopOnSignals() {
    // Both signals go back to the default action, not to any handler installed before.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

const std::atomic<bool>& roundStop() {
    return g_stop;
}

const std::atomic<bool>& roundHurry() {
    return g_hurry;
}

}  // namespace vilt::cli
