/*
 * Writes the program's lines to standard output and standard error as UTF-8, each with its line
 * end, and writes sheets as CSV bytes in the locale's conventions. It also makes outside text fit
 * for a terminal: printable() escapes control characters one at a time, and usageText() builds on
 * it by shortening overlong words and then the whole message.
 */
#include "cli/output.h"

#include <QLocale>
#include <QStringList>
#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace vilt::cli {

void prepareStandardStreams() {
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void out(const QString& line) {
    // The line end is appended before encoding, so each call writes its whole line in one fputs,
    // and the text becomes UTF-8 only here.
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}
void err(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

void outCsv(const QList<sheet::Sheet>& sheets) {
    const QByteArray bytes = sheet::toCsv(sheets, sheet::csvFormat(QLocale()));
    // The CSV goes out by its byte count with fwrite, its own line ends included and no newline
    // added.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

QString printable(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // For example, a tab (0x09) becomes \x09 and DEL (0x7F) becomes \x7f, always two lowercase
        // hex digits; 0xA0 and above is kept as it is.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            shown += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString usageText(const QString& message) {
    // Longer than any path or option an engineer types; a message of many such words is cut
    // as a whole.
    constexpr qsizetype kLongestWord = 200;
    constexpr qsizetype kLongestText = 1000;
    const QString ellipsis = QStringLiteral("…");
    // Escaping comes first, so the limits count the escaped text, where one control character
    // takes four.
    QStringList words = printable(message).split(QLatin1Char(' '));
    for (QString& word : words)
        if (word.size() > kLongestWord) word = word.left(kLongestWord) + ellipsis;
    const QString text = words.join(QLatin1Char(' '));
    // For example, a 250-character word becomes its first 200 characters plus the ellipsis; a
    // joined text over 1000 is then cut to 1000 plus the ellipsis.
    return text.size() > kLongestText ? text.left(kLongestText) + ellipsis : text;
}

}  // namespace vilt::cli
