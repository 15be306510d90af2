/*
 * Evaluates one test record, with small helpers that parse, clamp and format its values.
 * calculateTestRecord wraps the record in one Pass, and the stages hand results on through the
 * record's calculated fields and the Pass itself. Creep times are parsed first, a pullout failure
 * ends the run early, and otherwise the conclusion is formed last from three result fields read
 * back from the record.
 */
#include "evaluation/CalculationPass.h"
#include "evaluation/Pass.h"
#include "evaluation/ResultWords.h"
#include "model/Common.h"

#include <cmath>
#include <limits>

namespace Dorvo {

namespace Eval {

// A non-finite value clears the field, so an overflowed result counts as missing in later null
// checks.
void Pass::setNumber(int f, double v)
{
    if (std::isfinite(v))
        rec.setFloat(f, v);
    else
        rec.clear(f);
}

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

} // namespace

// Takes an optional sign and digits with at most one point, blanks around them allowed, but no
// exponent. ".5" and "5." pass, "." fails for want of a digit. On failure value is left as it was.
bool parseDecimal(QStringView s, double &value)
{
    s = trimBlanks(s);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    double whole = 0, frac = 0, scale = 1;
    int digits = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        whole = whole * 10 + (s[i++].unicode() - u'0');
        ++digits;
    }
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            frac = frac * 10 + (s[i++].unicode() - u'0');
            scale *= 10;
            ++digits;
        }
    }
    if (digits == 0 || i != s.size())
        return false;
    // "-12.50" arrives here with whole 12, frac 50 and scale 100, giving 12.5 before the sign.
    const double v = whole + frac / scale;
    // A very long fraction can drive frac and scale both to infinity, which makes their quotient
    // NaN.
    if (!std::isfinite(v))
        return false;
    value = negative ? -v : v;
    return true;
}

bool parseWhole(QStringView s, int &value)
{
    s = trimBlanks(s);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    if (i == s.size())
        return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
        v = v * 10 + (s[i].unicode() - u'0');
        // Checked after each digit, so v cannot overflow long long. The bound applies before the
        // sign, so -2147483648 is refused too.
        if (v > std::numeric_limits<int>::max())
            return false;
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}

int countOf(const Record &rec, int field, int max)
{
    const int n = rec.asInteger(field);
    return n < 0 ? 0 : (n > max ? max : n);
}

QString formatNumber(double value, const QString &pattern)
{
    return std::isfinite(value) ? formatFloat(value, pattern) : QString();
}

void readCreepTimes(Pass &p)
{
    for (int h = 1; h <= 2; ++h) {
        const int count = creepReadingCount(p.rec, h);
        for (int i = 1; i <= count; ++i) {
            const QStringView text = p.rec.textView(p.t.LoadScheduleCreepTime[h][i]);
            int minutes = 0;
            // The flag tells a real 0 minutes from an empty or unreadable text, as both leave 0 in
            // creepMinutes.
            p.creepTimeKnown[h][i] = !text.isEmpty() && parseWhole(text, minutes);
            p.creepMinutes[h][i] = p.creepTimeKnown[h][i] ? minutes : 0;
        }
    }
}

int noteStep(const Record &rec, int field)
{
    // A number out of range becomes 0, not the nearest step as countOf would give.
    const int n = rec.asInteger(field);
    return n >= 1 && n <= kLoadSteps ? n : 0;
}

} // namespace Eval

void calculateTestRecord(Record &rec, bool thou, const CountyGrid &counties)
{
    using namespace Eval;
    const TestFields &t = testFields();
    Pass p{rec, t, thou, counties};
    CreepFamily family = CreepFamily::None;
    {
        const QString subject = rec.asString(t.TestSubject);
        const QString type = rec.asString(t.TestType);
        family = creepFamily(subject, type);
        p.soilNail = subject == QLatin1String("Soil Nail");
        p.groundAnchor = subject == QLatin1String("Ground Anchor");
        p.verification = type == QLatin1String("Verification");
        p.proof = type == QLatin1String("Proof");
    }

    readCreepTimes(p);
    reset(p);
    creepTitles(p);
    coordinates(p);
    row(p);
    loads(p);
    loadMovements(p);
    creep(p);
    pulloutCheck(p);

    // A pulled-out element gets no further evaluation.
    if (rec.textView(t.CalcSummaryPulloutResult) == kResultNG) {
        rec.setString(t.CalcSummaryConclusion, kResultNG);
        return;
    }
    if (p.soilNail)
        soilNailElongation(p);
    else if (p.groundAnchor)
        groundAnchorElongation(p);
    // A soil nail of another test type has family None: its elongation is evaluated, its creep is
    // not.
    switch (family) {
    case CreepFamily::SoilNailVerification:
        soilNailVerificationCreep(p);
        break;
    case CreepFamily::SoilNailProof:
        soilNailProofCreep(p);
        break;
    case CreepFamily::GroundAnchor:
        groundAnchorCreep(p);
        break;
    case CreepFamily::None:
        break;
    }
    rec.setString(t.CalcSummaryConclusion,
                  conclusionOf(rec.asString(t.CalcSummaryPulloutResult), rec.asString(t.CalcSummaryCreepResult),
                               rec.asString(t.CalcSummaryElongationResult)));
}

} // namespace Dorvo
