/*
 * Runs one command line: it finds the command whose words begin the line, checks its argument
 * count and its own check, then runs it in one of three ways. A command with runHere runs without
 * a meter. Otherwise a MeterLink is built, with an archive opened first when the command stores.
 * The command then runs straight on the port, or as the task of a dialled visit when a phone is
 * given. A command's own status comes first. Failures after it only replace a kDone. Exceptions
 * that escape are printed and become kNoLink.
 */
#include "cli/commands.h"

#include <memory>

#include "archive/archive.h"
#include "cli/json.h"
#include "cli/meter_link.h"
#include "cli/output.h"
#include "comm/comm_error.h"

namespace vilt::cli {

namespace {

// When the session brought no identity, a default-constructed Identity is printed instead. The
// command still reports the session's factory number and returns kDone.
int identify(MeterLink& link, const QStringList&, const Options& options) {
    const link::SessionOutcome& session = link.session();
    const link::Identity identity = session.identity.value_or(link::Identity{});
    const QString factory = QString::number(session.factory);
    const QString model = QString::number(identity.model);
    const QString version = link::versionText(identity.version);
    if (options.json) {
        // Factory and model go in bare, as JSON numbers. Version and place are text, so they pass
        // through jsonString.
        out(QStringLiteral("{\"factory\":%1,\"model\":%2,\"version\":%3,\"place\":%4}")
                .arg(factory, model, jsonString(version), jsonString(identity.place)));
    } else {
        out(QStringLiteral("Заводской номер: ") + factory);
        out(QStringLiteral("Модель: ") + model);
        out(QStringLiteral("Версия ПО: ") + version);
        out(QStringLiteral("Место уст.: ") + printable(identity.place));
    }
    return kDone;
}

// The list is rebuilt on each call. findCommand takes the first entry whose words begin the line,
// so a command must come before any other whose word list is a prefix of its own.
QList<Command> allCommands() {
    QList<Command> commands{{{"identify"}, 0, nullptr, identify}};
    return commands + meterCommands() + serviceCommands() + readingCommands() + reportCommands() +
           archiveCommands() +
           tariffCommands() + sharedRoundCommands() + roundCommands();
}

// The command whose words begin the command line, with the arguments after them.
std::optional<Command> findCommand(const QStringList& line, QStringList* arguments) {
    for (const Command& command : allCommands()) {
        // This is a prefix test. For the line {"clock","read"}, mid(0, 2) gives {"clock","read"},
        // which matches clock read but not clock write. A line shorter than the words gives a
        // shorter list and never matches.
        if (line.mid(0, command.words.size()) != command.words) continue;
        *arguments = line.mid(command.words.size());
        return command;
    }
    return std::nullopt;
}

// The session and the command; a port error ends them, not the hang-up after them.
int runOn(MeterLink& link, const Command& command, const QStringList& arguments,
          const Options& options) {
    // Both connecting and the command itself sit inside the try. Any std::exception from either is
    // printed and ends with kNoLink instead of escaping to runCommand.
    try {
        if (const auto failure = link.connect()) {
            err(usageText(failure->text));  // it may name the port or the trace file as given
            return failure->code;
        }
        return command.run(link, arguments, options);
    } catch (const std::exception& error) {
        err(QString::fromStdString(error.what()));
        return kNoLink;
    }
}

// The command as the task of a visit through the call: dial, session, the command, close,
// the quiet second and the hang-up. The command's own status wins over what came after it.
int runThroughCall(MeterLink& link, const Command& command, const QStringList& arguments,
                   const Options& options) {
    // Starts as kDone so that, when the visit fails before the task runs, the visit's failures
    // decide the status.
    int status = kDone;
    station::Plan plan = link.plan();
    // The task captures status, the link and the arguments by reference. This holds only because
    // link.visit runs it before this function returns.
    plan.task = [&](station::Station&) {
        try {
            status = command.run(link, arguments, options);
        } catch (const comm::CommError&) {
            throw;  // the visit says it, and still hangs up
        } catch (const std::exception& error) {
            err(QString::fromStdString(error.what()));
            status = kNoLink;
        }
    };
    const auto visit = link.visit(plan);
    // An empty visit result returns kUsage without printing anything here.
    if (!visit) return kUsage;
    // Every failure is printed, but only the first one can replace a kDone. A command that
    // returned 3 keeps 3 even when a later failure carries another code.
    for (const Failure& failure : link.failures(*visit)) {
        err(failure.text);
        if (status == kDone) status = failure.code;
    }
    return status;
}

}  // namespace

int runCommand(const Options& options) {
    QStringList arguments;
    const auto command = findCommand(options.command, &arguments);
    if (!command) {
        err(usageText(QStringLiteral("unknown command '%1'").arg(options.command.join(' '))));
        return kUsage;
    }
    // Only kAnyArguments skips this test. A clock time must therefore be quoted as one argument:
    // "2024-01-01 12:00:00" written unquoted is two arguments and fails here with kUsage.
    if (command->argumentCount != kAnyArguments && arguments.size() != command->argumentCount) {
        err(QStringLiteral("'%1' takes %2 argument(s)")
                .arg(command->words.join(' '))
                .arg(command->argumentCount));
        return kUsage;
    }
    // The check runs only after the count matched, so a check may read arguments[0] without
    // testing the size.
    if (command->check) {
        if (const auto reason = command->check(arguments)) {
            err(usageText(*reason));
            return kUsage;
        }
    }
    // A runHere command never opens the meter link, so a --dial given with it is refused rather
    // than ignored.
    if (options.meter.phone && command->runHere) {
        err(QStringLiteral(
            "--dial is for a command that talks to a meter (round dials from its file)"));
        return kUsage;
    }
    try {
        // Commands run here return before any archive is opened or any link is built.
        if (command->runHere) return command->runHere(arguments, options);
        std::unique_ptr<archive::Archive> archive;
        // The archive is opened only when the command has a stores test, that test says yes for
        // these arguments, and --no-store is absent. Otherwise the link gets a null archive.
        if (command->stores && command->stores(arguments) && !options.noStore) {
            QString error;
            archive = archive::Archive::open(options.archive, &error);
            if (!archive) {
                err(error);
                return kArchive;
            }
        }
        // archive is declared before link, so the link is destroyed first, while the archive it
        // points to still exists.
        MeterLink link(options, archive.get());
        if (!options.meter.phone) return runOn(link, *command, arguments, options);
        return runThroughCall(link, *command, arguments, options);
    } catch (const std::exception& error) {  // port errors
        err(QString::fromStdString(error.what()));
        return kNoLink;
    }
}

}  // namespace vilt::cli
