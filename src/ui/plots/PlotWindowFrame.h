// The frame both plot windows draw in: a strip with the plot tool bar over a white
// scroll area that holds the drawing surfaces.
#pragma once

#include "ui/commands/ButtonSize.h"

class QScrollArea;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace Dorvo {

struct PlotWindowFrame {
    QWidget *panelToolBar;
    QToolBar *toolBar;
    QScrollArea *scrollBox;
};

// Builds the frame into panel, whose layout becomes a margin-free column; the scroll
// area takes the room the tool bar leaves and gets no widget yet.
PlotWindowFrame buildPlotWindowFrame(QWidget *panel);
// Gives the tool bar's buttons one size and its strip the height they need.
void sizePlotButtons(const PlotWindowFrame &frame, ButtonSize size);

} // namespace Dorvo
