// The states of the open file as the shell sees them, and which menu entries each offers.
#pragma once

#include "ui/commands/Shell.h"

#include <QPointer>
#include <span>
#include <vector>

class QAction;
class QObject;

namespace Dorvo {

// A menu entry shows from a state on; some only while the file may be written.
struct StateRule {
    ActionId id;
    ShellState from;
    bool writable = false;

    bool shows(ShellState s, bool readOnly) const { return s >= from && !(writable && readOnly); }
};

class StateTable {
public:
    static std::span<const StateRule> rules();

    // Collects the actions under root built for the entries of the table (any window's menus).
    void collect(const QObject *root);
    // Shows or hides every collected action as its rule says.
    void apply(ShellState s, bool readOnly) const;

private:
    std::vector<std::pair<QPointer<QAction>, const StateRule *>> targets_;
};

} // namespace Dorvo
