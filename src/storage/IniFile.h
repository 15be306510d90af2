// A sections-and-keys text file kept in memory in the order it was read, so that a
// program rewriting it keeps every section and key it does not know about.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Dorvo {

class IniFile {
public:
    // Reads UTF-8 text: "[Section]" lines, "Key=Value" lines, blank lines and ";" or "#"
    // comments (comments are not kept). Keys before the first section belong to the
    // section with the empty name. Returns false, leaving the file empty, when the text is
    // not UTF-8, holds a NUL byte or a line of any other form; reason then says which.
    bool parse(const QByteArray &bytes, QString *reason = nullptr);
    QByteArray toBytes() const;

    // Sections and keys are matched without regard to case, as the platform's INI files are.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // Replaces the value in place, or adds the key at the end of its section (the section
    // at the end of the file when new). Line breaks in a value are dropped: they would
    // begin a line of their own.
    void setValue(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section, const QString &key);

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool isEmpty() const { return sections_.empty(); }

private:
    struct Entry {
        QString key, value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    Section *find(const QString &name);
    const Section *find(const QString &name) const;

    std::vector<Section> sections_;
};

// Reading an INI file from the disk.
struct IniRead {
    enum class Status {
        Missing,    // no such file: defaults
        Read,       // read and parsed
        Unreadable, // exists but could not be opened or parsed; reason says why
    };
    Status status = Status::Missing;
    QString reason;
};
IniRead readIniFile(const QString &path, IniFile &into);

// Writes the whole file through a temporary file and a rename; throws DorvoError.
void writeIniFile(const QString &path, const IniFile &ini);

// Moves a file that could not be read (settings.ini, a library) out of the way under a name that says so
// ("settings.unreadable-<stamp>.ini"), or copies it there when it cannot be moved.
// Returns the new path, or the empty text when it could be neither moved nor copied.
QString setFileAside(const QString &path);

} // namespace Dorvo
