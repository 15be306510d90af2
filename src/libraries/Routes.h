// The routes database: routes.txt in the user data folder lists each state
// route with its district and county. It is read into the routes table, which
// the wall dialog uses to offer valid locations, and can be replaced by an import.
#pragma once

#include "libraries/Libraries.h"
#include "storage/Prompter.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Dorvo {

struct RouteRow {
    QString district;           // 2 characters
    QString countyAbbreviation; // 3
    QString countyName;         // 15
    QString route;              // 3
};

// The routes table: at most 750 rows cut from the fixed-width data lines of
// routes.txt. Line 1 holds the date, line 2 the header whose titles give the
// start column of each field. Texts are kept as they stand, without trimming.
class RoutesTable {
public:
    static constexpr int kMaxRows = 750;

    // Reads the file (UTF-8) into the table. On any failure (unreadable, not
    // UTF-8, fewer than two lines, a title missing from the header) the table is
    // emptied and false is returned; error() says why.
    bool load(const QString &path);
    // The same for the file's bytes.
    bool loadBytes(const QByteArray &bytes);
    void clear();

    int count() const { return static_cast<int>(rows_.size()); }
    const RouteRow &row(int i) const { return rows_.at(static_cast<size_t>(i)); }
    const std::vector<RouteRow> &rows() const { return rows_; }
    QString error() const { return error_; }
    // The file had more data lines than the table takes.
    bool truncated() const { return truncated_; }

private:
    std::vector<RouteRow> rows_;
    QString error_;
    bool truncated_ = false;
};

// The header titles that locate the fields.
inline const QString kRoutesTitleDistrict = QStringLiteral("District");
inline const QString kRoutesTitleCountyAbbreviation = QStringLiteral("County Abbreviation");
inline const QString kRoutesTitleCountyName = QStringLiteral("County Name");
inline const QString kRoutesTitleRoute = QStringLiteral("Route");

// The date of the database in the form "mmmm d, yyyy" ("March 5, 2021") from the
// first line of routes.txt, whose first 8 characters are yyyymmdd; nothing when
// they are not a valid date.
std::optional<QString> routesDateText(const QString &firstLine);

// What the routes window shows for the installed database.
struct RoutesWindowText {
    QString message;    // LabelMessage
    bool showData = false; // PanelData with the memo
    QStringList lines;  // the lines of routes.txt as they are
};
// Builds the window's text from routes.txt at routesPath: installed with its date,
// not installed, or installed with errors (also when the file is there but cannot
// be read at all; the memo then says why).
RoutesWindowText routesWindowText(const QString &routesPath);

// File > Import Routes Database of the routes window: asks for a text file, checks
// that it reads as a routes database, copies it into routesPath (routes.txt in the
// user data folder when empty) and reloads the table. A file that cannot be read as
// a routes database is reported and leaves the installed database and the table as
// they were. On Imported the window closes.
ImportResult importRoutesDatabase(Prompter &prompter, RoutesTable &routes, const QString &routesPath = QString());

} // namespace Dorvo
