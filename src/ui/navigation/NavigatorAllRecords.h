// The all-records window: every record of the open file on a cursor of its own,
// ordered by project, wall and test, whatever the navigator has chosen.
#pragma once

#include "model/Subscription.h"

#include <QWidget>
#include <memory>

class QLabel;
class QTableView;

namespace Dorvo {

class CloneGridModel;
class TDataModuleDorvo;
class TableClone;
enum class TableEvent;

class TFormNavigatorAllRecords : public QWidget {
    Q_OBJECT
public:
    explicit TFormNavigatorAllRecords(TDataModuleDorvo &data, QWidget *parent = nullptr);
    ~TFormNavigatorAllRecords() override;

    // Rebuilds the clone and places it on the main table's current record.
    void refresh();
    // Closes the clone (the file was closed, or the program ends).
    void closeClone();
    bool cloneOpen() const { return clone_ != nullptr; }
    int position() const;
    int recordCount() const;
    void setPosition(int row);

    QLabel *Label1 = nullptr;
    QTableView *DBGridLeft = nullptr;
    QTableView *DBGridRight = nullptr;

    static QStringList rightColumns();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void positionChanged(int row);
    void tableEvent(TableEvent e);
    void resetModels();

    TDataModuleDorvo &data_;
    std::unique_ptr<TableClone> clone_;
    CloneGridModel *left_ = nullptr;
    CloneGridModel *right_ = nullptr;
    Subscription listener_;
    bool syncing_ = false;
};

} // namespace Dorvo
