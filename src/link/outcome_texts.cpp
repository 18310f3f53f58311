/*
 * Turns port, exchange and operation results into the Russian texts shown to the user.
 * portOpenFailed and linkFailure each map one failure to its text. sessionStatus gives a session
 * step's status and number texts, and sessionFailure keeps the last status text across the steps.
 * failureText picks one text for a failed Outcome by its status, then its operation, then its
 * steps, and failureLine puts it on one line after a label.
 */
#include "link/outcome_texts.h"

namespace vilt::link::texts {

namespace {

QString openProblem(const comm::OpenFailure& failure) {
    // Each known problem names the device with a hint. Other falls through to the device and the
    // failure's own detail.
    switch (failure.problem) {
        case comm::OpenProblem::NoDevice:
            return QStringLiteral(
                       "Устройство %1 не найдено: проверьте, что адаптер подключён и порт "
                       "выбран верно.")
                .arg(failure.device);
        case comm::OpenProblem::NoRights:
            return QStringLiteral(
                       "Нет прав на порт %1: добавьте пользователя в группу %2 (sudo usermod "
                       "-aG %2 $USER) и войдите в систему заново.")
                .arg(failure.device, failure.group);
        case comm::OpenProblem::Busy:
            return QStringLiteral("Порт %1 занят другой программой: закройте её и повторите.")
                .arg(failure.device);
        case comm::OpenProblem::Other:
            break;
    }
    return QStringLiteral("Порт %1: %2.").arg(failure.device, failure.detail);
}

}  // namespace

QString portOpenFailed(const std::optional<comm::OpenFailure>& failure) {
    // Without details the bare heading is all that is known.
    if (!failure) return kPortOpenFailed;
    return kPortOpenFailed + QStringLiteral(". ") + openProblem(*failure);
}

QString linkFailure(Check check) {
    switch (check) {
        // Code and Ack share kWrongCode, and so does Ok, by falling through.
        case Check::Count:
            return kWrongCount;
        case Check::Crc:
            return kWrongCrc;
        case Check::Ok:
        case Check::Code:
        case Check::Ack:
            break;
    }
    return kWrongCode;
}

StatusTexts sessionStatus(const Step& step) {
    const QString number = QString::number(step.address);
    if (step.check != Check::Ok) {
        // An acknowledgement refused at login means a wrong password. Every other failed step
        // names its test and leaves the number text as it was.
        if (step.command == Command::Login && step.check == Check::Ack)
            return {kPasswordRefused, {}};
        return {linkFailure(step.check), {}};
    }
    // Only the identity and login steps bring a number. The local identity labels it differently,
    // and any other command, such as the challenge, changes neither text.
    switch (step.command) {
        case Command::LocalIdentity:
            return {kLocalSession, kLocalNumber + number};
        case Command::Identity:
            return {kFactorySession, kFactoryNumber + number};
        case Command::Login:
            return {kPasswordSession, kFactoryNumber + number};
        default:
            return {};
    }
}

QString failureLine(const QString& what, const Outcome& outcome) {
    return what + QStringLiteral(": ") + failureText(outcome).simplified();
}

QString sessionFailure(const QList<Step>& steps) {
    QString text;
    // Each later step that has a status text overrides the earlier one. Steps without one are
    // skipped, and the result is empty if none had one.
    for (const Step& step : steps)
        if (const auto exchange = sessionStatus(step).exchange) text = *exchange;
    return text;
}

QString numbered(const QString& lead, const QList<int>& numbers) {
    QStringList texts;
    for (const int number : numbers) texts << QString::number(number);
    return lead + texts.join(QStringLiteral(", "));
}

bool leftUnconfirmed(const Outcome& outcome) {
    // The password change settles its own by a login, and says so in its messages.
    if (outcome.status != Status::NoLink || outcome.operation == Operation::ChangePassword)
        return false;
    for (const Step& step : outcome.steps) {
        // A write is a command the table gives an acknowledgement byte, except the login. Ack is a
        // clear refusal, so only Count, Code or Crc leave the write unconfirmed.
        const bool write = commandInfo(step.command).ack && step.command != Command::Login;
        if (write && step.check != Check::Ok && step.check != Check::Ack) return true;
    }
    return false;
}

QString silentMeter(const QStringList& unread) {
    if (unread.isEmpty()) return kMeterSilent;
    return kMeterSilent + QStringLiteral(", не прочитаны: ") + unread.join(QStringLiteral(", "));
}

QString failureText(const Outcome& outcome) {
    // These statuses carry their own explanation in the error text.
    if (outcome.status == Status::Garbled || outcome.status == Status::Failed ||
        outcome.status == Status::PortFailed)
        return outcome.error;
    if (outcome.status == Status::Absent) return kNoProfile;
    if (outcome.status == Status::Stopped) return kStopped;
    // A session is judged by its steps before the unconfirmed-write test, so only other operations
    // reach that test.
    if (outcome.operation == Operation::Session) return sessionFailure(outcome.steps);
    if (leftUnconfirmed(outcome)) return kWriteNotConfirmed;
    // What a read left unread when the meter went silent.
    if (!outcome.error.isEmpty()) return QStringLiteral("%1 (%2)").arg(kNoLink, outcome.error);
    return kNoLink;
}

}  // namespace vilt::link::texts
