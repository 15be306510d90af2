// Reset, creep captions, coordinates, row, test load with ram forces and gauge pressures.
#include "evaluation/Pass.h"

#include <algorithm>

namespace Dorvo::Eval {

// Must run before the other steps, which leave fields untouched when their input is missing and
// rely on finding them cleared. The zeros are set after the clearing, which would otherwise wipe
// them.
void reset(Pass &p)
{
    Record &rec = p.rec;
    const TestFields &t = p.t;
    rec.clearCalculated();
    // Later steps start from these values (the creep rate extremes from 0).
    for (int f : {t.CalcLoadLastDataIndex, t.CalcCreepLastIndex[1], t.CalcCreepLastIndex[2],
                  t.CalcCreepMovement00[1], t.CalcCreepMovement00[2], t.CalcCreepMeasurement00[1],
                  t.CalcCreepMeasurement00[2], t.CalcCreepRateMax, t.CalcCreepRateMin, t.CalcCreepRateLRSlope,
                  t.CalcCreepRateLRYIntercept, t.CalcCreepRateLRr})
        rec.setFloat(f, 0);
    rec.setBoolean(t.CalcCreepWarning, false);
}

void creepTitles(Pass &p)
{
    Record &rec = p.rec;
    const TestFields &t = p.t;
    const QLatin1String suffix = p.soilNail ? QLatin1String("T")
                                 : p.groundAnchor ? QLatin1String("PTL")
                                                  : QLatin1String("");
    auto caption = [&](int noteField) {
        const int step = noteStep(rec, noteField);
        if (step == 0)
            return QString();
        return rec.asString(t.LoadScheduleLoadIncrement[step]) + u' ' + suffix;
    };
    const QString a = caption(t.LoadScheduleNoteA);
    rec.setString(t.CalcCreepTitle[1], a);
    // Only the verification of a soil nail holds its second creep at another load.
    rec.setString(t.CalcCreepTitle[2], p.holdsSeparate() ? caption(t.LoadScheduleNoteB) : a);
}

// Each early return leaves the latitudes and longitudes as reset() left them.
void coordinates(Pass &p)
{
    Record &rec = p.rec;
    const TestFields &t = p.t;
    // The county number stands in the first two characters of the wall identifier.
    const QStringView wall = rec.textView(t.WallID);
    int county = 0;
    // A one-character identifier is read as a one-digit county: "7" and "07" both give 7, while
    // "7-" is refused at its second character.
    const qsizetype n = std::min<qsizetype>(wall.size(), 2);
    if (n == 0)
        return;
    for (qsizetype i = 0; i < n; ++i) {
        // Comparing with '0' and '9' admits just the digits for which the subtraction below yields
        // 0 to 9; digits of other scripts would not.
        const QChar c = wall[i];
        if (c < u'0' || c > u'9')
            return;
        county = county * 10 + (c.unicode() - u'0');
    }
    // Two digits can also form 00 or 59 to 99, which are outside the accepted county numbers.
    if (county < 1 || county > 58)
        return;

    // Latitude and longitude are written or cleared as a pair, so a point never keeps half a
    // position. The longitude changes sign on storing, the latitude does not.
    auto convert = [&](int north, int east, int lat, int lon) {
        double latitude = 0, longitude = 0;
        if (!rec.isNull(north) && !rec.isNull(east)
            && p.counties.gridToGeographic(county, rec.asFloat(north), rec.asFloat(east), latitude, longitude)) {
            rec.setFloat(lat, latitude);
            rec.setFloat(lon, -longitude);
        } else {
            rec.clear(lat);
            rec.clear(lon);
        }
    };
    convert(t.WallBegNorthing, t.WallBegEasting, t.WallBegLatitude, t.WallBegLongitude);
    convert(t.WallEndNorthing, t.WallEndEasting, t.WallEndLatitude, t.WallEndLongitude);
    convert(t.TestNorthing, t.TestEasting, t.TestLatitude, t.TestLongitude);
}

// Turns the first letter of the test identifier into a number: 'A' is 65 and gives 1, 'B' gives 2.
// An empty identifier sets no row.
void row(Pass &p)
{
    const QStringView id = p.rec.textView(p.t.TestID);
    if (!id.isEmpty())
        p.rec.setInteger(p.t.CalcRow, static_cast<int>(id[0].unicode()) - 64);
}

void loads(Pass &p)
{
    Record &rec = p.rec;
    const TestFields &t = p.t;
    const double lb = rec.asFloat(t.SoilNailBondedLengthLb);
    const double qb = rec.asFloat(t.SoilNailPulloutResistanceQb);
    // Both factors must be positive, as two negative ones would multiply to a plausible load.
    if (lb > 0 && qb > 0)
        p.setNumber(t.CalcLoadSoilNailT, lb * qb);

    double load = 0;
    // Reads back the field stored just above, so that store has to come first. A test of neither
    // kind keeps a load of 0.
    if (p.soilNail)
        load = rec.asFloat(t.CalcLoadSoilNailT);
    else if (p.groundAnchor)
        load = rec.asFloat(t.GroundAnchorFTL);
    const double slope = rec.asFloat(t.EquipmentSlopePressure);
    const double intercept = rec.asFloat(t.EquipmentInterceptPressure);

    const int count = countOf(rec, t.LoadScheduleLoadCount, kLoadSteps);
    for (int i = 1; i <= count; ++i) {
        const QStringView inc = rec.textView(t.LoadScheduleLoadIncrement[i]);
        if (inc.isEmpty())
            continue;
        // The increment is a multiple of the test load, with AL standing for a tenth of it. For a
        // load of 40, "1.50" gives a ram force of 60, and a slope of 50 with intercept 10 then
        // gives a gauge pressure of 3010.
        double factor = 0;
        if (inc == QLatin1String("AL"))
            factor = 0.1;
        else if (!parseDecimal(inc.left(4), factor))
            continue; // an increment that is not a number gives the step no load
        const double ram = factor * load;
        p.setNumber(t.CalcLoadRam[i], ram);
        p.setNumber(t.CalcLoadGauge[i], slope * ram + intercept);
    }
}

} // namespace Dorvo::Eval
