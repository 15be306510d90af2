// What a panel (the navigator, settings, measurements, summary, plot) may ask of
// the main window without knowing it.
#pragma once

#include "ui/commands/Actions.h"

#include <functional>

namespace Dorvo {

class Shell {
public:
    virtual ~Shell() = default;
    // Runs a command; an exception escaping it is shown and the program goes on.
    virtual void guard(const std::function<void()> &command) = 0;
    // The shell refresh: menus, tool bars, help bar and panels follow the open file's state.
    virtual void refresh() = 0;
    // Runs the command of a menu item (whichever window's menu it sits in).
    virtual void runAction(ActionId id) = 0;
};

} // namespace Dorvo
