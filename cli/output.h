#pragma once

#include <QString>

#include "sheet/csv.h"

namespace vilt::cli {

// The program's text goes out as UTF-8 and its bytes as they are: on Windows the console is
// told to show UTF-8, and the streams are put in binary mode (no "\n" made "\r\n" under a
// CSV that has its own line ends). Call once, before anything is written.
void prepareStandardStreams();

void out(const QString& line);  // standard output, one line
void err(const QString& line);  // standard error, one line

// Sheets as CSV on standard output, in the conventions of the locale.
void outCsv(const QList<sheet::Sheet>& sheets);

// Text from outside (the meter, the modem, a file) as it may reach a terminal: control
// characters (C0, DEL, C1) written as \xHH, so none of them steers the terminal or breaks
// a line. Every other character is kept.
QString printable(const QString& text);

// A usage error as it may reach a terminal: its control characters escaped as printable()
// does, and a value pasted in by mistake (a whole file, say) cut short, so the message
// stays one line to read. Every usage error goes out through it.
QString usageText(const QString& message);

}  // namespace vilt::cli
