/*
 * Runs a modal list dialog over a library table and leaves the data to a derived picker. run() has
 * the derived prepare() load the grid, for which fill() is there, before the dialog opens. OK or a
 * double click goes to the derived ButtonOKClick(), where moveToChosen() can turn the selected
 * grid row into the library's current record. Closing passes through done(), which calls the
 * derived finish() first.
 */
#include "ui/panels/PickerDialog.h"
#include "ui/commands/Keyboard.h"
#include "model/Table.h"
#include "ui/navigation/NavigatorDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Dorvo {

TPickerDialog::TPickerDialog(TDataModuleDorvo &data, Prompter &prompter, const QString &name, const QString &title,
                             const GridLayout &layout, QWidget *parent)
    : QDialog(parent), grid(new QTableWidget(0, int(layout.headers.size()))), data_(data), prompter_(prompter)
{
    setObjectName(name);
    setWindowTitle(title);
    grid->setObjectName(layout.name);
    grid->setHorizontalHeaderLabels(layout.headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // Tab leaves the grid for the buttons instead of walking from cell to cell.
    grid->setTabKeyNavigation(false);
    grid->setColumnWidth(0, layout.firstColumnWidth);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setFixedSize(layout.size);
    ButtonOK = new QPushButton(QStringLiteral("&OK"));
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(layout.caption));
    outer->addWidget(grid);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Clicks only come once the derived picker is complete, so the virtual call is safe.
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { ButtonOKClick(); });
    enterPressesButtons(this);
}

void TPickerDialog::fill(Table &lib, const std::function<QStringList(const Record &)> &cells)
{
    const int n = lib.recordCount();
    grid->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const QStringList row = cells(lib.visibleRecord(i));
        for (int c = 0; c < row.size(); ++c)
            grid->setItem(i, c, new QTableWidgetItem(row[c]));
    }
    // An empty library has no record to move to, so no row is selected and OK stays disabled.
    if (n > 0) {
        lib.first();
        grid->selectRow(0);
    }
    ButtonOK->setEnabled(n > 0);
    grid->setFocus();
}

bool TPickerDialog::moveToChosen(Table &lib)
{
    // Grid row and visible record share one index, because fill() wrote record i to row i. Without
    // a current row this is -1.
    const int row = grid->currentRow();
    if (row < 0 || row >= lib.recordCount())
        return false;
    lib.moveTo(row);
    return true;
}

void TPickerDialog::run()
{
    prepare();
    centreOnScreen(this);
    exec();
}

void TPickerDialog::done(int r)
{
    // accept(), reject() and the window's close button all end in done(), so finish() needs no
    // other call.
    finish();
    QDialog::done(r);
}

} // namespace Dorvo
