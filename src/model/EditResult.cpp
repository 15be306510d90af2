/*
 * Runs a change to the table under its journal and reports how it ended, with the text for the
 * user when it failed. When the change throws, applyEdit takes the records and the view back and
 * wraps the error with failure. It leaves notSaved false, since it works only on the table and
 * writes no file.
 */
#include "model/EditResult.h"
#include "model/Common.h"

namespace Dorvo {

QString EditResult::message() const
{
    if (notSaved)
        return error + kLineBreak +
               QStringLiteral("The change is shown, but the file does not hold it yet. Dorvo saves it again with "
                              "your next change; File > Save As saves the data in another place.");
    return error + kLineBreak + QStringLiteral("Nothing was changed.");
}

EditResult EditResult::failure(const QString &error, bool notSaved)
{
    EditResult r;
    r.ok = false;
    r.error = error;
    r.notSaved = notSaved;
    return r;
}

EditResult applyEdit(Table &table, const std::function<void()> &change, TableStep *step)
{
    if (table.journaling()) {
        // Nothing is caught here: the exception has to reach the outer applyEdit, which holds the
        // journal and rolls back both changes.
        change();
        return {};
    }
    const QString order = table.indexFieldNames();
    const QString filter = table.filter();
    const bool filtered = table.filtered();
    const Table::Bookmark current = table.bookmark();
    table.beginJournal();
    QString error;
    try {
        change();
        if (step)
            *step = table.takeJournal();
        else
            table.endJournal();
        return {};
    } catch (const DorvoError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    table.disableControls();
    table.rollBackJournal();
    if (table.indexFieldNames() != order)
        table.setIndexFieldNames(order);
    if (table.filter() != filter)
        table.setFilter(filter);
    if (table.filtered() != filtered)
        table.setFiltered(filtered);
    // The bookmark comes last, when the order and filter are again those it was taken under.
    if (current)
        table.gotoBookmark(current);
    table.enableControls();
    return EditResult::failure(error);
}

} // namespace Dorvo
