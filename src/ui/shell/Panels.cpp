// The panels of the single-window view: each panel's content goes into a page of
// PageControlMain and follows the shell's events.
//
// A panel plugs in here, once, in the order the panels are built:
//   settings_ = std::make_unique<TFormSettings>(data_, *this, ...);   // Shell& for guard/refresh
//   placeInPage(MainPage::Settings, settings_->PanelSettings);
//   connect(this, &TFormDorvoMain::refreshed, settings_.get(), &TFormSettings::refresh);
//   connect(this, &TFormDorvoMain::readOnlyChanged, settings_.get(), &TFormSettings::setReadOnly);
// (recordChanged, fileOpened, fileClosed and unitsChanged for plots and unit labels.)
#include "ui/shell/DorvoMain.h"

namespace Dorvo {

void TFormDorvoMain::createPanels()
{
}

} // namespace Dorvo
