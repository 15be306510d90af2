// How core commands talk to the user: questions, messages and file choices.
// The windows supply message boxes and file dialogs; tests supply a script.
#pragma once

#include "model/Common.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

class QEventLoop;

namespace Dorvo {

struct FileDialogSpec {
    QString title;
    QString okButton;
    QStringList filters;     // "Dorvo Files (*.dorvo)"
    int selectedFilter = 0;
    QString defaultSuffix;   // without the dot
    bool confirmOverwrite = false;
    bool mustExist = true;   // open dialogs only
    QString fileName;        // proposed file name, empty for none
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // OK/Cancel question, Cancel the default; true for OK.
    virtual bool askOkCancel(const QString &text) = 0;
    virtual void information(const QString &text) = 0;
    virtual void error(const QString &text) = 0;
    // An error with the reason behind it, shown apart from the message (a message box's
    // detail text); without a place for it the message alone is shown.
    virtual void errorDetail(const QString &text, const QString &detail)
    {
        (void)detail;
        error(text);
    }
    // A question with buttons of its own; the index of the button chosen. Without
    // such a box, OK chooses the first button and Cancel the second.
    virtual int choose(const QString &text, const QStringList &buttons)
    {
        (void)buttons;
        return askOkCancel(text) ? 0 : 1;
    }
    // The chosen path, or the empty text when the user cancels.
    virtual QString openFileName(const FileDialogSpec &spec) = 0;
    virtual QString saveFileName(const FileDialogSpec &spec) = 0;
    virtual void setBusy(bool) {}

    // Work on another thread that a command waits for: what it says it has done of its
    // whole, whether it is finished, and whether the user asked it to stop.
    struct Work {
        QString text; // "Reading name.dorvo ..."
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
        std::atomic<bool> finished{false};
        std::atomic<bool> cancelled{false};
        // Called by the thread doing the work when it ends: a wait under way returns at
        // once instead of at its next look.
        void finish();
        // The wait under way: waitIn() makes the loop the one finish() ends.
        bool waitIn(QEventLoop &loop);
        void waited();

    private:
        std::mutex m_;
        QEventLoop *loop_ = nullptr;
    };
    // Returns once the work is finished. The windows keep painting meanwhile and offer a
    // Cancel that sets cancelled. Without windows it just waits.
    virtual void wait(Work &work);

    // Runs a command of a window: what it throws is shown as an error instead of
    // escaping into the event loop.
    void guard(const std::function<void()> &command)
    {
        try {
            command();
        } catch (const DorvoError &e) {
            error(e.message());
        } catch (const std::exception &e) {
            error(QString::fromLocal8Bit(e.what()));
        }
    }
};

// A prompter that answers nothing and says nothing (quiet start-up, the command-line tool).
class SilentPrompter : public Prompter {
public:
    bool askOkCancel(const QString &) override { return false; }
    void information(const QString &) override {}
    void error(const QString &) override {}
    QString openFileName(const FileDialogSpec &) override { return {}; }
    QString saveFileName(const FileDialogSpec &) override { return {}; }
};

} // namespace Dorvo
