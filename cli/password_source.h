#pragma once
// Where a password comes from besides the command line, read the same way for the login's
// and for a new one: the first line of a file or of standard input, or a variable of the
// environment. What a source held is never part of a message.

#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

namespace vilt::cli {

// The first line of a source, its line end (\n or \r\n) dropped; none when nothing could be
// read.
std::optional<QString> firstLine(QFile& source);

// A whole number in the password's range.
bool isPassword(const std::optional<QString>& text);

inline const QString kNewPasswordVariable = QStringLiteral("VILT_NEW_PASSWORD");

// The new password of `password write`, from its arguments: NEW itself, "-" (the first line
// of standard input), "--file FILE" (the file's first line), or none (VILT_NEW_PASSWORD).
// Standard input is read once and kept, so the check before the port and the command after it
// get the same. The password, or why there is none.
struct NewPassword {
    std::optional<QString> password;
    QString problem;
};
NewPassword newPassword(const QStringList& arguments);

}  // namespace vilt::cli
