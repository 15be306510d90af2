// A write-only device that passes bytes on to another and remembers a refusal: the
// PDF writer does not report failed writes, so the documents ask this afterwards.
#pragma once

#include <QIODevice>
#include <QString>

namespace Dorvo {

class CheckedDevice final : public QIODevice {
public:
    explicit CheckedDevice(QIODevice &target) : target_(target) { open(QIODevice::WriteOnly); }
    bool failed() const { return failed_; }
    QString reason() const { return reason_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (failed_)
            return -1;
        if (target_.write(data, len) != len) {
            failed_ = true;
            reason_ = target_.errorString();
            return -1;
        }
        return len;
    }

private:
    QIODevice &target_;
    bool failed_ = false;
    QString reason_;
};

} // namespace Dorvo
