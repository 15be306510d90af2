/*
 * Shows the load schedule library as table rows and keeps them in step with the library's order
 * and current record. Dragging a heading makes sortLibrary sort the library by the shown columns
 * and then call follow. That method refills the rows if the remembered change count, order or
 * record count no longer matches, and then selects the current record. A row the user moves to
 * goes out as picked, while following_ holds that signal back during follow's own changes.
 */
#include "ui/editors/ScheduleList.h"
#include "libraries/DataLoads.h"

#include <QHeaderView>

namespace Dorvo {

namespace {
// The headings double as the sort field names that columnFields returns. Their order must match
// fields in rebuild and the index 3 that names uses.
const QStringList kColumns = {QStringLiteral("Source"), QStringLiteral("Subject"), QStringLiteral("Type"),
                              QStringLiteral("Name")};
} // namespace

TScheduleList::TScheduleList(TDataModuleLoads &loads, const QString &name, QWidget *parent)
    : QTableWidget(0, int(kColumns.size()), parent), loads_(loads)
{
    setObjectName(name);
    setHorizontalHeaderLabels(kColumns);
    for (int c = 0; c < columnCount(); ++c)
        horizontalHeaderItem(c)->setTextAlignment(Qt::AlignCenter);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setStretchLastSection(true);
    setColumnWidth(0, 140);
    setColumnWidth(1, 110);
    setColumnWidth(2, 95);
    connect(h, &QHeaderView::sectionMoved, this, [this] { sortLibrary(); });
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!following_ && row >= 0)
            emit picked(row);
    });
}

QStringList TScheduleList::columnFields() const
{
    QStringList out;
    // Walks visual positions and maps each to its logical column: with Name dragged to the front
    // the result is Name, Source, Subject, Type.
    const QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        out << kColumns.value(h->logicalIndex(v));
    return out;
}

void TScheduleList::sortLibrary()
{
    Table &t = loads_.ClientDataSetLoads;
    if (t.isEmpty())
        return;
    loads_.sortByColumns(columnFields());
    follow();
}

void TScheduleList::rebuild()
{
    const Table &t = loads_.ClientDataSetLoads;
    const LoadScheduleFields &s = loadScheduleFields();
    const int fields[4] = {s.Source, s.Subject, s.Type, s.Name};
    const int n = t.recordCount();
    setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const Record rec = t.visibleRecord(i);
        for (int c = 0; c < 4; ++c) {
            // Plain items: a name from a file is never read as markup.
            auto *item = new QTableWidgetItem(rec.asString(fields[c]));
            setItem(i, c, item);
        }
    }
    builtChanges_ = t.changeCount();
    builtOrder_ = t.indexFieldNames();
    builtCount_ = n;
}

void TScheduleList::follow()
{
    const Table &t = loads_.ClientDataSetLoads;
    // Set before the rebuild too, since removing rows can move the current cell.
    following_ = true;
    if (builtChanges_ != t.changeCount() || builtOrder_ != t.indexFieldNames() || builtCount_ != t.recordCount())
        rebuild();
    // recNo counts from 1 and table rows from 0.
    const int row = t.recNo() - 1;
    if (row >= 0 && row < rowCount()) {
        if (currentRow() != row)
            setCurrentCell(row, currentColumn() < 0 ? 0 : currentColumn());
        selectRow(row);
    } else {
        clearSelection();
    }
    following_ = false;
}

QStringList TScheduleList::names() const
{
    QStringList out;
    for (int i = 0; i < rowCount(); ++i)
        out << (item(i, 3) ? item(i, 3)->text() : QString());
    return out;
}

} // namespace Dorvo
