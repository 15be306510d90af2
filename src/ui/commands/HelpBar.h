// The help bars: a light yellow strip with black text under the menus or tool bars.
#pragma once

class QLabel;
class QWidget;

namespace Dorvo {

void setHelpBarColours(QWidget *bar);
// A help bar named PanelHelpBar that holds label, word-wrapped.
QWidget *helpBarAround(QLabel *label);

} // namespace Dorvo
