/*
 * Sends the password and speed writes through an Exchange and turns the password change into an
 * Outcome for the user. ChangePassword checks both texts, sends the new password and reads the
 * acknowledgement's Check. A refusal (Ack) means the meter kept the old password. Any other failed
 * test leaves it unknown, so confirmByLogin runs a challenge and login with the new password, and
 * its result decides the message.
 */
#include "link/link_settings.h"

#include <array>

#include "link/outcome_texts.h"
#include "link/session.h"

namespace vilt::link {

Check sendPassword(Exchange& exchange, int32_t password) {
    std::array<uint8_t, 4> payload{};
    // Least significant byte first, as the request frame needs: password 258 (0x102) gives 02 01
    // 00 00. A negative value is sent as its two's-complement bits.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(static_cast<uint32_t>(password) >> (8 * i));
    return exchange.run(Command::WritePassword, payload);
}

namespace {

// The acknowledgement of a new password was lost: the meter may hold it or still the old one.
// A login with the new one tells which; without a clear answer the user is told neither.
Outcome confirmByLogin(Exchange& exchange, int32_t password, Outcome& outcome) {
    const auto challenge = requestChallenge(exchange);
    Check login = outcome.add(Command::Challenge, challenge.check, exchange.meterAddress);
    // The login runs only after a good challenge, since its code is stirred from the challenge
    // value.
    if (login == Check::Ok)
        login =
            outcome.add(Command::Login, sendLogin(exchange, loginCode(password, challenge.value)),
                        exchange.meterAddress);
    if (login == Check::Ok) {
        outcome.messages << texts::kPasswordChanged;
        return outcome;
    }
    outcome.status = Status::NoLink;
    // A login refused with Ack means the meter did not take the new password. A garbled or missing
    // login reply proves nothing either way.
    outcome.messages << (login == Check::Ack ? texts::kPasswordNotChanged
                                             : texts::kPasswordNotConfirmed);
    return outcome;
}

}  // namespace

Outcome ChangePassword(Exchange& exchange, const QString& newPassword, const QString& repeated) {
    Outcome outcome(Operation::ChangePassword);
    bool firstIsNumber = false;
    bool secondIsNumber = false;
    const int32_t value = newPassword.trimmed().toInt(&firstIsNumber, 10);
    const int32_t again = repeated.trimmed().toInt(&secondIsNumber, 10);
    // A text that is not a number, or two numbers that differ, sends nothing. The first message
    // tells which of the two cases it was.
    if (!firstIsNumber || !secondIsNumber || value != again) {
        outcome.status = Status::Refused;
        outcome.messages << (firstIsNumber && secondIsNumber ? texts::kPasswordsDiffer
                                                             : texts::kNotANumber)
                         << texts::kPasswordNotChanged;
        return outcome;
    }
    const Check sent = outcome.add(Command::WritePassword, sendPassword(exchange, value));
    // Count, Code or Crc means the reply was unusable while the request may have arrived, so the
    // login decides.
    if (sent != Check::Ok && sent != Check::Ack) return confirmByLogin(exchange, value, outcome);
    if (sent == Check::Ack) {
        outcome.status = Status::NoLink;
        outcome.messages << texts::kPasswordNotChanged;
        return outcome;
    }
    outcome.messages << texts::kPasswordChanged;
    return outcome;
}

uint8_t speedCode(int itemIndex) {
    // Any index outside 0-2, such as -1 for no selection, gives code 0.
    return itemIndex >= 0 && itemIndex <= 2 ? static_cast<uint8_t>(itemIndex) : 0;
}

Check sendSpeed(Exchange& exchange, uint8_t code) {
    const std::array<uint8_t, 1> payload{code};
    return exchange.run(Command::WriteSpeed, payload);
}

}  // namespace vilt::link
