/*
 * Reads a comma-separated file and writes its lines into the table as tests of the current wall.
 * The command captures the wall's values, asks for a file, splits it into a header and data lines,
 * and applies those lines inside a single commit. Each line is matched to a record through an
 * index by wall and test that is updated after every post, so later lines see what earlier ones
 * did. A failing line ends the import, but the lines before it are still saved.
 */
#include "storage/BimImport.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/CsvSplit.h"
#include "storage/DataFile.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>

namespace Dorvo {

const QStringList &bimImportableFields()
{
    // Each name serves both as the column heading and as the table's field name. Headings are
    // compared exactly, including case, and columns with other headings are ignored.
    static const QStringList fields = {
        QStringLiteral("TestID"),         QStringLiteral("TestStation"),
        QStringLiteral("TestElevation"),  QStringLiteral("TestNorthing"),
        QStringLiteral("TestEasting"),    QStringLiteral("TestInclination"),
        QStringLiteral("TestSubject"),    QStringLiteral("SoilNailLength"),
        QStringLiteral("SoilNailBondedLengthLb"), QStringLiteral("GroundAnchorUnbondedLength"),
        QStringLiteral("GroundAnchorBondedLength"), QStringLiteral("GroundAnchorTestSkew")};
    return fields;
}

FieldValues bimWallValues(const Table &table)
{
    FieldValues out;
    for (const char *name : {"ProjectShortName", "ProjectID", "ProjectDescription", "WallID", "WallPostMile", "WallName",
                             "WallBegNorthing", "WallBegEasting", "WallEndNorthing", "WallEndEasting"}) {
        const int f = table.fieldIndex(QLatin1String(name));
        // Without a current record every value is an empty string, but the field list keeps its
        // shape.
        out.emplace_back(f, table.hasCurrent() ? table.asString(f) : QString());
    }
    return out;
}

namespace {
// The line of the text on which each line the splitter keeps starts. Follows the
// splitter's rules: a quoted value may run over line breaks, and lines holding only
// blanks are left out.
QList<int> startLines(const QString &text)
{
    // For "TestID", a blank line and "A1", the result is 1 and 3: the blank line is counted but
    // yields no entry.
    QList<int> out;
    int line = 1;
    int start = 1;
    bool quoted = false;
    bool hasText = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            // A carriage return followed by a line feed is one break; counting both would push
            // every later number too high.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++line;
            if (!quoted) {
                if (hasText)
                    out << start;
                hasText = false;
                start = line;
            }
            continue;
        }
        if (c == u'"')
            quoted = !quoted; // a doubled quote inside a value flips twice
        if (c != u' ' && c != u'\t')
            hasText = true;
    }
    // The last line may end without a break and would otherwise be missed.
    if (hasText)
        out << start;
    return out;
}

QString noLinesImported()
{
    return QStringLiteral("No lines were imported.");
}
} // namespace

BimFile readBimText(const Table &table, const QByteArray &bytes)
{
    BimFile bim;
    const QString text = decodeCsvBytes(bytes);
    QList<QStringList> lines;
    try {
        lines = splitCsv(text);
    } catch (const DorvoError &e) {
        throw DorvoError(e.message() + kLineBreak + noLinesImported());
    }
    const QString noTestId =
        QStringLiteral("Line 1 names no column \"TestID\".") + kLineBreak + noLinesImported();
    if (lines.isEmpty())
        throw DorvoError(noTestId);
    const QStringList header = lines.takeFirst();
    bim.testIdColumn = static_cast<int>(header.indexOf(QStringLiteral("TestID")));
    if (bim.testIdColumn < 0)
        throw DorvoError(noTestId);
    // TestID is itself importable, so its column is listed here as well; that is how the ID gets
    // written to the record. Columns are applied in this order.
    for (qsizetype c = 0; c < header.size(); ++c)
        if (bimImportableFields().contains(header[c]))
            bim.columns.emplace_back(static_cast<int>(c), table.fieldIndex(header[c]));
    bim.lines = std::move(lines);
    const QList<int> starts = startLines(text);
    // The extra one is the header. If the two counts disagree the numbers cannot be trusted, so
    // the list stays empty and applyBimLines counts lines by itself.
    if (starts.size() == bim.lines.size() + 1)
        bim.lineNumbers = starts.mid(1);
    return bim;
}

namespace {
QString wallTestKey(const QString &wallID, const QString &testID)
{
    // The control character keeps the parts apart: wall "A" with test "BC" and wall "AB" with test
    // "C" would otherwise share a key.
    return wallID + QChar(0x1F) + testID;
}
} // namespace

void applyBimLines(Table &table, const BimFile &bim, const FieldValues &wall)
{
    const TestFields &t = testFields();
    const int idSize = table.schema().field(t.TestID).size;
    QString wallID;
    for (const auto &v : wall)
        if (v.first == t.WallID)
            wallID = v.second;
    // The records of each wall and test in file order, kept up to date as lines are
    // applied: a search per line through the whole file would dominate large imports.
    QHash<QString, QList<Table::Bookmark>> records;
    for (const Row *row : table.rowsInOrder(std::vector<int>())) {
        // Record takes a mutable pointer, hence the cast; the loop only reads through it.
        const Record rec(table.schema(), const_cast<RowData *>(&row->stored()), nullptr);
        records[wallTestKey(rec.asString(t.WallID), rec.asString(t.TestID))].append(row->id);
    }
    for (qsizetype i = 0; i < bim.lines.size(); ++i) {
        const QStringList &cells = bim.lines[i];
        const int lineNo = i < bim.lineNumbers.size() ? bim.lineNumbers[i] : static_cast<int>(i) + 2;
        // What went wrong on this line, and what that means for the rest of the file.
        const auto failure = [&](const QString &what) {
            const qsizetype after = bim.lines.size() - i - 1;
            QString rest = after == 0 ? QStringLiteral("Line %1 was not imported; it is the last line.").arg(lineNo)
                           : after == 1
                               ? QStringLiteral("Line %1 and the 1 line after it were not imported.").arg(lineNo)
                               : QStringLiteral("Line %1 and the %2 lines after it were not imported.")
                                     .arg(lineNo)
                                     .arg(after);
            if (i > 0)
                rest += i == 1 ? QStringLiteral(" The line before it was imported.")
                               : QStringLiteral(" The %1 lines before it were imported.").arg(i);
            return DorvoError(QStringLiteral("Line %1: ").arg(lineNo) + what + kLineBreak + rest);
        };
        const auto valueOf = [](const QString &field, const QString &value, const QString &problem) {
            return QStringLiteral("the value \"%1\" of the field %2 %3.").arg(value, field, problem);
        };
        // With TestID in the third column (index 2), a line of two cells is reported as holding 2
        // of the 3 values it needs.
        if (cells.size() <= bim.testIdColumn)
            throw failure(QStringLiteral("the field TestID has no value: the line holds %1 of the %2 values it needs.")
                              .arg(cells.size())
                              .arg(bim.testIdColumn + 1));
        const QString id = cells[bim.testIdColumn];
        // An empty ID would pass for the wall's placeholder, a cut one merge two tests.
        if (id.isEmpty())
            throw failure(QStringLiteral("the field TestID is empty."));
        // A size of 0 or less means that no length limit is checked.
        if (idSize > 0 && id.size() > idSize)
            throw failure(valueOf(QStringLiteral("TestID"), id,
                                  QStringLiteral("is longer than %1 characters").arg(idSize)));
        const QString placeholderKey = wallTestKey(wallID, QString());
        const QString testKey = wallTestKey(wallID, id);
        QString oldKey;
        // A placeholder goes first, even when the wall already has a record with this TestID.
        // value() returns an empty list for an unknown key without adding it to the index.
        if (!records.value(placeholderKey).isEmpty())
            oldKey = placeholderKey;
        else if (!records.value(testKey).isEmpty())
            oldKey = testKey;
        if (!oldKey.isEmpty() && table.gotoBookmark(records.value(oldKey).first()))
            table.edit();
        else
            table.append();
        try {
            // A new record gets its wall from these values, which the index key below is built
            // from.
            for (const auto &v : wall)
                table.setString(v.first, v.second);
            for (const auto &[column, field] : bim.columns) {
                // A line may end early once it has its TestID; the fields of the missing cells are
                // left as they are in the record.
                if (column >= cells.size())
                    continue;
                try {
                    table.setString(field, cells[column]);
                } catch (const DorvoError &) {
                    const FieldDef &d = table.schema().field(field);
                    // Thrown from inside the inner handler, this reaches the outer one below,
                    // which cancels the edit and passes the text on unchanged.
                    throw failure(valueOf(d.name, cells[column],
                                          d.type == FieldType::Integer ? QStringLiteral("is not a whole number")
                                                                       : QStringLiteral("is not a number")));
                }
            }
            try {
                table.post();
            } catch (const DorvoError &e) {
                throw failure(e.message());
            }
        } catch (const DorvoError &) {
            table.cancel();
            throw;
        } catch (const std::exception &e) {
            table.cancel();
            // Other exceptions do not name the line yet, so they are wrapped here, after the edit
            // is cancelled.
            throw failure(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            table.cancel();
            throw;
        }
        const Table::Bookmark bm = table.bookmark();
        if (!oldKey.isEmpty())
            records[oldKey].removeOne(bm);
        // Moves the record to the key it now has. A filled placeholder is therefore not used
        // twice, and a later line with the same TestID finds this record once no placeholder is
        // left.
        records[wallTestKey(table.asString(t.WallID), table.asString(t.TestID))].append(bm);
    }
}

namespace Messages {
QString bimFileDoesNotExist(const QString &path)
{
    return QStringLiteral("Could not open ") + kLineBreak + kLineBreak + QFileInfo(path).fileName() + kLineBreak +
           kLineBreak + QStringLiteral("File does not exist.");
}
} // namespace Messages

namespace {
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DorvoError(QStringLiteral("Cannot read ") + path);
    return f.readAll();
}
} // namespace

void importBimCommand(DataFile &file, TDataModuleDorvo &data)
{
    Table &table = data.ClientDataSetDorvo;
    if (!table.active())
        return;
    // An edit still open is posted before anything else; if that fails, the import stops before
    // the dialog appears.
    if (const EditResult pending = data.postPending(); !pending) {
        file.prompter().error(pending.message());
        return;
    }
    // Taken before the import moves the table to other records, while the current one still tells
    // which wall is meant.
    const FieldValues wall = bimWallValues(table);
    Prompter &prompter = file.prompter();
    FileDialogSpec spec;
    spec.title = QStringLiteral("Import Data From A Dorvo BIM FIle");
    spec.okButton = QStringLiteral("Import Data");
    spec.filters = {QStringLiteral("Dorvo BIM FIle (*.dorvobim)")};
    spec.defaultSuffix = QStringLiteral("dorvobim");
    const QString path = prompter.openFileName(spec);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        prompter.error(Messages::bimFileDoesNotExist(path));
        return;
    }
    prompter.setBusy(true);
    QString error;
    QString detail; // where a line failed, shown apart from the message
    {
        ControlsDisabled quiet(table);
        // applyBimLines needs file order and no filter: a filtered-out record would not be found,
        // and a second one would be added for the same test.
        table.setIndexFieldNames(QString());
        table.setFiltered(false);
        data.setEvaluation(false);
        try {
            // Reading and splitting come before the commit, so an unreadable file or a missing
            // TestID column changes no record.
            const BimFile bim = readBimText(table, readBytes(path));
            // One action: one write at the end instead of one per line.
            bool lineFailed = false;
            const EditResult r = file.commit([&] {
                try {
                    applyBimLines(table, bim, wall);
                } catch (const DorvoError &e) {
                    // The lines before it stay and are saved.
                    lineFailed = true;
                    // The exception is kept inside the action, so that commit ends normally and
                    // saves the lines already posted.
                    detail = e.message();
                } catch (const std::exception &e) {
                    lineFailed = true;
                    detail = QString::fromLocal8Bit(e.what());
                }
            }, QStringLiteral("Import BIM Data"));
            if (!r) {
                error = r.message();
                // A failed save outweighs a failed line: the detail would claim that earlier lines
                // were imported, which no longer holds.
                detail.clear();
            } else if (lineFailed) {
                error = Messages::importFailed;
            }
        } catch (const DorvoError &e) {
            error = Messages::importFailed;
            detail = e.message();
        } catch (const std::exception &e) {
            error = Messages::importFailed;
            detail = QString::fromLocal8Bit(e.what());
        }
    }
    // Reached after success and after each failure caught above, since nothing returns from inside
    // the block; evaluation and the busy state are restored before a message is shown.
    data.setEvaluation(true);
    file.importFinished();
    prompter.setBusy(false);
    if (!error.isEmpty())
        prompter.errorDetail(error, detail);
}

} // namespace Dorvo
