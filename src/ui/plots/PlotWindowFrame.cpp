/*
 * Builds the tool bar strip and the scroll area of a plot window, and sizes the strip's buttons.
 * The widgets belong to the panel, and the returned struct only points at them. Sizing reaches
 * just the actions the bar holds at that moment, so it has to follow their adding.
 */
#include "ui/plots/PlotWindowFrame.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPalette>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dorvo {

PlotWindowFrame buildPlotWindowFrame(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PlotWindowFrame f{};
    f.panelToolBar = new QWidget(panel);
    f.panelToolBar->setObjectName(QStringLiteral("PanelToolBar"));
    f.panelToolBar->setAutoFillBackground(true);
    f.panelToolBar->setBackgroundRole(QPalette::Button);
    auto *barLayout = new QHBoxLayout(f.panelToolBar);
    barLayout->setContentsMargins(0, 4, 0, 4);
    f.toolBar = new QToolBar(f.panelToolBar);
    f.toolBar->setObjectName(QStringLiteral("ToolBarPlot"));
    f.toolBar->setMovable(false);
    f.toolBar->setFloatable(false);
    barLayout->addWidget(f.toolBar);
    barLayout->addStretch();
    layout->addWidget(f.panelToolBar);

    f.scrollBox = new QScrollArea(panel);
    f.scrollBox->setObjectName(QStringLiteral("ScrollBoxPlot"));
    // The content keeps the size it is given, as PlotZoom needs; a resizable area would stretch it
    // to the viewport.
    f.scrollBox->setWidgetResizable(false);
    f.scrollBox->setAlignment(Qt::AlignCenter);
    f.scrollBox->setBackgroundRole(QPalette::Base);
    QPalette pal = f.scrollBox->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    f.scrollBox->setPalette(pal);
    layout->addWidget(f.scrollBox, 1);
    return f;
}

void sizePlotButtons(const PlotWindowFrame &frame, ButtonSize size)
{
    const ButtonMetrics m = buttonMetrics(size);
    frame.toolBar->setIconSize(QSize(m.icon, m.icon));
    for (QAction *a : frame.toolBar->actions())
        if (QWidget *w = frame.toolBar->widgetForAction(a))
            w->setFixedSize(m.width, m.height);
    // The 8 is the 4 pixels barLayout keeps above and below the bar: buttons 30 high need a strip
    // of 38 if the panel has no margins of its own.
    frame.panelToolBar->setFixedHeight(m.height + 2 * frame.panelToolBar->contentsMargins().top() + 8);
}

} // namespace Dorvo
