// How one user action on the records ended, and the frame that makes it whole: a
// change either holds completely or is taken back completely.
#pragma once

#include "model/Table.h"

#include <QString>
#include <functional>

namespace Dorvo {

struct EditResult {
    bool ok = true;
    // Why the action failed: the message of the step or of the save that threw.
    QString error;
    // The change holds in memory, but the file could not be written (the file keeps the
    // records as before the action).
    bool notSaved = false;

    explicit operator bool() const { return ok; }
    // Whether the records hold the change: done, or done but not saved.
    bool applied() const { return ok || notSaved; }
    // The text to show after a failure: the error, then what became of the data.
    QString message() const;
    static EditResult failure(const QString &error, bool notSaved = false);
};

// Runs a change of the table's records as one edit. When it throws, every record comes
// back as before (the table's journal), with the order, filter and current record it had;
// the result then carries the message. Within another edit it simply runs: the outer
// edit takes the whole back. When it holds, step (when given) receives what it changed;
// within another edit step stays empty.
EditResult applyEdit(Table &table, const std::function<void()> &change, TableStep *step = nullptr);

} // namespace Dorvo
