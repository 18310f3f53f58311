/*
 * Reads a round file: decodes its bytes to text, splits it into lines, skips blank lines and lines
 * starting with '#', and parses each other line into a RoundLine of five ';'-separated fields. A
 * line that fails a check keeps its number and carries an error instead of being dropped, so it
 * can be reported by line. The checks run in order: field count, control characters, empty port,
 * phone, factory number, password.
 */
#include "station/round_file.h"

#include <QFile>
#include <QStringConverter>
#include <QStringList>
#include <span>

#include "dialup/dial_up.h"
#include "link/text1251.h"

namespace vilt::station {

namespace {

constexpr int kFields = 5;  // port;phone;factory;password;label

// A control character (a zero byte, an escape; a tab but around a field) has no place in a
// field.
std::optional<int> fieldWithControl(const QStringList& fields) {
    // Each field is trimmed first, so spaces or tabs around a field pass. The 1-based field number
    // is returned; a control character in the label gives 5.
    for (int i = 0; i < fields.size(); ++i)
        for (const QChar c : fields[i].trimmed())
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
                return i + 1;
    return std::nullopt;
}

RoundLine parseLine(const QString& text, int number) {
    RoundLine line;
    line.number = number;
    // A plain split with no quoting: a label containing ';' gives six fields, and the line is
    // refused.
    const QStringList fields = text.split(QLatin1Char(';'));
    if (fields.size() != kFields) {
        line.error = QStringLiteral("%1 fields where port;phone;factory;password;label are 5")
                         .arg(fields.size());
        return line;
    }
    // Runs before any field is taken, so a refused line leaves port, phone and the rest empty.
    if (const auto field = fieldWithControl(fields)) {
        line.error = QStringLiteral("a control character in field %1").arg(*field);
        return line;
    }
    line.port = fields[0].trimmed();
    line.phone = fields[1].trimmed();
    line.password = fields[3].trimmed();
    line.label = fields[4].trimmed();
    if (line.port.isEmpty()) {
        line.error = QStringLiteral("no port");
        return line;
    }
    // The phone is optional and is checked only when given.
    if (!line.phone.isEmpty()) {
        if (const auto reason = phoneNumberProblem(line.phone)) {
            line.error = QStringLiteral("phone: ") + *reason;
            return line;
        }
    }
    // The factory number must fall within kFactoryRange; the message quotes the range's highest
    // value.
    const auto factory = link::parseNumber(fields[2].trimmed(), kFactoryRange);
    if (!factory) {
        line.error = QStringLiteral("factory number '%1' is not one of 0 … %2")
                         .arg(fields[2].trimmed())
                         .arg(kFactoryRange.highest);
        return line;
    }
    line.factory = static_cast<uint32_t>(*factory);
    // An empty password is allowed; otherwise it must parse within kPasswordRange.
    if (!line.password.isEmpty() && !link::parseNumber(line.password, kPasswordRange)) {
        line.error = QStringLiteral("the password must be a whole number");
        return line;
    }
    return line;
}

}  // namespace

// Returns the first problem found: empty, longer than kLongestNumber, or any character outside '0'
// … '9', so '+', spaces and dashes are refused.
std::optional<QString> phoneNumberProblem(const QString& number) {
    if (number.isEmpty()) return QStringLiteral("the telephone number is empty");
    if (number.size() > dialup::DialUp::kLongestNumber)
        return QStringLiteral("a telephone number has %1 digits at most")
            .arg(dialup::DialUp::kLongestNumber);
    for (const QChar c : number)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QStringLiteral("'%1' is not all digits").arg(number);
    return std::nullopt;
}

QString roundFileText(const QByteArray& contents) {
    // A byte-order mark, when present, decides the encoding.
    if (const auto marked = QStringConverter::encodingForData(contents)) {
        QStringDecoder decoder(*marked, QStringDecoder::Flag::ConvertInitialBom);
        return decoder(contents);
    }
    // Otherwise the bytes are tried as UTF-8, and that text is used only if decoding reported no
    // error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(contents);
    if (!utf8.hasError()) return text;
    // Not UTF-8: what a Russian spreadsheet saves as CSV. Zero bytes are kept, to be refused.
    QStringList parts;
    // Each run between zero bytes is decoded separately, and the runs are joined again with U+0000
    // in the same places.
    for (const QByteArray& part : contents.split('\0'))
        parts << link::decode1251(std::span(reinterpret_cast<const uint8_t*>(part.constData()),
                                            size_t(part.size())),
                                  int(part.size()));
    return parts.join(QChar(0));
}

QList<RoundLine> parseRoundFile(const QByteArray& contents) {
    QList<RoundLine> lines;
    int number = 0;
    for (QString text : roundFileText(contents).split(QLatin1Char('\n'))) {
        ++number;
        // Lines ending in CR LF lose the CR.
        if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
        lines << parseLine(trimmed, number);
    }
    return lines;
}

std::optional<QList<RoundLine>> readRoundFile(const QString& path, QString* error) {
    QFile file(path);
    // error is written only when the file cannot be opened, so it must point somewhere then;
    // errors in a line's contents come back inside the lines.
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("cannot read the round file '%1': %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return parseRoundFile(file.readAll());
}

}  // namespace vilt::station
