#include "storage/Prompter.h"

#include <QEventLoop>
#include <QTimer>

namespace Dorvo {

void Prompter::wait(Work &work)
{
    // Events still run (timers, queued calls), so the thread that waits stays of use.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (work.finished)
            loop.quit();
    });
    poll.start(5);
    if (!work.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace Dorvo
