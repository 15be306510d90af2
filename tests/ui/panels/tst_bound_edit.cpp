// The bound edit both kinds of table use: the test record's edits (a panel's TDBEdit)
// and the calibration editor's, driven by keys offscreen on files in a fresh folder.
#include "../dialogs/DialogFixture.h"
#include "../../libraries/LibraryTestUtil.h"
#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "ui/editors/Calibrations.h"
#include "ui/panels/PanelControls.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// One table with its edits shown in a window, the file it is saved to and the messages.
class Host {
public:
    // host() hands out a std::unique_ptr<Host>, so the concrete host is deleted through this base;
    // the virtual destructor lets its members be destroyed too.
    virtual ~Host() = default;
    virtual TBoundEdit *edit(const QString &field) = 0;
    // Somewhere else to put the focus.
    virtual QWidget *elsewhere() = 0;
    virtual Table &table() = 0;
    // Reads the saved file, not the live table. Comparing it with table() tells a value that was
    // only posted in memory from one that reached the disk.
    virtual QString onDisk(const QString &field) const = 0;
    virtual const ScriptedPrompter &prompter() const = 0;
};

// A test record in a data file, with a few TDBEdits as the settings panel makes them.
class TestRecordHost : public Host {
public:
    // The record is opened before the edits are made, because add() looks up each field index in
    // the open table and refresh() shows the stored value at once.
    TestRecordHost()
    {
        fx.open({{{"ProjectShortName", "04-1A234"},
                  {"WallID", "01E-0001"},
                  {"TestID", "A_001"},
                  {"TestFirstName", "Ann"},
                  {"TestElevation", "250.5"},
                  {"GroundAnchorTestSkew", "12"}}},
                QStringLiteral("04-1A234"), QStringLiteral("01E-0001"));
        auto *layout = new QVBoxLayout(&window);
        const auto add = [&](const char *field, TDBEdit::Kind kind, const QString &label) {
            // The window is the parent and deletes the edit; the map keeps only a plain pointer
            // for finding it by field name.
            auto *e = new TDBEdit(ctx, ctx.table().fieldIndex(QLatin1String(field)), kind, label, &window);
            layout->addWidget(e);
            edits.emplace(QLatin1String(field), e);
            e->refresh();
        };
        add("TestFirstName", TDBEdit::Kind::Text, QStringLiteral("tester's first name"));
        add("TestElevation", TDBEdit::Kind::Number, QStringLiteral("elevation"));
        add("GroundAnchorTestSkew", TDBEdit::Kind::Integer, QStringLiteral("skew"));
        // As the panels do: every change of the table is shown.
        follow = followTable(ctx.table(), [this] {
            // The callback holds this host's address, so the host must stay where it was built;
            // host() keeps it on the heap for that.
            for (auto &[name, e] : edits)
                e->refresh();
        });
        other = new QPushButton(QStringLiteral("Other"), &window);
        layout->addWidget(other);
        // A failing QVERIFY returns from the constructor only, so the failure is recorded while
        // the calling test still receives the host.
        QVERIFY(showActive(&window));
    }
    // Only the three fields added in the constructor have an edit; at() throws for another name
    // instead of adding a null entry.
    TBoundEdit *edit(const QString &field) override { return edits.at(field); }
    QWidget *elsewhere() override { return other; }
    Table &table() override { return fx.data.ClientDataSetDorvo; }
    QString onDisk(const QString &field) const override { return fx.onDisk(field).value(0); }
    const ScriptedPrompter &prompter() const override { return fx.prompter; }

    // The order of the members matters. ctx is built from fx, so fx comes first. Destruction runs
    // backwards: follow goes before the edits and the window that its callback uses, and fx goes
    // last.
    DialogFixture fx;
    PanelContext ctx{fx.data, &fx.prompter};
    QWidget window;
    std::map<QString, TDBEdit *> edits;
    Subscription follow;
    QPushButton *other = nullptr;
};

// A sheet in the calibration library, in the calibration editor.
class CalibrationHost : public Host {
public:
    CalibrationHost()
    {
        {
            // The writer has a block of its own, so it is destroyed before store opens the same
            // file.
            TDataModuleCalibrations writer;
            writer.open(path);
            // Pump, X01 and Y101 are the fields the tests type into. They need starting values,
            // since the leave test requires a shown text that is not empty.
            addRecord(writer.ClientDataSetCalibrations, {{"CalibrationID", "A"},
                                                         {"TestMethod", kRamForceOfGaugePressure},
                                                         {"Pump", "P-7"},
                                                         {"X01", "1000"},
                                                         {"Y101", "20"},
                                                         {"SlopeForce", "0.02"},
                                                         {"InterceptForce", "0.5"}});
        }
        store.open(path);
        form = std::make_unique<TFormCalibrations>(store, prompter_);
        form->resize(1280, 800);
        QVERIFY(showActive(form.get()));
        form->PageControlData->setCurrentIndex(1);
        QApplication::processEvents();
    }
    // Finding an edit also turns to the page that holds it, because a widget on a hidden page
    // cannot take the focus. Pump is on page 0, the readings on page 1.
    TBoundEdit *edit(const QString &field) override
    {
        const CalibrationFields &c = calibrationFields();
        const int f = table().fieldIndex(field);
        if (f == c.Pump) {
            form->PageControlData->setCurrentIndex(0);
            return form->DBEditPump;
        }
        form->PageControlData->setCurrentIndex(1);
        // The numbering starts at 1: field X01 matches c.X[1] and gives DBEditX[1]. A field that
        // matches neither Pump nor X falls through to DBEditY[1][1], which serves Y101.
        for (int i = 1; i <= 12; ++i)
            if (f == c.X[size_t(i)])
                return form->DBEditX[size_t(i)];
        return form->DBEditY[1][1];
    }
    QWidget *elsewhere() override { return form->ButtonCalibrationID; }
    Table &table() override { return store.ClientDataSetCalibrations; }
    QString onDisk(const QString &field) const override
    {
        // A separate table is filled from the file, so nothing held in store can hide a missing
        // save. The library has one sheet, hence first().
        Table file(calibrationSchema());
        file.createDataSet();
        DataPacket::readFile(file, path);
        file.first();
        return file.asString(file.fieldIndex(field));
    }
    const ScriptedPrompter &prompter() const override { return prompter_; }

    UserDir dir;
    QString path = dir.file(QStringLiteral("calibrations.xml"));
    TDataModuleCalibrations store;
    ScriptedPrompter prompter_;
    // Declared last, so the form is destroyed first, while the store and the prompter it was given
    // still exist.
    std::unique_ptr<TFormCalibrations> form;
};

// Any kind other than "calibration" gives the test record, so a misspelt table name in a data row
// would quietly run against that.
std::unique_ptr<Host> host(const QString &kind)
{
    if (kind == QLatin1String("calibration"))
        return std::make_unique<CalibrationHost>();
    return std::make_unique<TestRecordHost>();
}

// The Tab reason makes a line edit select its text, so the next keys replace it. Turning the event
// loop lets work queued by the focus change finish before the caller checks anything.
void focus(QWidget *w)
{
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

} // namespace

// Each test runs its steps against the Host interface, once per data row. Every row builds a new
// host, so no row sees what another has saved.
class TestBoundEdit : public QObject {
    Q_OBJECT
private slots:
    void typedTextIsWrittenAndPostedOnLeave_data();
    void typedTextIsWrittenAndPostedOnLeave();
    void refusedTextKeepsTheStoredValue_data();
    void refusedTextKeepsTheStoredValue();
    void enterMovesOnAndWrites_data();
    void enterMovesOnAndWrites();
};

void TestBoundEdit::typedTextIsWrittenAndPostedOnLeave_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusedKey"); // empty: every key passes
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("test record, text") << "test" << "TestFirstName" << "Rosa" << "" << "Rosa" << "Rosa";
    // Stored and shown differ on purpose: "101.5" goes to the file as typed, while the edit
    // displays it with two decimals as "101.50".
    QTest::newRow("test record, number") << "test" << "TestElevation" << "101.5" << "x" << "101.5" << "101.50";
    QTest::newRow("test record, minus refused") << "test" << "TestElevation" << "99" << "-" << "99" << "99.00";
    QTest::newRow("test record, whole number") << "test" << "GroundAnchorTestSkew" << "15" << "." << "15" << "15";
    // Text fields of the test record keep their blanks; the calibration editor trims them.
    QTest::newRow("test record, blanks kept") << "test" << "TestFirstName" << "Al " << "" << "Al " << "Al ";
    QTest::newRow("calibration, text trimmed") << "calibration" << "Pump" << " P-9 " << "" << "P-9" << "P-9";
    QTest::newRow("calibration, reading") << "calibration" << "X01" << "1500" << "x" << "1500" << "1500";
    // The two calibration readings have different display formats: X01 shows 1500 without
    // decimals, Y101 shows 30.5 as "30.50".
    QTest::newRow("calibration, run") << "calibration" << "Y101" << "30.5" << "-" << "30.5" << "30.50";
}

void TestBoundEdit::typedTextIsWrittenAndPostedOnLeave()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, refusedKey);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    const std::unique_ptr<Host> h = host(table);
    TBoundEdit *e = h->edit(field);
    const QString before = h->onDisk(field);
    const QString beforeShown = e->text();
    // With an empty starting text, the Escape check below could not tell restoring the text from
    // clearing it.
    QVERIFY(!beforeShown.isEmpty());

    // Entering selects the whole text: typing replaces it. Keys typed before the event
    // loop turns stay typed (the select-all that follows a click does not swallow them).
    e->setFocus(Qt::TabFocusReason);
    // Only the first character is sent before the events run, the rest after: "Rosa" goes in as
    // "R", then "osa". A late select-all would let "osa" replace the "R", and the comparison would
    // fail.
    QTest::keyClicks(e, typed.left(1));
    QApplication::processEvents();
    QTest::keyClicks(e, typed.mid(1));
    QCOMPARE(e->text(), typed);
    if (!refusedKey.isEmpty()) {
        // The rule is asked directly and then tried with a real key press, so accepts() and the
        // key handling have to agree.
        QVERIFY(!e->accepts(refusedKey.at(0)));
        QTest::keyClicks(e, refusedKey);
        QCOMPARE(e->text(), typed);
    }

    // Escape puts the text back as it was on entering; leaving then writes nothing.
    QTest::keyClick(e, Qt::Key_Escape);
    QCOMPARE(e->text(), beforeShown);
    focus(h->elsewhere());
    QCOMPARE(h->onDisk(field), before);
    // Back in Browse, the record is not left open for editing by a visit that changed nothing.
    QCOMPARE(h->table().state(), Table::State::Browse);

    // Typed again and left: written, posted and saved, and shown in the display format.
    focus(e);
    QTest::keyClicks(e, typed);
    focus(h->elsewhere());
    QCOMPARE(h->table().state(), Table::State::Browse);
    QCOMPARE(h->onDisk(field), stored);
    QCOMPARE(e->text(), shown);
    QVERIFY(h->prompter().errors.isEmpty());
}

void TestBoundEdit::refusedTextKeepsTheStoredValue_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Each character of "1.2.3" gets through as a key; only the whole text is no number. The
    // refusal therefore comes on leaving, with a message, and not while typing.
    QTest::newRow("test record") << "test" << "TestElevation" << "1.2.3" << "'1.2.3' is not a valid value for elevation.";
    QTest::newRow("calibration") << "calibration" << "X01" << "1.2.3" << "'1.2.3' is not a valid floating point value";
}

void TestBoundEdit::refusedTextKeepsTheStoredValue()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const std::unique_ptr<Host> h = host(table);
    TBoundEdit *e = h->edit(field);
    const QString before = h->onDisk(field);
    const QString beforeShown = e->text();
    focus(e);
    QTest::keyClicks(e, typed);
    focus(h->elsewhere());
    // Exactly one message: the refusal must not be told a second time when the focus settles on
    // the other widget.
    QCOMPARE(h->prompter().errors.size(), 1);
    // The message column holds just the beginning of the text, so whatever follows it may vary.
    QVERIFY2(h->prompter().errors.first().startsWith(message), qPrintable(h->prompter().errors.first()));
    QCOMPARE(h->table().state(), Table::State::Browse);
    QCOMPARE(h->onDisk(field), before);
    // The refused text is gone from the edit as well, so the screen again agrees with the record
    // and the file.
    QCOMPARE(e->text(), beforeShown);
}

void TestBoundEdit::enterMovesOnAndWrites_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::newRow("test record") << "test" << "TestElevation";
    QTest::newRow("calibration") << "calibration" << "X01";
}

void TestBoundEdit::enterMovesOnAndWrites()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    const std::unique_ptr<Host> h = host(table);
    TBoundEdit *e = h->edit(field);
    focus(e);
    QTest::keyClicks(e, QStringLiteral("777"));
    // No other widget is given the focus here; the Return key alone has to move it, and that
    // leaving does the writing.
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
    // Enter moves on; the text is written and posted on the way.
    QVERIFY(!e->hasFocus());
    QCOMPARE(h->table().state(), Table::State::Browse);
    QCOMPARE(h->onDisk(field), QStringLiteral("777"));
}

// Supplies main() with the application object the widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestBoundEdit)
#include "tst_bound_edit.moc"
