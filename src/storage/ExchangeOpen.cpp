/*
 * Turns a JSON or CSV file into table rows and opens them as a working copy. openWorkingCopy
 * prepares the table, lets readExchangeFile pick a reader by the file's extension, and connects
 * the copy once the rows are loaded. The JSON reader follows a fixed mapping of fields to paths
 * for each array element, while the CSV reader matches columns to fields by the header. Each
 * reader builds its rows apart from the table and hands them over in one loadRows call, so a bad
 * record ends the read before loadRows is reached. Failures travel up as exceptions to
 * openWorkingCopy, which closes the file and reports them.
 */
#include "storage/ExchangeOpen.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/CsvSplit.h"
#include "storage/DataFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <memory>
#include <vector>

namespace Dorvo {

namespace {

// Decides how jsonRecord fills a field: Text goes through jsonText and setFromText, a Date that is
// not blank is parsed by jsonDate first, and Stars takes nothing from the file and stores a fixed
// mask.
enum class JsonKind { Text, Date, Stars };

// Ties one table field to its place in an array element. path holds the object keys from the
// outside in; it is not read for a Stars field.
struct JsonField {
    QString field;
    QStringList path;
    JsonKind kind = JsonKind::Text;
};

// Pads with a leading zero, as the numbered field names and JSON keys need: 7 gives "07", 12 stays
// "12".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The JSON mapping in the table's field order.
const std::vector<JsonField> &jsonMapping()
{
    // Built on the first call and reused for every later record.
    static const std::vector<JsonField> mapping = [] {
        std::vector<JsonField> m;
        // Splits the dotted path once, so that jsonRecord can step from key to key:
        // "Testtable.Structure.StructureID" becomes three keys.
        const auto add = [&m](const QString &field, const QString &path, JsonKind kind = JsonKind::Text) {
            m.push_back({field, path.split(u'.'), kind});
        };
        // These prefixes nest, st inside tt and pr inside st. The sections used further down, such
        // as SoilNail and Calibration, start at the array element itself.
        const QString tt = QStringLiteral("Testtable.");
        const QString st = tt + QStringLiteral("Structure.");
        const QString pr = st + QStringLiteral("Project.");
        for (const char *f : {"ProjectShortName", "ProjectDescription", "ProjectID"})
            add(QLatin1String(f), pr + QLatin1String(f));
        // Pairs whose two names differ are spelled out one by one; the loops serve names that are
        // equal or differ by a fixed prefix.
        add(QStringLiteral("WallID"), st + QStringLiteral("StructureID"));
        add(QStringLiteral("WallName"), st + QStringLiteral("StructureName"));
        add(QStringLiteral("WallPostMile"), st + QStringLiteral("StructurePostMile"));
        for (const char *f : {"BegNorthing", "BegEasting", "EndNorthing", "EndEasting", "BegLatitude", "BegLongitude",
                              "EndLatitude", "EndLongitude"})
            add(QStringLiteral("Wall") + QLatin1String(f), st + QLatin1String(f));
        for (const char *f : {"TestID", "TestSubject", "TestType"})
            add(QLatin1String(f), tt + QLatin1String(f));
        add(QStringLiteral("TestDate"), tt + QStringLiteral("TestDate"), JsonKind::Date);
        // The empty path is never followed, so an element need not hold any key for a Stars field.
        add(QStringLiteral("TestFirstName"), QString(), JsonKind::Stars);
        add(QStringLiteral("TestLastName"), QString(), JsonKind::Stars);
        add(QStringLiteral("TestComments"), tt + QStringLiteral("Comments"));
        for (const char *f : {"TestStation", "TestElevation", "TestNorthing", "TestEasting", "TestLatitude",
                              "TestLongitude", "TestDrillingMethod"})
            add(QLatin1String(f), tt + QLatin1String(f));
        add(QStringLiteral("TestHoleDiameter"), tt + QStringLiteral("TestDrillingHoleDiameter"));
        add(QStringLiteral("TestWaterInHole"), tt + QStringLiteral("TestDrillingWaterInHole"));
        add(QStringLiteral("TestShotcreteThickness"), tt + QStringLiteral("TestShotcreteThickness"));
        const QString sn = QStringLiteral("SoilNail.");
        for (const char *f : {"SoilNailBarDiameter", "SoilNailBarGrade"})
            add(QLatin1String(f), sn + QLatin1String(f));
        add(QStringLiteral("SoilNailLength"), sn + QStringLiteral("SoilNailTestNailLength"));
        for (const char *f : {"SoilNailBondedLengthLb", "SoilNailPulloutResistanceQb"})
            add(QLatin1String(f), sn + QLatin1String(f));
        for (const char *f : {"GroundAnchorNumberOfStrands", "GroundAnchorAreaOfOneStrand", "GroundAnchorGroutPressureI",
                              "GroundAnchorGroutPressureF", "GroundAnchorUnbondedLength", "GroundAnchorBondedLength",
                              "GroundAnchorFTL"})
            add(QLatin1String(f), QStringLiteral("GroundAnchor.") + QLatin1String(f));
        const QString ca = QStringLiteral("Calibration.");
        add(QStringLiteral("EquipmentCalibrationID"), ca + QStringLiteral("EquipmentCalibrationID"));
        add(QStringLiteral("EquipmentCalibrationDate"), ca + QStringLiteral("EquipmentCalibrationDate"), JsonKind::Date);
        add(QStringLiteral("EquipmentTestingCompany"), ca + QStringLiteral("EquipmentTestingCompany"));
        add(QStringLiteral("EquipmentNameOfTester"), QString(), JsonKind::Stars);
        for (const char *f : {"EquipmentPump", "EquipmentLoadCell", "EquipmentGauge", "EquipmentRam",
                              "EquipmentJackingLength", "EquipmentTestMethod", "EquipmentInterceptForce",
                              "EquipmentInterceptPressure", "EquipmentSlopeForce", "EquipmentSlopePressure"})
            add(QLatin1String(f), ca + QLatin1String(f));
        // The point number is appended to a name that may itself end in a digit: point 3 of
        // EquipmentY1 is EquipmentY103.
        for (const char *f : {"EquipmentX", "EquipmentY1", "EquipmentY2", "EquipmentY3"})
            for (int i = 1; i <= 12; ++i)
                add(QLatin1String(f) + twoDigits(i), ca + QLatin1String(f) + twoDigits(i));
        const QString ls = QStringLiteral("LoadSchedule.");
        for (const char *f : {"LoadScheduleSource", "LoadScheduleName", "LoadScheduleNoteA", "LoadScheduleNoteB",
                              "LoadScheduleNoteC"})
            add(QLatin1String(f), ls + QLatin1String(f));
        add(QStringLiteral("LoadScheduleLoadCount"), ls + QStringLiteral("LoadCount"));
        add(QStringLiteral("MeasurementLoadFailurePressure"), ls + QStringLiteral("LoadFailurePressure"));
        // Each load number fills three fields from one section. For i = 1, LoadT01 goes to
        // LoadScheduleLoadIncrement01, LoadHold01 to LoadScheduleHoldTime01 and LoadMovement01 to
        // MeasurementLoad01.
        for (int i = 1; i <= 21; ++i) {
            add(QStringLiteral("LoadScheduleLoadIncrement") + twoDigits(i), ls + QStringLiteral("LoadT") + twoDigits(i));
            add(QStringLiteral("LoadScheduleHoldTime") + twoDigits(i), ls + QStringLiteral("LoadHold") + twoDigits(i));
            add(QStringLiteral("MeasurementLoad") + twoDigits(i), ls + QStringLiteral("LoadMovement") + twoDigits(i));
        }
        // h is the creep series and i the reading in it. For h = 2 and i = 16, Creep2Hold16 goes
        // to LoadScheduleCreep2Time16 and Creep2Movement16 to MeasurementCreep216.
        for (int h = 1; h <= 2; ++h)
            for (int i = 1; i <= 16; ++i) {
                const QString hs = QString::number(h);
                add(QStringLiteral("LoadScheduleCreep%1Time").arg(hs) + twoDigits(i),
                    ls + QStringLiteral("Creep%1Hold").arg(hs) + twoDigits(i));
                add(QStringLiteral("MeasurementCreep") + hs + twoDigits(i),
                    ls + QStringLiteral("Creep%1Movement").arg(hs) + twoDigits(i));
            }
        return m;
    }();
    return mapping;
}

// Never returns, which is why jsonText can end its last case without a value. The text becomes the
// detail that openWorkingCopy shows.
[[noreturn]] void fail(const QString &why)
{
    throw DorvoError(why);
}

// Sets a field from its text. A text keeps every character, as the data-file reader
// keeps it: cut to the field size, two test IDs could become one.
void setFromText(Record &rec, Row &row, int f, const QString &text)
{
    const FieldDef &d = rec.schema().field(f);
    // This branch writes into row and the other one through rec, so rec must have been made over
    // the same row, or one record's values would land in two places.
    if (isTextType(d.type))
        row.writable().text[static_cast<size_t>(d.slot)] = text;
    else
        rec.setString(f, text);
}

// The result is a view into bytes, not a copy, so bytes must outlive it.
QByteArrayView withoutBom(const QByteArray &bytes)
{
    QByteArrayView v(bytes);
    return v.startsWith("\xEF\xBB\xBF") ? v.sliced(3) : v;
}

// A JSON value as the text the field is set from.
QString jsonText(const QJsonValue &v, const QString &path)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    // A null is an accepted value and gives an empty text, unlike a missing key, which jsonRecord
    // refuses.
    case QJsonValue::Null:
        return QString();
    case QJsonValue::Double: {
        // Whole numbers beyond 2^53 keep their digits.
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong)
            return QString::number(var.toLongLong());
        return csvNumber(v.toDouble());
    }
    // Reached by true, false, an array or an object where a single value is expected.
    default:
        fail(path + QStringLiteral(" holds no value"));
    }
}

// The date part of an ISO 8601 text, as written: a time or zone after it is left out.
QDate jsonDate(const QString &text, const QString &path)
{
    const QString t = text.trimmed();
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    // A longer text must go on with a separator right after the tenth character.
    // "2021-03-04T23:30-08:00" gives 2021-03-04 with no shift to another zone, while "2021-03-045"
    // is refused.
    if (!d.isValid() || (t.size() > 10 && t[10] != u'T' && t[10] != u't' && t[10] != u' '))
        fail(path + QStringLiteral(" is not a date"));
    return d;
}

// Builds a row that is not yet in the table; the caller owns it until loadRows. Throws at the
// first mapped value that is missing or unusable. Keys outside the mapping are ignored.
std::unique_ptr<Row> jsonRecord(const Table &table, const QJsonValue &element)
{
    static const QString kStars = QStringLiteral("***");
    auto row = table.newRow();
    Record rec(table.schema(), &row->writable(), nullptr);
    for (const JsonField &m : jsonMapping()) {
        const int f = table.fieldIndex(m.field);
        if (m.kind == JsonKind::Stars) {
            rec.setString(f, kStars);
            continue;
        }
        QJsonValue v = element;
        for (const QString &name : m.path) {
            // Checked at every step, so a null or a plain value halfway along the path also counts
            // as missing. The message names the whole path, not the key where the walk stopped.
            if (!v.isObject() || !v.toObject().contains(name))
                fail(QStringLiteral("Missing ") + m.path.join(u'.'));
            v = v.toObject().value(name);
        }
        const QString text = jsonText(v, m.path.join(u'.'));
        // A blank date skips jsonDate, which would refuse it, and is set as text instead.
        if (m.kind == JsonKind::Date && !text.trimmed().isEmpty())
            rec.setDate(f, jsonDate(text, m.path.join(u'.')));
        else
            setFromText(rec, *row, f, text);
    }
    return row;
}

// Takes the whole file into memory, since both readers work on complete bytes. The isFile test
// turns away folders and other things that are not regular files.
QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read ") + path);
    return f.readAll();
}

// Both readers call this only after every row has been built, just before loadRows.
void requireWritableTable(Table &table)
{
    if (!table.active())
        table.createDataSet();
    table.checkBrowseMode();
}

} // namespace

// Judges by the name alone, in any letter case: "a.JSON" counts, "a.json.bak" does not, as only
// the part after the last dot is compared.
bool isExchangeFile(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("json") || ext == QLatin1String("csv");
}

void readJsonRecords(Table &table, const QByteArray &bytes)
{
    const QByteArrayView text = withoutBom(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(text);
    if (utf8.hasError())
        fail(QStringLiteral("Not UTF-8 text"));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toByteArray(), &err);
    // A single object at the top level is refused, even if it has the right keys. An empty array
    // passes and loads no rows.
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        fail(QStringLiteral("Not a JSON array"));
    const QJsonArray array = doc.array();
    std::vector<std::unique_ptr<Row>> rows;
    rows.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue &element : array)
        rows.push_back(jsonRecord(table, element));
    requireWritableTable(table);
    table.loadRows(std::move(rows));
}

void readCsvRecords(Table &table, const QByteArray &bytes)
{
    const QList<QStringList> lines = splitCsv(decodeCsvBytes(bytes));
    // The header is the first line, so at least one more is needed; a file with only a header is
    // an error here.
    if (lines.size() < 2)
        fail(QStringLiteral("No records"));
    const Schema &schema = table.schema();
    const QStringList &header = lines.first();
    // Together with the checks in the loop below, an equal count means that the columns pair off
    // with the stored fields one to one. Their order is free.
    if (header.size() != static_cast<qsizetype>(schema.storedFields().size()))
        fail(QStringLiteral("The header does not name every field"));
    std::vector<int> fields;
    std::vector<bool> named(static_cast<size_t>(schema.count()), false);
    for (const QString &name : header) {
        const int f = schema.indexOf(name);
        // A name given twice leaves another field without a column.
        if (f < 0 || schema.field(f).calculated || named[static_cast<size_t>(f)])
            fail(QStringLiteral("Unknown or repeated field ") + name);
        named[static_cast<size_t>(f)] = true;
        // fields[j] is the schema index of column j, which lets the cells below be set without
        // looking names up again.
        fields.push_back(f);
    }
    std::vector<std::unique_ptr<Row>> rows;
    rows.reserve(static_cast<size_t>(lines.size() - 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList &cells = lines[i];
        if (cells.size() < header.size())
            fail(QStringLiteral("Line %1 is short").arg(i + 1));
        auto row = table.newRow();
        Record rec(schema, &row->writable(), nullptr);
        for (size_t j = 0; j < fields.size(); ++j) {
            const int f = fields[j];
            const QString &cell = cells[static_cast<qsizetype>(j)];
            // The export guards text cells against spreadsheet formulas; numbers are never guarded.
            setFromText(rec, *row, f, isTextType(schema.field(f).type) ? unguardFormula(cell) : cell);
        }
        rows.push_back(std::move(row));
    }
    requireWritableTable(table);
    table.loadRows(std::move(rows));
}

// Accepts the same two extensions as isExchangeFile; a format added to one must be added to the
// other.
void readExchangeFile(Table &table, const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("json"))
        readJsonRecords(table, readFileBytes(path));
    else if (ext == QLatin1String("csv"))
        readCsvRecords(table, readFileBytes(path));
    else
        fail(QStringLiteral("Not a JSON or CSV file"));
}

// Returns true once the records are loaded and the copy is connected. With messages off, the
// return value is the only sign of failure. A path that is not a file returns before the table or
// the open file is touched.
bool openWorkingCopy(DataFile &file, TDataModuleDorvo &data, const QString &path, bool messages)
{
    Prompter &prompter = file.prompter();
    if (!QFileInfo(path).isFile()) {
        if (messages)
            prompter.error(Messages::fileDoesNotExist(path));
        return false;
    }
    Table &table = data.ClientDataSetDorvo;
    prompter.setBusy(true);
    try {
        // The working copy starts empty and holds exactly the file's records.
        if (!table.active())
            table.createDataSet();
        table.setFilter(QString());
        table.setFiltered(false);
        table.setIndexFieldNames(QString());
        data.setEvaluation(false);
        readExchangeFile(table, path);
        // Comes last, so the path is connected only when its records have been read in full.
        file.connectWorkingCopy(path);
    } catch (const std::exception &e) {
        // The busy state ends before any message is shown, and on this path as well as on the
        // successful one.
        prompter.setBusy(false);
        file.closeFile();
        if (messages) {
            // Only a DorvoError carries a text meant for the user; any other exception is reported
            // with an empty detail.
            const auto *reason = dynamic_cast<const DorvoError *>(&e);
            prompter.errorDetail(Messages::couldNotOpen(path), reason ? reason->message() : QString());
        }
        return false;
    }
    prompter.setBusy(false);
    return true;
}

} // namespace Dorvo
