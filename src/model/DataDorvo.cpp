/*
 * Turns stored test values into display text and typed text into stored values, and passes edits
 * of the test table through one commit point. Movements are held in inches; the thou switch
 * changes only how they are shown and typed and what the calculation pass is told. For display,
 * the field's DisplayKind picks a plain formatting function, or else a number picture is used. The
 * equipment point fields have no picture until setEquipmentFormats has run, and their numbers then
 * appear as the record's own text.
 */
#include "model/DataDorvo.h"
#include "model/Common.h"

#include <QLocale>
#include <cmath>

namespace Dorvo {

EditResult TDataModuleDorvo::commit(const std::function<void()> &change, const QString &caption)
{
    // Without a committer the change still gets the rollback of applyEdit when it throws.
    return committer_ ? committer_(change, caption) : applyEdit(ClientDataSetDorvo, change);
}

EditResult TDataModuleDorvo::postPending()
{
    return commit([this] { ClientDataSetDorvo.checkBrowseMode(); });
}

QString movementText(double inches, bool thou)
{
    return thou ? formatFloat(inches * 1000.0, QStringLiteral("0")) : formatFloat(inches, QStringLiteral("0.000"));
}

QString creepRateText(double rate, bool thou)
{
    return formatFloat(thou ? rate * 1000.0 : rate, QStringLiteral("0.000E+0"));
}

QString projectIdText(const QString &stored)
{
    // "0412345678" becomes "04 1234 5678". Characters after the tenth are dropped, and an empty
    // value gives two blanks, not an empty text.
    return stored.mid(0, 2) + u' ' + stored.mid(2, 4) + u' ' + stored.mid(6, 4);
}

QString postMileText(const QString &stored)
{
    return removeChar(stored, u' ');
}

namespace {
// Thou written as inches by moving the decimal point three places: "262.5" gives
// "0.2625", which reads as the double nearest to the typed value (dividing the
// read number by 1000 can be one step off: 150.3 / 1000 is 0.15030000000000002).
// Empty when the text is not plain digits with at most one point.
QString thouAsInchesText(const QString &t)
{
    const qsizetype point = t.indexOf(u'.');
    QString digits = t;
    // Only the first point is taken out, so a second one stays in digits and makes the next check
    // refuse the text.
    if (point >= 0)
        digits.remove(point, 1);
    if (digits.isEmpty() || digits.contains(u'.'))
        return QString();
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return QString();
    // From here whole is the place of the point after the shift. "262.5" has it at 3, so whole is
    // 0; "5" gives -2, which adds two zeros for "0.005"; "1500" gives 1 and so "1.500".
    qsizetype whole = point >= 0 ? point : t.size();
    whole -= 3;
    if (whole <= 0)
        return QStringLiteral("0.") + QString(-whole, u'0') + digits;
    return digits.left(whole) + u'.' + digits.mid(whole);
}
} // namespace

std::optional<double> movementEntry(const QString &text, bool thou)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The parser also accepts words such as "inf" and "nan", so a successful read is not enough to
    // accept the entry.
    if (!ok || !std::isfinite(v))
        throw DorvoError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    if (!thou)
        return v;
    const QString inches = thouAsInchesText(t);
    // Text with a sign or an exponent is refused by thouAsInchesText and is divided instead:
    // "-12.5" gives -0.0125.
    return inches.isEmpty() ? v / 1000.0 : QLocale::c().toDouble(inches);
}

TDataModuleDorvo::TDataModuleDorvo() : ClientDataSetDorvo(testRecordSchema())
{
    // An empty open table connected to no file, the evaluation switch on; the pass
    // itself comes from the session that runs this table.
    ClientDataSetDorvo.setCalculationEnabled(true);
    ClientDataSetDorvo.createDataSet();
}

void TDataModuleDorvo::setCalculationPass(CalculationPass pass)
{
    pass_ = std::move(pass);
    // The handler reads thou_ when it runs, so a change of unit needs no new handler. It also
    // holds this, so the module must stay at its address while the table can call it.
    if (pass_)
        ClientDataSetDorvo.setCalcHandler([this](Record &rec) { pass_(rec, thou_); });
    else
        ClientDataSetDorvo.setCalcHandler(nullptr);
}

void TDataModuleDorvo::setThou(bool on)
{
    if (on != thou_) {
        thou_ = on;
        // Equation texts depend on the unit.
        ClientDataSetDorvo.invalidateCalculations();
    }
}

void TDataModuleDorvo::addKey(const QString &field, const QString &value)
{
    // Checked before either list grows, so names and values keep the same length and pair up by
    // position.
    if (keyFields_.size() >= 4)
        throw DorvoError(QStringLiteral("At most four key fields"));
    keyFields_ << field;
    keyValues_ << value;
}

bool TDataModuleDorvo::locateKeys()
{
    // The keys stay listed after the search; clearKeys must come before the next set is added.
    return ClientDataSetDorvo.locate(keyFields_, keyValues_);
}

QString TDataModuleDorvo::displayFormat(int field) const
{
    const FieldDef &d = ClientDataSetDorvo.schema().field(field);
    // The point families (EquipmentX.., EquipmentY1.. to Y3.., EquipmentYAverage..) follow the test method.
    if (d.name.startsWith(QLatin1String("EquipmentX")))
        return equipmentXFormat_;
    if (d.name.startsWith(QLatin1String("EquipmentY")))
        return equipmentYFormat_;
    return d.format;
}

void TDataModuleDorvo::setEquipmentFormats(const QString &testMethod)
{
    const auto f = equipmentFormats(testMethod);
    equipmentXFormat_ = f.first;
    equipmentYFormat_ = f.second;
}

QString TDataModuleDorvo::displayText(int field) const
{
    return displayText(ClientDataSetDorvo.currentRecord(), field);
}

QString TDataModuleDorvo::displayText(const Record &rec, int field) const
{
    const FieldDef &d = rec.schema().field(field);
    switch (d.display) {
    case DisplayKind::Movement:
        // A null movement is shown as empty text, which keeps it apart from a measured zero.
        return rec.isNull(field) ? QString() : movementText(rec.asFloat(field), thou_);
    case DisplayKind::CreepRate:
        return rec.isNull(field) ? QString() : creepRateText(rec.asFloat(field), thou_);
    case DisplayKind::ProjectId:
        return projectIdText(rec.asString(field));
    case DisplayKind::PostMile:
        return postMileText(rec.asString(field));
    case DisplayKind::Boolean:
        return rec.asBoolean(field) ? d.trueText : QString();
    case DisplayKind::Plain:
        break;
    }
    if (rec.isNull(field))
        return QString();
    if (d.type == FieldType::Float || d.type == FieldType::Integer) {
        const QString fmt = displayFormat(field);
        if (!fmt.isEmpty())
            return formatFloat(rec.asFloat(field), fmt);
        return rec.asString(field);
    }
    return rec.asString(field);
}

void TDataModuleDorvo::setEntryText(int field, const QString &text)
{
    const FieldDef &d = ClientDataSetDorvo.schema().field(field);
    if (d.display == DisplayKind::Movement) {
        // A bad entry throws here, before the record is touched, so the field keeps its value.
        const auto v = movementEntry(text, thou_);
        if (v)
            ClientDataSetDorvo.setFloat(field, *v);
        else
            ClientDataSetDorvo.clear(field);
        return;
    }
    ClientDataSetDorvo.setString(field, text);
}

} // namespace Dorvo
