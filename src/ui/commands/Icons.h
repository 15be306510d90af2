// The tool-bar pictures, drawn by the program itself at the four image-list sizes.
#pragma once

#include <QIcon>
#include <QImage>

namespace Dorvo {

enum class IconId {
    FileNew, FileOpen,
    PanelNavigator, PanelSettings, PanelMeasurements, PanelSummary, PanelPlot,
    First, Prior, Next, Last,
    PlotData, PlotOptions, ZoomIn, ZoomOut, ZoomFit, ShowGrid, ShowRebound, ScaleUp, ScaleDown,
    Application
};

// An icon holding pixmaps of 24, 32, 48 and 64 pixels.
QIcon dorvoIcon(IconId id);
// One picture at any size (the installed program icons come from here too).
QImage dorvoIconImage(IconId id, int size);

} // namespace Dorvo
