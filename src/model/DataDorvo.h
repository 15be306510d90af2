// The test data module: the one test table for the whole run, the evaluation
// switch, the movement unit, the key list of the locate operation and the
// display and entry rules of the test record.
#pragma once

#include "model/EditResult.h"
#include "model/Table.h"
#include "model/TestRecord.h"

#include <functional>
#include <optional>

namespace Dorvo {

class TDataModuleDorvo {
public:
    TDataModuleDorvo();

    Table ClientDataSetDorvo;

    // The calculation pass is run on every read while the switch is on.
    bool evaluation() const { return ClientDataSetDorvo.calculationEnabled(); }
    void setEvaluation(bool on) { ClientDataSetDorvo.setCalculationEnabled(on); }
    // The pass receives the record and the movement unit (true: thou); none until one is set.
    using CalculationPass = std::function<void(Record &, bool thou)>;
    void setCalculationPass(CalculationPass pass);

    // One user action on the test records (a typed value left, a picker's OK, a dialog's
    // create, rename or delete, an import): the change is applied whole and, where a data
    // file is connected, written once. Without a file it is only applied.
    // caption names the action for the Edit menu (empty: the pending edit's name or one
    // from what it changed).
    using Committer = std::function<EditResult(const std::function<void()> &change, const QString &caption)>;
    void setCommitter(Committer c) { committer_ = std::move(c); }
    EditResult commit(const std::function<void()> &change, const QString &caption = {});
    // Posts a pending edit of the current record as one action (nothing when none is pending).
    EditResult postPending();

    bool thou() const { return thou_; }
    void setThou(bool on);

    // Key list for locate: up to four field names with one value each.
    void clearKeys() { keyFields_.clear(); keyValues_.clear(); }
    void addKey(const QString &field, const QString &value);
    bool locateKeys();

    // Display text of a field of the current record, or of any record.
    QString displayText(int field) const;
    QString displayText(const Record &rec, int field) const;
    // Entry: typed text into a field of the record being edited (movement entry divides by 1000 in thou).
    void setEntryText(int field, const QString &text);
    // Display format of a float field, after the equipment families were set.
    QString displayFormat(int field) const;
    // Sets the formats of the equipment point families from a test method.
    void setEquipmentFormats(const QString &testMethod);

private:
    CalculationPass pass_;
    Committer committer_;
    bool thou_ = false;
    QStringList keyFields_, keyValues_;
    QString equipmentXFormat_, equipmentYFormat_;
};

// The display rules as plain functions of a value.
QString movementText(double inches, bool thou);
QString creepRateText(double rate, bool thou);
QString projectIdText(const QString &stored);
QString postMileText(const QString &stored);
// Movement entry: empty text gives an empty optional (clears the field).
std::optional<double> movementEntry(const QString &text, bool thou);

} // namespace Dorvo
