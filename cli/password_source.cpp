/*
 * Turns the arguments of a password write into a checked new password or a reason why there is
 * none. The text can be the argument itself, a file's first line, standard input's first line, or
 * an environment variable. Every source ends in checked(), which keeps the text only when it
 * parses as a number in the password range. The reason names where the text was sought, never the
 * text itself.
 */
#include "cli/password_source.h"

#include "cli/numbers.h"

namespace vilt::cli {

namespace {

const QString kFileFlag = QStringLiteral("--file");

NewPassword checked(const std::optional<QString>& text, const QString& where) {
    if (isPassword(text)) return {text, {}};
    return {std::nullopt, QStringLiteral("новый пароль %1 — не целое число").arg(where)};
}

NewPassword fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("не прочитать файл нового пароля «%1»: %2")
                                  .arg(path, file.errorString())};
    return checked(firstLine(file), QStringLiteral("в файле «%1»").arg(path));
}

NewPassword fromInput() {
    // Read once: a second read of standard input would find it spent.
    static const std::optional<QString> line = [] {
        QFile input;
        return input.open(stdin, QIODevice::ReadOnly) ? firstLine(input) : std::nullopt;
    }();
    return checked(line, QStringLiteral("в первой строке стандартного ввода"));
}

}  // namespace

std::optional<QString> firstLine(QFile& source) {
    constexpr qint64 kLongestLine = 4096;
    // The limit bounds a single read, so a longer line is cut there and the rest of it is left
    // unread.
    const QByteArray line = source.readLine(kLongestLine);
    // An empty read is none only when the device reports an error; an empty file gives an empty
    // string, which then goes on to the number check.
    if (line.isEmpty() && source.error() != QFileDevice::NoError) return std::nullopt;
    QString text = QString::fromUtf8(line);
    // \n is dropped before \r, so both "\r\n" and a bare "\n" leave only the text.
    if (text.endsWith('\n')) text.chop(1);
    if (text.endsWith('\r')) text.chop(1);
    return text;
}

bool isPassword(const std::optional<QString>& text) {
    return text && parseNumber(*text, kPasswordRange).has_value();
}

NewPassword newPassword(const QStringList& arguments) {
    // "--file PATH" is tested before the one-argument cases; a lone "--file" falls to the third
    // branch and is checked as the password itself.
    if (arguments.size() == 2 && arguments[0] == kFileFlag) return fromFile(arguments[1]);
    if (arguments.size() == 1 && arguments[0] == QLatin1String("-")) return fromInput();
    if (arguments.size() == 1) return checked(arguments[0], QStringLiteral("в аргументе"));
    if (!arguments.isEmpty())
        return {std::nullopt, QStringLiteral("password write: NEW, -, --file FILE или ничего")};
    // With no arguments, an unset variable gets its own reason, while a variable that is set but
    // empty goes to the number check.
    if (!qEnvironmentVariableIsSet(qPrintable(kNewPasswordVariable)))
        return {std::nullopt, QStringLiteral("нет нового пароля: NEW, -, --file FILE или %1")
                                  .arg(kNewPasswordVariable)};
    return checked(qEnvironmentVariable(qPrintable(kNewPasswordVariable)),
                   QStringLiteral("в %1").arg(kNewPasswordVariable));
}

}  // namespace vilt::cli
