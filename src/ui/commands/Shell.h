// What a panel (the navigator, settings, measurements, summary, plot) may ask of
// the main window without knowing it.
#pragma once

#include "ui/commands/Actions.h"

#include <functional>

namespace Dorvo {

// The open file's state as the shell offers commands for it, in order of what the
// file holds: a later state offers everything an earlier one does.
enum class ShellState { NoFile, EmptyFile, ProjectWithoutWalls, WallWithoutTests, Test };

class Shell {
public:
    virtual ~Shell() = default;
    virtual ShellState state() const = 0;
    // Read-only mode: the working copy of a JSON or CSV file.
    virtual bool readOnly() const = 0;
    // Runs a command; an exception escaping it is shown and the program goes on.
    virtual void guard(const std::function<void()> &command) = 0;
    // The shell refresh: menus, tool bars, help bar and panels follow the open file's state.
    virtual void refresh() = 0;
    // Runs the command of a menu item (whichever window's menu it sits in).
    virtual void runAction(ActionId id) = 0;
};

} // namespace Dorvo
