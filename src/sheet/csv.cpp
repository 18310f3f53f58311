/*
 * Turns sheets of typed cells into CSV. fieldText writes each cell by its kind in a CsvFormat's
 * decimal sign and date formats. appendQuoted quotes a field only when it must, and line joins the
 * fields with the separator and ends them with CR LF. toCsv builds a whole file in memory with the
 * byte-order mark in front; CsvStream sends the same bytes to a callback a line at a time. saveCsv
 * writes through a QSaveFile, so the target is replaced only on a successful commit.
 */
#include "sheet/csv.h"

#include <QSaveFile>
#include <algorithm>

#include "ops/number_text.h"

namespace vilt::sheet {

namespace {

const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
const QString kLineEnd = QStringLiteral("\r\n");

// A text that a spreadsheet would take for a formula (a label "=HYPERLINK(…)" from a round
// file, a place of installation from the meter) is written with an apostrophe before it, so
// that it stays text when the file is opened.
QString inertText(const QString& text) {
    // Only Text cells pass through here, so a Number cell such as "-123.45" stays a number while a
    // text starting with '-' gets the apostrophe.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && kFormulaStarts.contains(text.front())) return QLatin1Char('\'') + text;
    return text;
}

QString fieldText(const Cell& cell, const CsvFormat& format) {
    switch (cell.kind()) {
    case Cell::Kind::Empty:
        return QString();
    case Cell::Kind::Text:
        return inertText(cell.plain());
    case Cell::Kind::Number:
        // The plain form always uses a point, which is swapped for the format's sign: "-123.45"
        // becomes "-123,45" when the decimal sign is a comma.
        return QString(cell.plain()).replace(QLatin1Char('.'), format.decimal);
    case Cell::Kind::Date:
        // Date and DateTime cells always hold valid values, because their factories give an Empty
        // cell for invalid ones.
        return cell.day().toString(format.date);
    case Cell::Kind::DateTime:
        return cell.time().toString(format.dateTime);
    }
    return QString();
}

// A field holding the separator, a quote or a line break goes in quotes, its quotes doubled.
void appendQuoted(QString* text, const QString& field, QChar separator) {
    // For example, with separator ';' the field a;"b" is written as "a;""b""".
    const bool needs = std::any_of(field.begin(), field.end(), [separator](QChar c) {
        return c == separator || c == u'"' || c == u'\n' || c == u'\r';
    });
    if (!needs) {
        text->append(field);
        return;
    }
    text->append(QLatin1Char('"'));
    text->append(QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
    text->append(QLatin1Char('"'));
}

QString line(const QStringList& fields, QChar separator) {
    QString text;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) text.append(separator);
        appendQuoted(&text, fields[i], separator);
    }
    return text + kLineEnd;
}

QString rowLine(const QList<Cell>& row, const CsvFormat& format) {
    QStringList fields;
    fields.reserve(row.size());
    for (const Cell& cell : row) fields << fieldText(cell, format);
    return line(fields, format.separator);
}

}  // namespace

Cell Cell::text(const QString& text) {
    Cell cell;
    cell.m_kind = Kind::Text;
    cell.m_text = text;
    return cell;
}

Cell Cell::number(const QString& plain) {
    Cell cell;
    cell.m_kind = Kind::Number;
    cell.m_text = plain;
    return cell;
}

Cell Cell::integer(int64_t value) {
    return number(QString::number(value));
}

Cell Cell::hundredths(int64_t count) {
    // The count is written in the C locale, matching the plain form number() expects.
    return number(ops::hundredthsText(count, QLocale::c()));
}

Cell Cell::date(const QDate& day) {
    Cell cell;
    // An invalid day leaves the cell Empty, so it is written as an empty field.
    if (!day.isValid()) return cell;
    cell.m_kind = Kind::Date;
    cell.m_day = day;
    return cell;
}

Cell Cell::dateTime(const QDateTime& time) {
    Cell cell;
    if (!time.isValid()) return cell;
    cell.m_kind = Kind::DateTime;
    cell.m_time = time;
    return cell;
}

CsvFormat csvFormat(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return {QLatin1Char(','), QLatin1Char('.'), QStringLiteral("yyyy-MM-dd"),
                QStringLiteral("yyyy-MM-dd HH:mm:ss")};
    // A locale whose decimal sign is more than one character falls back to a point.
    const QString point = locale.decimalPoint();
    const QChar decimal = point.size() == 1 ? point.front() : QLatin1Char('.');
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year is widened to four, so "M/d/yy" becomes "M/d/yyyy". A format that already
    // has "yyyy" is left alone.
    if (!date.contains(QStringLiteral("yyyy"))) date.replace(QStringLiteral("yy"), "yyyy");
    // A comma decimal sign gets ';' as its separator, so "1,5" is not split into two fields; any
    // other sign gets ','.
    return {decimal == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(','), decimal, date,
            date + QStringLiteral(" HH:mm:ss")};
}

QByteArray toCsv(const Sheet& sheet, const CsvFormat& format) {
    return toCsv(QList<Sheet>{sheet}, format);
}

QByteArray toCsv(const QList<Sheet>& sheets, const CsvFormat& format) {
    QString text;
    for (const Sheet& sheet : sheets) {
        // Every sheet after the first starts with an extra CR LF, the empty line between sheets;
        // the mark goes once, in front of the whole text.
        if (!text.isEmpty()) text += kLineEnd;
        text += line(sheet.heading, format.separator);
        for (const QList<Cell>& row : sheet.rows) text += rowLine(row, format);
    }
    return kByteOrderMark + text.toUtf8();
}

CsvStream::CsvStream(const CsvFormat& format, std::function<void(const QByteArray&)> write)
    : format_(format), write_(std::move(write)) {}

void CsvStream::heading(const QStringList& heading) {
    // This call alone carries the mark; called once before any row, the stream's bytes match
    // toCsv's for a single sheet.
    write_(kByteOrderMark + line(heading, format_.separator).toUtf8());
}

void CsvStream::row(const QList<Cell>& cells) {
    // Clearing line_ keeps its capacity, so later rows of similar length do not allocate again.
    line_.clear();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        if (i > 0) line_.append(format_.separator);
        if (cell.kind() != Cell::Kind::Date) {
            appendQuoted(&line_, fieldText(cell, format_), format_.separator);
            continue;
        }
        // lastDay_ starts invalid and a Date cell's day never is, so the first date always sets
        // the text. After that the text is made again only when the day changes.
        if (cell.day() != lastDay_) {
            lastDay_ = cell.day();
            lastDayText_ = fieldText(cell, format_);
        }
        appendQuoted(&line_, lastDayText_, format_.separator);
    }
    line_.append(kLineEnd);
    write_(line_.toUtf8());
}

std::optional<QString> saveCsv(const QString& path, const QList<Sheet>& sheets,
                               const QLocale& locale) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(toCsv(sheets, csvFormat(locale)));
        // QSaveFile's commit fails when a write went wrong, so the write's result need not be
        // checked. The reason uses the same words as the report's save failures.
        if (file.commit()) return std::nullopt;
    }
    return QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, file.errorString());
}

}  // namespace vilt::sheet
