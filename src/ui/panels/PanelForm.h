// What the data-entry panels share: the read-only switch and the Normal/Compact view.
#pragma once

#include "ui/panels/PanelControls.h"

#include <QMainWindow>

namespace Dorvo {

class TPanelForm : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    virtual void setReadOnly(bool on) = 0;
    bool readOnly() const { return readOnly_; }
    virtual void normalView() = 0;
    virtual void compactView() = 0;
    bool compact() const;
    // Brings the panel's first edit into focus (keyboard entry from the Panels menu).
    virtual void focusFirstEdit() = 0;

    PanelViewMenu view;

protected:
    bool readOnly_ = false;
};

} // namespace Dorvo
