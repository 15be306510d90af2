#include "storage/Prompter.h"

#include <QEventLoop>

namespace Dorvo {

void Prompter::Work::finish()
{
    std::lock_guard lock(m_);
    finished = true;
    if (loop_)
        QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
}

bool Prompter::Work::waitIn(QEventLoop &loop)
{
    std::lock_guard lock(m_);
    if (finished)
        return false;
    loop_ = &loop;
    return true;
}

void Prompter::Work::waited()
{
    std::lock_guard lock(m_);
    loop_ = nullptr;
}

void Prompter::wait(Work &work)
{
    // Events still run (timers, queued calls), so the thread that waits stays of use.
    QEventLoop loop;
    if (!work.waitIn(loop))
        return;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    work.waited();
}

} // namespace Dorvo
