/*
 * Gives help bars their fixed light colours and wraps a label in such a bar.
 */
#include "ui/commands/HelpBar.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace Dorvo {

void setHelpBarColours(QWidget *bar)
{
    // A child widget fills itself with its palette's Window colour only when this is set.
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 210)); // light goldenrod yellow
    // Set along with the background, so a dark desktop palette cannot leave light text on yellow.
    pal.setColor(QPalette::WindowText, Qt::black);
    bar->setPalette(pal);
}

QWidget *helpBarAround(QLabel *label)
{
    // Has no parent yet: the caller must put it into a layout or delete it, and label with it.
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("PanelHelpBar"));
    setHelpBarColours(bar);
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(10, 8, 10, 8);
    label->setWordWrap(true);
    layout->addWidget(label);
    return bar;
}

} // namespace Dorvo
