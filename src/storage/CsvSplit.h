// Comma-separated text: the one splitter every CSV reader of the program uses
// (CSV open, BIM import, county table) and the quoting the CSV export writes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Dorvo {

// Splits text into lines of cells. A cell in double quotes may hold commas, quotes
// (written "") and line breaks; a line ends at LF, CR LF or a lone CR outside quotes.
// Lines that are empty or hold only blanks are left out, so the remainder after the
// last line break adds nothing. Throws DorvoError when a quote is never closed.
QList<QStringList> splitCsv(const QString &text);

// One cell as the splitter reads it back: quoted when it holds a comma, a quote,
// CR or LF; any other value stands as it is.
QString csvCell(const QString &value);

// A text cell of the export that a spreadsheet would take for a formula is written
// with an apostrophe in front, so it shows as text and never runs. That is a text that
// begins with "=", "+", "-", "@", a tab or a carriage return, also after apostrophes
// of its own ("'=x" becomes "''=x"), so that the open can take exactly one apostrophe
// off again. Any other text stands as it is.
QString guardFormula(const QString &text);
// The reverse, for a text cell as read: "'=x" gives "=x", "''=x" gives "'=x"; a text
// whose apostrophes are not followed by one of those characters is kept whole.
QString unguardFormula(const QString &cell);

// A number in general notation with "." and the fewest significant digits from 15 up
// that read back to the same double (15 digits give the usual short form).
QString csvNumber(double value);
// The same characters appended to bytes.
void appendCsvNumber(QByteArray &out, double value);

// The text of a CSV file: UTF-8 (a byte-order mark skipped); bytes that are not
// valid UTF-8 are read as Windows-1252, as older exports were written.
QString decodeCsvBytes(const QByteArray &bytes);

} // namespace Dorvo
