// Shared helpers: number patterns, rounding, least squares, key filtering, field families.
#pragma once

#include <QString>
#include <QDate>
#include <stdexcept>
#include <vector>

namespace Dorvo {

// The application title; captions every message box and the main window.
inline const QString kAppTitle = QStringLiteral("Dorvo");
// Line break inside messages and calculated error texts.
inline const QString kLineBreak = QStringLiteral("\n\r");

// An error meant for the user: its text is shown as it stands.
class DorvoError : public std::runtime_error {
public:
    explicit DorvoError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// Formats a number with a picture such as "0", "0.00", "###0", "0.000E+0" or
// "+0.000000;-0.000000;0.000000". Rounds half away from zero on the shortest
// decimal form of the value, so 0.125 with "0.00" gives "0.13".
QString formatFloat(double value, const QString &pattern);

// Shortest text that reads back to the same double ("0.1", "1e-05", "12").
QString floatToText(double value);
std::string floatToChars(double value);

// Whole part plus one when the fraction is at least one half.
long long roundHalfUp(double value);
// Whole part plus one only when the fraction is more than one half.
long long roundAboveHalf(double value);

struct LineFit {
    double intercept = 0;
    double slope = 0;
    double r = 0;
    double r2 = 0;
};
// Least-squares line y = intercept + slope * x.
LineFit leastSquares(const std::vector<double> &x, const std::vector<double> &y);

// Numeric key filter: digits, backspace and Enter always; "." and "-" on request.
bool numericKeyAllowed(QChar key, bool allowDecimal, bool allowNegative);
// Qt key codes for backspace and Enter are handled by the widgets; this form takes the typed character.
inline constexpr QChar kBackspace = QChar(8);
inline constexpr QChar kEnter = QChar(13);

// Removes every occurrence of one character.
QString removeChar(const QString &text, QChar c);

// Family member name: prefix followed by the number with at least two digits.
QString familyName(const QString &prefix, int number);

// "mm/dd/yyyy"
QString formatDate(const QDate &date);
QDate parseDate(const QString &text);

} // namespace Dorvo
