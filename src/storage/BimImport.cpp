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
        out.emplace_back(f, table.hasCurrent() ? table.asString(f) : QString());
    }
    return out;
}

BimFile readBimText(const Table &table, const QByteArray &bytes)
{
    BimFile bim;
    QList<QStringList> lines = splitCsv(decodeCsvBytes(bytes));
    if (lines.isEmpty())
        throw DorvoError(QStringLiteral("No TestID column"));
    const QStringList header = lines.takeFirst();
    bim.testIdColumn = static_cast<int>(header.indexOf(QStringLiteral("TestID")));
    if (bim.testIdColumn < 0)
        throw DorvoError(QStringLiteral("No TestID column"));
    for (qsizetype c = 0; c < header.size(); ++c)
        if (bimImportableFields().contains(header[c]))
            bim.columns.emplace_back(static_cast<int>(c), table.fieldIndex(header[c]));
    bim.lines = std::move(lines);
    return bim;
}

namespace {
QString wallTestKey(const QString &wallID, const QString &testID)
{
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
        const Record rec(table.schema(), const_cast<RowData *>(&row->stored), nullptr);
        records[wallTestKey(rec.asString(t.WallID), rec.asString(t.TestID))].append(row->id);
    }
    for (qsizetype i = 0; i < bim.lines.size(); ++i) {
        const QStringList &cells = bim.lines[i];
        const QString where = QStringLiteral("Line %1: ").arg(i + 2);
        if (cells.size() <= bim.testIdColumn)
            throw DorvoError(where + QStringLiteral("too few values"));
        const QString id = cells[bim.testIdColumn];
        // An empty ID would pass for the wall's placeholder, a cut one merge two tests.
        if (id.isEmpty() || (idSize > 0 && id.size() > idSize))
            throw DorvoError(where + QStringLiteral("no valid TestID"));
        const QString placeholderKey = wallTestKey(wallID, QString());
        const QString testKey = wallTestKey(wallID, id);
        QString oldKey;
        if (!records.value(placeholderKey).isEmpty())
            oldKey = placeholderKey;
        else if (!records.value(testKey).isEmpty())
            oldKey = testKey;
        if (!oldKey.isEmpty() && table.gotoBookmark(records.value(oldKey).first()))
            table.edit();
        else
            table.append();
        try {
            for (const auto &v : wall)
                table.setString(v.first, v.second);
            for (const auto &[column, field] : bim.columns)
                if (column < cells.size())
                    table.setString(field, cells[column]);
            table.post();
        } catch (...) {
            table.cancel();
            throw;
        }
        const Table::Bookmark bm = table.bookmark();
        if (!oldKey.isEmpty())
            records[oldKey].removeOne(bm);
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
    table.checkBrowseMode();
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
    {
        ControlsDisabled quiet(table);
        table.setIndexFieldNames(QString());
        table.setFiltered(false);
        data.setEvaluation(false);
        // One write at the end instead of one per line.
        file.holdSaves();
        try {
            const BimFile bim = readBimText(table, readBytes(path));
            RecordEdits edits(table, [&file] { file.save(); }, RecordEdits::Saving::Once);
            bool lineFailed = false;
            const EditResult r = edits.run([&] {
                try {
                    applyBimLines(table, bim, wall);
                } catch (const std::exception &) {
                    // The lines before it stay and are saved.
                    lineFailed = true;
                }
            });
            if (!r)
                error = r.message();
            else if (lineFailed)
                error = Messages::importFailed;
        } catch (const std::exception &) {
            error = Messages::importFailed;
        }
        file.releaseSaves();
    }
    data.setEvaluation(true);
    file.importFinished();
    prompter.setBusy(false);
    if (!error.isEmpty())
        prompter.error(error);
}

} // namespace Dorvo
