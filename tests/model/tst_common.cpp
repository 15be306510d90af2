/*
 * Tests the shared number helpers: formatting by pattern, rounding, the line fit, the key filter
 * for numeric input, and the small text functions. Most tests are tables of fixed cases, where a
 * _data slot supplies the rows and the slot of the same name runs once for each. Formatting is
 * also checked against a second, independent implementation that rounds on the decimal text, over
 * many random values and values near half-way points. The tests share no state, so they can run in
 * any order.
 */
#include "model/Common.h"

#include <QtTest>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

using namespace Dorvo;

// Several slots have the same names as the functions they test and hide them inside the class,
// which is why those calls are written with Dorvo:: in front.
class TestCommon : public QObject {
    Q_OBJECT
private slots:
    void formatFloat_data();
    void formatFloat();
    void formatFloatAsTheShortestDecimalForm_data();
    void formatFloatAsTheShortestDecimalForm();
    void formatFloatPatternsInTurn();
    void rounding_data();
    void rounding();
    void leastSquares_data();
    void leastSquares();
    void keyFilter_data();
    void keyFilter();
    void families();
    void removeChar();
    void floatText();
};

void TestCommon::formatFloat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    // Exact halves go away from zero, on the negative side as well, so -12.5 becomes -13 in the
    // next row.
    QTest::newRow("0") << 12.5 << "0" << "13";
    QTest::newRow("0 negative half") << -12.5 << "0" << "-13";
    QTest::newRow("0.00 exact tie") << 0.125 << "0.00" << "0.13";
    QTest::newRow("0.00 below tie") << 2.674 << "0.00" << "2.67";
    QTest::newRow("0.000") << 0.0126 << "0.000" << "0.013";
    QTest::newRow("0.0000") << 1.0 << "0.0000" << "1.0000";
    QTest::newRow("0.000000") << 0.0125 << "0.000000" << "0.012500";
    QTest::newRow("###0") << 1234.4 << "###0" << "1234";
    QTest::newRow("###0 zero") << 0.2 << "###0" << "0";
    QTest::newRow("no thousands separator") << 1234567.891 << "0.00" << "1234567.89";
    QTest::newRow("carry into new digit") << 9.996 << "0.00" << "10.00";
    QTest::newRow("small rounds to zero") << 0.0004 << "0.00" << "0.00";
    // A negative value that rounds to zero loses its sign.
    QTest::newRow("negative rounds to zero") << -0.0004 << "0.00" << "0.00";
    // The E pattern keeps one digit before the point, always shows the exponent's sign, and does
    // not pad the exponent with zeros.
    QTest::newRow("E pattern") << 0.0004 << "0.000E+0" << "4.000E-4";
    QTest::newRow("E pattern thou") << 0.4 << "0.000E+0" << "4.000E-1";
    QTest::newRow("E pattern positive exponent") << 12345.0 << "0.000E+0" << "1.235E+4";
    QTest::newRow("E pattern zero") << 0.0 << "0.000E+0" << "0.000E+0";
    QTest::newRow("E pattern negative") << -0.00125 << "0.000E+0" << "-1.250E-3";
    // Rounding 9.9996 gives 10.000, so the mantissa has to be scaled back to 1.000 and the
    // exponent raised by one.
    QTest::newRow("E pattern rounding carry") << 9.9996 << "0.000E+0" << "1.000E+1";
    // The three sections of the pattern serve positive, negative and zero values in that order,
    // and the signs are literal text in them.
    QTest::newRow("latlon positive") << 38.5 << "+0.000000;-0.000000;0.000000" << "+38.500000";
    QTest::newRow("latlon negative") << -121.25 << "+0.000000;-0.000000;0.000000" << "-121.250000";
    QTest::newRow("latlon zero") << 0.0 << "+0.000000;-0.000000;0.000000" << "0.000000";
    QTest::newRow("eight decimals") << -0.000012345 << "0.00000000" << "-0.00001235";
    // The double nearest to 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67. The expected 2.68 comes from rounding the shortest decimal text that reads back as the
    // same double.
    QTest::newRow("tie hidden in binary") << 2.675 << "0.00" << "2.68";
    QTest::newRow("tie hidden in binary, thou") << 1.0005 << "0.000" << "1.001";
    QTest::newRow("just below a tie") << 2.67499 << "0.00" << "2.67";
    QTest::newRow("just above a tie") << 2.67501 << "0.00" << "2.68";
    QTest::newRow("half at the first place") << 0.0005 << "0.000" << "0.001";
    QTest::newRow("below half at the first place") << 0.00049 << "0.000" << "0.000";
    QTest::newRow("large whole number") << 123456789012.5 << "0" << "123456789013";
    QTest::newRow("large with decimals") << 98765432.105 << "0.00" << "98765432.11";
    QTest::newRow("tiny") << 1e-300 << "0.00" << "0.00";
    QTest::newRow("huge") << 1.5e300 << "0.000E+0" << "1.500E+300";
    QTest::newRow("three-digit negative exponent") << -2.5e-120 << "0.000E+0" << "-2.500E-120";
    QTest::newRow("negative half") << -0.125 << "0.00" << "-0.13";
    QTest::newRow("large") << 6561666.666666667 << "0.00" << "6561666.67";
}

void TestCommon::formatFloat()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(Dorvo::formatFloat(value, pattern), text);
}

namespace {

// |value| rounded half away from zero at `decimals` places, from its shortest decimal
// form, worked out digit by digit on the text.
QString roundedDecimalForm(double value, int decimals)
{
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    // In fixed form the largest double takes 309 digits, so the buffer is long enough.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string text(buf, res.ptr);
    // A whole number comes without a point, and the splitting below needs one.
    if (text.find('.') == std::string::npos)
        text += '.';
    // Adds enough zeros for the digit after the last kept one to exist. For 2.5 at two decimals
    // the text becomes 2.5000, the kept digits are 250 and the deciding digit is 0.
    text.append(size_t(decimals) + 1, '0');
    const size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1, size_t(decimals));
    // The first dropped digit is enough to decide, because a half and everything above it round
    // the same way.
    const bool up = text[point + 1 + size_t(decimals)] >= '5';
    if (up) {
        // Carries through trailing nines. For 9.996 at two decimals the kept digits 999 all turn
        // to 0, i reaches 0 and a 1 is put in front, giving 1000 and in the end 10.00.
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    std::string whole = digits.substr(0, digits.size() - size_t(decimals));
    // Drops leading zeros but leaves at least one digit, so a value below 1 keeps its 0 before the
    // point.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    std::string out = whole;
    if (decimals > 0)
        out += '.' + digits.substr(digits.size() - size_t(decimals));
    // The sign depends on the rounded text, not on the value, so -0.0004 at two decimals gives
    // 0.00.
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    return QString::fromStdString((value < 0 && !zero ? "-" : "") + out);
}

} // namespace

// The decimals column must agree with the pattern, because the reference rounds by the number and
// formatFloat by the pattern.
void TestCommon::formatFloatAsTheShortestDecimalForm_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("scale"); // values are drawn up to about this size
    QTest::newRow("0, movements in thou") << "0" << 0 << 5000.0;
    QTest::newRow("0.00, loads") << "0.00" << 2 << 500.0;
    QTest::newRow("0.000, movements in inches") << "0.000" << 3 << 5.0;
    QTest::newRow("0.0000") << "0.0000" << 4 << 1.0;
    QTest::newRow("0.000000, coordinates") << "0.000000" << 6 << 200.0;
    QTest::newRow("0.00, large") << "0.00" << 2 << 5e9;
}

// Values drawn at random, and values on and about the half-way points of the pattern,
// format as their shortest decimal form rounds.
void TestCommon::formatFloatAsTheShortestDecimalForm()
{
    QFETCH(QString, pattern);
    QFETCH(int, decimals);
    QFETCH(double, scale);
    // A fixed seed makes every run of the same build draw the same values, so a failure can be
    // repeated.
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> uniform(-scale, scale);
    const double step = std::pow(10.0, -decimals);
    for (int i = 0; i < 20000; ++i) {
        double value = uniform(random);
        // Every second value is moved to a half-way point: with two decimals, 1.23 becomes 1.235.
        // The last term then shifts it by a few units in the last binary place, down, not at all
        // or up, depending on i % 3.
        if (i % 2 == 1) // a half-way point, or next to one
            value = (std::round(value / step) + 0.5) * step + double(i % 3 - 1) * std::fabs(value) * 1e-15;
        const QString want = roundedDecimalForm(value, decimals);
        const QString got = Dorvo::formatFloat(value, pattern);
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("%1 with %2: %3, not %4")
                                 .arg(QString::fromStdString(std::to_string(value)), pattern, got, want)));
    }
}

// Formatting with one picture after another gives each its own text.
void TestCommon::formatFloatPatternsInTurn()
{
    // The patterns are mixed on purpose, so that anything remembered from one pattern and wrongly
    // used for the next would show.
    const struct {
        double value;
        const char *pattern, *text;
    } cases[] = {{1.25, "0", "1"},           {1.25, "0.0", "1.3"},           {1.25, "0.00", "1.25"},
                 {1.25, "0.000", "1.250"},   {1.25, "0.0000", "1.2500"},     {0.00125, "0.000E+0", "1.250E-3"},
                 {-1.5, "+0.0;-0.0;0.0", "-1.5"}, {0.0, "+0.0;-0.0;0.00", "0.00"}};
    // Going round three times also puts the first pattern after the last one and repeats each
    // pattern after others were used.
    for (int round = 0; round < 3; ++round)
        for (const auto &c : cases)
            QCOMPARE(Dorvo::formatFloat(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.text));
}

// The two functions differ only at an exact half, where roundHalfUp turns 2.5 into 3 and
// roundAboveHalf into 2.
void TestCommon::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<long long>("halfUp");
    QTest::addColumn<long long>("aboveHalf");
    QTest::newRow("half") << 2.5 << 3LL << 2LL;
    QTest::newRow("below half") << 2.49 << 2LL << 2LL;
    QTest::newRow("above half") << 2.51 << 3LL << 3LL;
    QTest::newRow("whole") << 7.0 << 7LL << 7LL;
    QTest::newRow("zero") << 0.0 << 0LL << 0LL;
}

void TestCommon::rounding()
{
    QFETCH(double, value);
    QFETCH(long long, halfUp);
    QFETCH(long long, aboveHalf);
    QCOMPARE(roundHalfUp(value), halfUp);
    QCOMPARE(roundAboveHalf(value), aboveHalf);
}

void TestCommon::leastSquares_data()
{
    QTest::addColumn<QVector<double>>("x");
    QTest::addColumn<QVector<double>>("y");
    QTest::addColumn<double>("intercept");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("r");
    QTest::newRow("exact line") << QVector<double>{1, 2, 3} << QVector<double>{3, 5, 7} << 1.0 << 2.0 << 1.0;
    QTest::newRow("falling line") << QVector<double>{0, 1, 2} << QVector<double>{4, 2, 0} << 4.0 << -2.0 << -1.0;
    // No points, a single point, and points that share one x do not determine a line; all results
    // are then zero instead of a division by zero.
    QTest::newRow("no points") << QVector<double>{} << QVector<double>{} << 0.0 << 0.0 << 0.0;
    QTest::newRow("one point") << QVector<double>{2} << QVector<double>{5} << 0.0 << 0.0 << 0.0;
    QTest::newRow("same x") << QVector<double>{2, 2} << QVector<double>{1, 3} << 0.0 << 0.0 << 0.0;
    // A flat line is a valid fit with the intercept 2, but r is 0 because y does not vary at all.
    QTest::newRow("flat y") << QVector<double>{1, 2, 3} << QVector<double>{2, 2, 2} << 2.0 << 0.0 << 0.0;
    // Both means are 2.5, the products of the deviations sum to 4 and the squares of x to 5. The
    // slope is 4 / 5 = 0.8, the intercept 2.5 - 0.8 * 2.5 = 0.5, and r is 0.8 since y has the same
    // spread as x.
    QTest::newRow("scatter") << QVector<double>{1, 2, 3, 4} << QVector<double>{1, 3, 2, 4} << 0.5 << 0.8 << 0.8;
}

void TestCommon::leastSquares()
{
    QFETCH(QVector<double>, x);
    QFETCH(QVector<double>, y);
    QFETCH(double, intercept);
    QFETCH(double, slope);
    QFETCH(double, r);
    const LineFit f = Dorvo::leastSquares(std::vector<double>(x.begin(), x.end()), std::vector<double>(y.begin(), y.end()));
    QVERIFY(std::fabs(f.intercept - intercept) < 1e-12);
    QVERIFY(std::fabs(f.slope - slope) < 1e-12);
    QVERIFY(std::fabs(f.r - r) < 1e-12);
    QVERIFY(std::fabs(f.r2 - r * r) < 1e-12);
}

// The point and the minus are each governed by their own flag. Digits, backspace and enter pass
// with both flags off, while the letter e and the comma are refused with both on.
void TestCommon::keyFilter_data()
{
    QTest::addColumn<QChar>("key");
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("digit") << QChar(u'7') << false << false << true;
    QTest::newRow("backspace") << kBackspace << false << false << true;
    QTest::newRow("enter") << kEnter << false << false << true;
    QTest::newRow("point refused") << QChar(u'.') << false << false << false;
    QTest::newRow("point allowed") << QChar(u'.') << true << false << true;
    QTest::newRow("minus refused") << QChar(u'-') << true << false << false;
    QTest::newRow("minus allowed") << QChar(u'-') << false << true << true;
    QTest::newRow("letter") << QChar(u'e') << true << true << false;
    QTest::newRow("comma") << QChar(u',') << true << true << false;
}

void TestCommon::keyFilter()
{
    QFETCH(QChar, key);
    QFETCH(bool, decimal);
    QFETCH(bool, negative);
    QFETCH(bool, allowed);
    QCOMPARE(numericKeyAllowed(key, decimal, negative), allowed);
}

void TestCommon::families()
{
    // The number is padded to two digits. A name that itself ends in a digit simply gets it
    // appended, so in the next check CreepDelta1 with 12 ends in 112.
    QCOMPARE(familyName("MeasurementLoad", 7), QString("MeasurementLoad07"));
    QCOMPARE(familyName("Calculated-CreepDelta1", 12), QString("Calculated-CreepDelta112"));
}

void TestCommon::removeChar()
{
    // Removes the character inside the text as well as at both ends, and leaves the leading zero
    // alone.
    QCOMPARE(Dorvo::removeChar(" 012. 34 ", u' '), QString("012.34"));
}

void TestCommon::floatText()
{
    for (double v : {0.1, 1.0 / 3.0, 1e-300, 123456789.123456789, -0.0126, 6561666.666666667}) {
        const QString t = floatToText(v);
        // QCOMPARE on doubles allows a small relative difference, so this holds the text to about
        // twelve significant digits.
        QCOMPARE(t.toDouble(), v);
    }
}

QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
