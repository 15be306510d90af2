/*
 * Shows the evaluation of the current test in four boxes: pullout, creep, elastic elongation, and
 * conclusion with comments. The build methods create the widgets once; placeNormal() and
 * placeCompact() then move the same four boxes between one flowing page and a tab widget.
 * refresh() asks summaryText() for every text and result word in one go and spreads them over the
 * labels, swapping an equation for an error message where there is one. It runs on table events
 * and after each view switch, so it touches texts and palettes only where they differ. Box order
 * and array indexes are shared by all these methods.
 */
#include "ui/panels/Summary.h"
#include "evaluation/Plausibility.h"
#include "ui/panels/BoxFlow.h"
#include "evaluation/ResultWords.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "session/SummaryText.h"
#include "ui/navigation/ResultColours.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

constexpr int kGap = 14;
// The design width: box heights are measured at it, the compact view fixes the boxes to it, and
// the normal view hands it to the flow layout.
constexpr int kBoxWidth = 900;

// QLabel guesses the format by default and could take a text with "<" in it for markup; plain text
// shows equations and messages literally.
QLabel *plain(const QString &text = QString())
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QFrame *rule()
{
    auto *r = new QFrame;
    r->setFrameShape(QFrame::HLine);
    r->setFrameShadow(QFrame::Plain);
    return r;
}

// The labels fill the column and centre their text, so the rule between them stretches to the
// wider of the two. The layout makes both labels children of the returned widget.
QWidget *fraction(QLabel *top, QLabel *bottom)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    top->setAlignment(Qt::AlignHCenter);
    bottom->setAlignment(Qt::AlignHCenter);
    v->addWidget(top);
    v->addWidget(rule());
    v->addWidget(bottom);
    return w;
}

// Setting a palette triggers change events and a repaint, so it is skipped when the colour is
// already right; refresh() calls this for each result word on each run.
void paintWord(QLabel *label, const QColor &text)
{
    QPalette p = label->palette();
    if (p.color(QPalette::WindowText) != text) {
        p.setColor(QPalette::WindowText, text);
        label->setPalette(p);
    }
}

} // namespace

// The order matters: the boxes must exist before boxes_ is filled, their heights must be measured
// before placeNormal() uses them, and the table subscription comes last because its callback runs
// refresh(), which needs all widgets.
TFormSummary::TFormSummary(TDataModuleDorvo &data, Prompter *prompter, QWidget *parent)
    : TPanelForm(parent), ctx_{data, prompter}, table_(data.ClientDataSetDorvo)
{
    setObjectName(QStringLiteral("FormSummary"));
    setWindowTitle(QStringLiteral("Test Summary"));
    PanelSummary = new QWidget;
    PanelSummary->setObjectName(QStringLiteral("PanelSummary"));
    auto *outer = new QVBoxLayout(PanelSummary);
    outer->setContentsMargins(0, 0, 0, 0);
    PanelNormal = new QWidget;
    PanelNormal->setObjectName(QStringLiteral("PanelNormal"));
    PageControlSummary = new QTabWidget;
    PageControlSummary->setObjectName(QStringLiteral("PageControlSummary"));
    outer->addWidget(PanelNormal, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addWidget(PageControlSummary, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch();
    PageControlSummary->hide();

    buildPullout();
    buildCreep();
    buildElongation();
    buildSummary();
    // This order is relied on elsewhere: the index is also the tab number and the slot in
    // captions_ and designHeights_. refresh() hides tabs 1 and 2, placeCompact() reads height 2,
    // and focusFirstEdit() opens tab 3.
    boxes_ = {GroupBoxPullout, GroupBoxCreep, GroupBoxReinforcement, GroupBoxSummary};
    // Long equations and messages wrap where the surface is narrower than the design, rather
    // than run past the box's right edge.
    for (QLabel *l : {LabelPullout, DBTextPulloutError, DBTextElongationError, LabelCalibrationAge, ElongationEquation[1],
                      ElongationEquation[2], ElongationEquation[3]})
        l->setWordWrap(true);
    for (size_t i = 1; i <= 3; ++i) {
        DBTextCreepError[i]->setWordWrap(true);
        DBTextCreepEquation[i]->setWordWrap(true);
    }
    for (size_t i = 0; i < 4; ++i) {
        // Kept because the compact view blanks the box titles, the tabs naming them there, and
        // placeNormal() has to put them back.
        captions_[i] = boxes_[i]->title();
        // The design heights hold every line a box can show.
        boxes_[i]->setFixedWidth(kBoxWidth);
        // Measured once, before the first refresh() hides error lines or equation panels; a later
        // measurement would depend on the record shown.
        designHeights_[i] = boxes_[i]->sizeHint().height();
        auto *page = new QWidget;
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(kGap, 0, 0, 0);
        PageControlSummary->addTab(page, captions_[i]);
    }
    // The wrapping creep texts can make the minimum height larger than the preferred one, so the
    // greater of the two counts.
    designHeights_[1] = std::max(designHeights_[1], GroupBoxCreep->minimumSizeHint().height());
    view = addViewMenu(this, [this] { normalView(); }, [this] { compactView(); });
    setCentralWidget(PanelSummary);
    placeNormal();
    tableFollow = followTable(table_, [this] { refresh(); });
    refresh();
}

TFormSummary::~TFormSummary()
{
    // Dropped before the members are destroyed, so that no table event can call refresh() on a
    // panel that is partly gone.
    tableFollow.reset();
}

QGroupBox *TFormSummary::box(const char *name, const QString &caption)
{
    auto *b = new QGroupBox(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Creates the coloured result field n, from 1 to 4, and stores the frame and its label in
// PanelEvaluation and DM at that index, where refresh() finds them; slot 0 stays unused.
QFrame *TFormSummary::evaluationBox(int n)
{
    auto *f = new QFrame;
    f->setObjectName(QStringLiteral("PanelEvaluation%1").arg(n));
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    // Without this the Window colour that refresh() puts in the palette would not be painted.
    f->setAutoFillBackground(true);
    const int w = f->fontMetrics().horizontalAdvance(QStringLiteral("WARNING")) * 3 / 2 + 24;
    f->setFixedSize(w, f->fontMetrics().height() * 5 / 2);
    auto *l = plain();
    l->setObjectName(QStringLiteral("DM%1").arg(n));
    l->setAlignment(Qt::AlignCenter);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    auto *v = new QVBoxLayout(f);
    v->setContentsMargins(2, 2, 2, 2);
    v->addWidget(l);
    PanelEvaluation[static_cast<size_t>(n)] = f;
    DM[static_cast<size_t>(n)] = l;
    return f;
}

// The error label and PanelPullout sit one below the other, but refresh() shows just one of them
// at a time.
void TFormSummary::buildPullout()
{
    GroupBoxPullout = box("GroupBoxPullout", QStringLiteral(" Pullout Resistance "));
    auto *h = new QHBoxLayout(GroupBoxPullout);
    auto *left = new QVBoxLayout;
    LabelPullout = plain(kPulloutLabel);
    LabelPullout->setObjectName(QStringLiteral("LabelPullout"));
    DBTextPulloutError = plain();
    DBTextPulloutError->setObjectName(QStringLiteral("DBTextPulloutError"));
    PanelPullout = new QWidget;
    PanelPullout->setObjectName(QStringLiteral("PanelPullout"));
    auto *p = new QHBoxLayout(PanelPullout);
    p->setContentsMargins(0, 0, 0, 0);
    DBTextPulloutEquation = plain();
    DBTextPulloutEquation->setObjectName(QStringLiteral("DBTextPulloutEquation"));
    DBTextPulloutEquation->setWordWrap(true);
    p->addWidget(DBTextPulloutEquation);
    left->addWidget(LabelPullout);
    left->addWidget(DBTextPulloutError);
    left->addWidget(PanelPullout);
    left->addStretch();
    h->addLayout(left, 1);
    h->addWidget(evaluationBox(1), 0, Qt::AlignTop);
}

void TFormSummary::buildCreep()
{
    GroupBoxCreep = box("GroupBoxCreep", QStringLiteral(" Creep "));
    auto *h = new QHBoxLayout(GroupBoxCreep);
    auto *left = new QVBoxLayout;
    left->setSpacing(3);
    QFont bold;
    // Slots run from 1 to 3, matching the numbers in the object names and the indexes of the creep
    // checks in refresh(). Each line has a specification, an error text, and a panel with equation
    // and word that gives way to the error.
    for (size_t i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        DBTextCreep[i] = plain();
        DBTextCreep[i]->setObjectName(QStringLiteral("DBTextCreep") + n);
        DBTextCreep[i]->setWordWrap(true);
        DBTextCreepError[i] = plain();
        DBTextCreepError[i]->setObjectName(QStringLiteral("DBTextCreepError") + n);
        PanelCreep[i] = new QWidget;
        PanelCreep[i]->setObjectName(QStringLiteral("PanelCreep") + n);
        auto *line = new QHBoxLayout(PanelCreep[i]);
        line->setContentsMargins(16, 0, 0, 0);
        DBTextCreepEquation[i] = plain();
        DBTextCreepEquation[i]->setObjectName(QStringLiteral("DBTextCreepEquation") + n);
        DT[i] = plain();
        DT[i]->setObjectName(QStringLiteral("DT") + n);
        bold = DT[i]->font();
        bold.setBold(true);
        DT[i]->setFont(bold);
        // Reserving the width of the widest word keeps the three equations the same width whatever
        // words stand beside them.
        DT[i]->setMinimumWidth(DT[i]->fontMetrics().horizontalAdvance(QStringLiteral("WARNING")));
        line->addWidget(DBTextCreepEquation[i], 1);
        line->addWidget(DT[i]);
        left->addWidget(DBTextCreep[i]);
        left->addWidget(DBTextCreepError[i]);
        left->addWidget(PanelCreep[i]);
        if (i < 3)
            left->addSpacing(4);
    }
    left->addStretch();
    auto *right = new QVBoxLayout;
    DBTextCreepWarning = plain();
    DBTextCreepWarning->setObjectName(QStringLiteral("DBTextCreepWarning"));
    // The font comes from the last pass of the loop above, so the warning matches the bold result
    // words.
    DBTextCreepWarning->setFont(bold);
    DBTextCreepWarning->setWordWrap(true);
    DBTextCreepWarning->setAlignment(Qt::AlignRight | Qt::AlignTop);
    paintWord(DBTextCreepWarning, warningColour());
    right->addWidget(evaluationBox(2), 0, Qt::AlignRight);
    right->addWidget(DBTextCreepWarning);
    right->addStretch();
    h->addLayout(left, 1);
    h->addLayout(right);
}

void TFormSummary::buildElongation()
{
    const TestFields &f = testFields();
    GroupBoxReinforcement = box("GroupBoxReinforcement", QStringLiteral(" Reinforcement Elastic Elongation "));
    auto *h = new QHBoxLayout(GroupBoxReinforcement);
    auto *left = new QVBoxLayout;
    LabelElongationSpec = plain(elongationSpecText());
    LabelElongationSpec->setObjectName(QStringLiteral("LabelElongationSpec"));
    LabelElongationSpec->setWordWrap(true);
    DBTextElongationError = plain();
    DBTextElongationError->setObjectName(QStringLiteral("DBTextElongationError"));
    PanelElongation = new QWidget;
    PanelElongation->setObjectName(QStringLiteral("PanelElongation"));
    auto *g = new QGridLayout(PanelElongation);
    g->setContentsMargins(0, 4, 0, 0);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(10);
    // Index 0 is unused. Number 1 is the measured elongation, 2 over 3 is the fraction for the
    // theoretical one with 4 as its value, and 5 is the value of measured over theoretical.
    for (int i = 1; i <= 5; ++i) {
        ElongationEquation[static_cast<size_t>(i)] = plain();
        ElongationEquation[static_cast<size_t>(i)]->setObjectName(QStringLiteral("DBTextElongationEquation%1").arg(i));
    }
    Q_UNUSED(f);
    ElongationDeltaM = plain();
    ElongationDeltaM->setObjectName(QStringLiteral("DBTextElongationDeltaM"));
    ElongationDeltaT = plain();
    ElongationDeltaT->setObjectName(QStringLiteral("DBTextElongationDeltaT"));
    g->addWidget(plain(QStringLiteral("Measured elastic elongation")), 0, 0);
    g->addWidget(plain(QStringLiteral("= ")), 0, 1);
    // Spans columns 2 to 5, so that a long equation doesn't widen column 2 and push the fractions
    // below it apart.
    g->addWidget(ElongationEquation[1], 0, 2, 1, 4);
    g->addWidget(plain(QStringLiteral("Theoretical elastic elongation")), 1, 0);
    g->addWidget(plain(QStringLiteral("= ")), 1, 1);
    g->addWidget(fraction(ElongationEquation[2], ElongationEquation[3]), 1, 2);
    g->addWidget(plain(QStringLiteral(" = ")), 1, 3);
    g->addWidget(ElongationEquation[4], 1, 4);
    g->addWidget(fraction(plain(QStringLiteral("Measured elastic elongation")),
                          plain(QStringLiteral("Theoretical elastic elongation"))),
                 2, 0);
    g->addWidget(plain(QStringLiteral("= ")), 2, 1);
    g->addWidget(fraction(ElongationDeltaM, ElongationDeltaT), 2, 2);
    g->addWidget(plain(QStringLiteral("= ")), 2, 3);
    g->addWidget(ElongationEquation[5], 2, 4);
    // Column 5 is empty in the lower rows and takes all spare width, which keeps fractions, equals
    // signs and values close together on the left.
    g->setColumnStretch(5, 1);
    left->addWidget(LabelElongationSpec);
    left->addWidget(DBTextElongationError);
    left->addWidget(PanelElongation);
    left->addStretch();
    h->addLayout(left, 1);
    h->addWidget(evaluationBox(3), 0, Qt::AlignTop);
}

void TFormSummary::buildSummary()
{
    GroupBoxSummary = box("GroupBoxSummary", QStringLiteral(" Summary and Comments "));
    auto *h = new QHBoxLayout(GroupBoxSummary);
    auto *left = new QVBoxLayout;
    LabelCalibrationAge = plain();
    LabelCalibrationAge->setObjectName(QStringLiteral("LabelCalibrationAge"));
    QFont bold = LabelCalibrationAge->font();
    bold.setBold(true);
    LabelCalibrationAge->setFont(bold);
    paintWord(LabelCalibrationAge, warningColour());
    DBMemoComments = new TDBMemo(ctx_, testFields().TestComments);
    DBMemoComments->setObjectName(QStringLiteral("DBMemoComments"));
    // Five text lines plus 12 pixels for the frame and margins: a line spacing of 16 gives 92. The
    // fixed height keeps a long comment from stretching the box; the memo scrolls instead.
    DBMemoComments->setFixedHeight(DBMemoComments->fontMetrics().lineSpacing() * 5 + 12);
    LabelChecks = plain();
    LabelChecks->setObjectName(QStringLiteral("LabelChecks"));
    LabelChecks->setWordWrap(true);
    LabelChecks->hide();
    left->addWidget(LabelCalibrationAge);
    left->addWidget(DBMemoComments);
    left->addWidget(LabelChecks);
    h->addLayout(left, 1);
    h->addWidget(evaluationBox(4), 0, Qt::AlignTop);
}

void TFormSummary::placeNormal()
{
    // A widget can hold one layout only, so the old one must go before a new one is installed.
    // Deleting a layout leaves the widgets it managed alive.
    delete PanelNormal->layout();
    // Narrower than the design where the surface is: the equations wrap instead.
    auto *v = new BoxFlowLayout(PanelNormal, kGap);
    for (size_t i = 0; i < 4; ++i) {
        boxes_[i]->setTitle(captions_[i]);
        boxes_[i]->setFlat(false);
        // Undoes the fixed sizes left by the constructor or placeCompact(). The minimum width of 0
        // lets a box shrink below the design width, while the design height stays as the lower
        // limit; the maximum must be lifted too, as a fixed size sets both.
        boxes_[i]->setMinimumSize(0, designHeights_[i]);
        boxes_[i]->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        v->addBox(boxes_[i], 0, static_cast<int>(i), kBoxWidth);
    }
}

// Moves each box to the tab of the same index, without title or frame since the tab carries the
// caption. The flow layout is deleted first so that it no longer arranges boxes that now belong to
// the pages.
void TFormSummary::placeCompact()
{
    delete PanelNormal->layout();
    const int tallest = designHeights_[2];
    for (size_t i = 0; i < 4; ++i) {
        boxes_[i]->setTitle(QString());
        boxes_[i]->setFlat(true);
        boxes_[i]->setFixedWidth(kBoxWidth);
        // Pages are at least as high as the elongation box, so the panel changes little between
        // tabs. With design heights of 90, 240, 200 and 150 the boxes become 200, 240, 200 and 200
        // high.
        boxes_[i]->setFixedHeight(std::max(tallest, designHeights_[i]));
        // The cast holds because the constructor gives every page a QVBoxLayout.
        auto *v = static_cast<QVBoxLayout *>(PageControlSummary->widget(static_cast<int>(i))->layout());
        // Clears what an earlier visit left behind, such as the stretch, which would otherwise
        // pile up with each switch. Only layout items are deleted here, not the boxes.
        while (QLayoutItem *it = v->takeAt(0))
            delete it;
        v->addWidget(boxes_[i], 0, Qt::AlignLeft | Qt::AlignTop);
        v->addStretch();
    }
}

// Boxes are moved while the tab widget is hidden, and the window is fitted last, once refresh()
// has settled which parts are visible.
void TFormSummary::normalView()
{
    view.MenuItemViewNormal->setChecked(true);
    PageControlSummary->hide();
    placeNormal();
    PanelNormal->show();
    refresh();
    fitPanelWindow(this, PanelSummary);
}

// The refresh() call is needed even with unchanged data: tab visibility is updated only in compact
// view, so it may be stale from an earlier record.
void TFormSummary::compactView()
{
    view.MenuItemViewCompact->setChecked(true);
    PanelNormal->hide();
    placeCompact();
    PageControlSummary->setCurrentIndex(0);
    PageControlSummary->show();
    refresh();
    fitPanelWindow(this, PanelSummary);
}

void TFormSummary::refresh()
{
    // While the table's controls are disabled its record may be in the middle of a change, so
    // nothing is read or drawn until a later call.
    if (table_.controlsDisabled())
        return;
    const TestFields &f = testFields();
    const bool any = table_.active() && !table_.isEmpty();
    // Without a subject, a type and a chosen load schedule there is nothing to evaluate: the
    // content and the view menu are hidden and the old texts stay unread behind them.
    const bool shown = any && !table_.asString(f.TestSubject).isEmpty() && !table_.asString(f.TestType).isEmpty() &&
                       !table_.asString(f.LoadScheduleSource).isEmpty() &&
                       !table_.asString(f.LoadScheduleName).isEmpty();
    view.MenuItemView->menuAction()->setVisible(shown);
    PanelSummary->setVisible(shown);
    if (!shown)
        return;
    // One evaluation feeds all boxes, so that the words, equations and conclusion on screen belong
    // to the same state of the record.
    const SummaryText text = summaryText(ctx_.data, table_.currentRecord());

    setTextIfChanged(DBTextPulloutError, text.pullout.error);
    setTextIfChanged(DBTextPulloutEquation, text.pullout.equation);
    // The error replaces the equation, so exactly one of the two is visible; creep and elongation
    // follow the same rule below.
    DBTextPulloutError->setVisible(!text.pullout.error.isEmpty());
    PanelPullout->setVisible(text.pullout.error.isEmpty());

    for (size_t i = 1; i <= 3; ++i) {
        const SummaryCheck &c = text.creep[i];
        setTextIfChanged(DBTextCreep[i], c.spec);
        setTextIfChanged(DBTextCreepError[i], c.error);
        setTextIfChanged(DBTextCreepEquation[i], c.equation);
        setTextIfChanged(DT[i], c.word);
        DBTextCreepError[i]->setVisible(!c.error.isEmpty());
        PanelCreep[i]->setVisible(c.error.isEmpty());
        const QColor face = palette().color(QPalette::Button);
        const Rgb rgb = resultColour(c.word, Rgb{face.red(), face.green(), face.blue()});
        paintWord(DT[i], QColor(rgb.red, rgb.green, rgb.blue));
    }
    setTextIfChanged(DBTextCreepWarning, text.creepWarning);

    setTextIfChanged(DBTextElongationError, text.elongation.error);
    DBTextElongationError->setVisible(!text.elongation.error.isEmpty());
    PanelElongation->setVisible(text.elongation.error.isEmpty());
    for (size_t i = 1; i <= 5; ++i)
        setTextIfChanged(ElongationEquation[i], text.elongationEquation[i]);
    setTextIfChanged(ElongationDeltaM, text.elongationDeltaM);
    setTextIfChanged(ElongationDeltaT, text.elongationDeltaT);

    // After a failed pullout the creep and elongation results are left out. In compact view the
    // tabs need hiding as well, because a hidden box would still leave its empty page selectable.
    GroupBoxCreep->setVisible(!text.pulloutFailed);
    GroupBoxReinforcement->setVisible(!text.pulloutFailed);
    if (compact()) {
        PageControlSummary->setTabVisible(1, !text.pulloutFailed);
        PageControlSummary->setTabVisible(2, !text.pulloutFailed);
    }

    // Each finding becomes a bulleted line under the heading, so two findings give three lines.
    // With none, the label is emptied and hidden and takes no space.
    QStringList checks;
    for (const PlausibilityFinding &f : checkPlausibility(table_.currentRecord(), ctx_.data.thou(), QDate::currentDate()))
        checks << QStringLiteral("\u2022 ") + f.message;
    const QString checksText = checks.isEmpty() ? QString() : QStringLiteral("Checks") + u'\n' + checks.join(u'\n');
    setTextIfChanged(LabelChecks, checksText);
    LabelChecks->setVisible(!checks.isEmpty());

    // The empty first entry shifts the words to indexes 1 to 4, in line with DM and
    // PanelEvaluation.
    const QString words[5] = {QString(), text.pullout.word, text.creepWord, text.elongation.word, text.conclusion};
    for (size_t i = 1; i <= 4; ++i) {
        const QString &word = words[i];
        setTextIfChanged(DM[i], word);
        const ResultCellColours c = resultCellColours(word);
        QPalette p = PanelEvaluation[i]->palette();
        // Compared first for the same reason as in paintWord(): an unchanged result causes no
        // repaint.
        if (p.color(QPalette::Window) != c.background) {
            p.setColor(QPalette::Window, c.background);
            PanelEvaluation[i]->setPalette(p);
        }
        paintWord(DM[i], c.text);
    }

    setTextIfChanged(LabelCalibrationAge, text.calibrationAge);
    LabelCalibrationAge->setVisible(!text.calibrationAge.isEmpty());
    DBMemoComments->refresh();
}

// The boxes change parents with the view, so the flag goes to both containers and to the boxes
// themselves; a later switch then needs no further call.
void TFormSummary::setReadOnly(bool on)
{
    readOnly_ = on;
    PanelNormal->setEnabled(!on);
    PageControlSummary->setEnabled(!on);
    for (QGroupBox *b : boxes_)
        b->setEnabled(!on);
}

void TFormSummary::focusFirstEdit()
{
    // The memo lies on tab 3 in compact view, and giving focus to a widget on a hidden page would
    // not bring that page up.
    if (compact())
        PageControlSummary->setCurrentIndex(3);
    DBMemoComments->setFocus(Qt::ShortcutFocusReason);
}

} // namespace Dorvo
