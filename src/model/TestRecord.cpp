/*
 * Lays out the fields of a test record and the indexes through which other code reaches them.
 * build() adds the fields one by one to a SchemaBuilder, and the calls fill in the TestFields
 * members passed to them, so schema and indexes come out of the same run and agree. The order of
 * the calls is the field order: stored fields first, calculated ones after beginCalculated().
 * testRecord() holds the result, and the two getters hand out its halves. equipmentFormats()
 * stands apart from the schema and picks the formats of the equipment points from the test method.
 */
#include "model/TestRecord.h"
#include "model/Common.h"

namespace Dorvo {

namespace {

// Three sections in the usual order positive, negative, zero: 37.5 reads +37.500000, -122.25 reads
// -122.250000, and zero carries no sign. This is a global with a constructor, so build() must not
// be reached from the global initialiser of another file, which may run first.
const QString kLatLon = QStringLiteral("+0.000000;-0.000000;0.000000");

using TestRecordDef = SchemaDef<TestFields>;

TestRecordDef build()
{
    // The braces set the indexes to 0, so a plain member left without a builder call below holds a
    // fixed value and not whatever was in memory.
    TestFields t{};
    // Takes every array member of TestFields, because the loops below start at 1 and leave element
    // 0, and row 0 of the two-level arrays, without a field. It has to come before the builder
    // calls that fill the elements in use. A new family belongs in this list too.
    unsetFamilies(t.EquipmentX, t.EquipmentY, t.EquipmentYAverage, t.LoadScheduleLoadIncrement, t.LoadScheduleHoldTime,
                  t.LoadScheduleCreepTime, t.MeasurementLoad, t.MeasurementCreep, t.CalcLoadRam, t.CalcLoadGauge,
                  t.CalcLoadMovement, t.CalcCreepTitle, t.CalcCreepLastIndex, t.CalcCreepMeasurement00,
                  t.CalcCreepMovement00, t.CalcCreepMovement, t.CalcCreepDelta, t.CalcCreepRate,
                  t.CalcSummaryCreepError, t.CalcSummaryCreepSpec, t.CalcSummaryCreepEquation,
                  t.CalcSummaryCreepResultN, t.CalcSummaryElongationEquation);

    SchemaBuilder b;
    // A number without a format of its own, marked to be shown as a movement. The index comes in
    // by reference so that what the builder writes reaches t.
    auto movement = [&](int &index, const QString &name) {
        b.number(index, name).display = DisplayKind::Movement;
    };
    // The run, hold or part number as plain text for names put together by hand: 2 gives "2", with
    // no leading zero.
    auto hs = [](int h) { return QString::number(h); };

    // A field added in the middle shifts the index of the fields after it, so other code should go
    // through TestFields and not keep index numbers of its own.
    b.text(t.ProjectShortName, "ProjectShortName", 8, "Project Short Name");
    // The builder call returns a reference to the new field, so a trait without a parameter, such
    // as the display kind here, is set on it in the same statement.
    b.text(t.ProjectID, "ProjectID", 10, "Project ID").display = DisplayKind::ProjectId;
    b.text(t.ProjectDescription, "ProjectDescription", 40, "Project Description");
    b.text(t.WallID, "WallID", 8, "Wall ID");
    b.text(t.WallName, "WallName", 40, "Wall Name");
    b.text(t.WallPostMile, "WallPostMile", 15).display = DisplayKind::PostMile;
    b.number(t.WallBegNorthing, "WallBegNorthing", "0.00", "Wall Beg Northing");
    b.number(t.WallBegEasting, "WallBegEasting", "0.00", "Wall Beg Easting");
    b.number(t.WallEndNorthing, "WallEndNorthing", "0.00", "Wall End Northing");
    b.number(t.WallEndEasting, "WallEndEasting", "0.00", "Wall End Easting");
    b.number(t.WallBegLatitude, "WallBegLatitude", kLatLon, "Wall Beg Latitude");
    b.number(t.WallBegLongitude, "WallBegLongitude", kLatLon, "Wall Beg Longitude");
    b.number(t.WallEndLatitude, "WallEndLatitude", kLatLon, "Wall End Latitude");
    b.number(t.WallEndLongitude, "WallEndLongitude", kLatLon, "Wall End Longitude");
    b.text(t.TestID, "TestID", 5, "Test ID");
    b.text(t.TestSubject, "TestSubject", 13, "Test Subject");
    b.text(t.TestType, "TestType", 12, "Test Type");
    b.date(t.TestDate, "TestDate", "Test Date");
    b.text(t.TestFirstName, "TestFirstName", 20, "Test First Name");
    b.text(t.TestLastName, "TestLastName", 20, "Test Last Name");
    b.memo(t.TestComments, "TestComments", 1000, "Test Comments");
    b.text(t.TestStation, "TestStation", 10, "Test Station");
    b.number(t.TestElevation, "TestElevation", "0.00", "Elevation");
    b.number(t.TestNorthing, "TestNorthing", "0.00", "Northing");
    b.number(t.TestEasting, "TestEasting", "0.00", "Easting");
    b.number(t.TestLatitude, "TestLatitude", kLatLon, "Latitude");
    b.number(t.TestLongitude, "TestLongitude", kLatLon, "Longitude");
    b.text(t.TestDrillingMethod, "TestDrillingMethod", 20);
    b.text(t.TestWaterInHole, "TestWaterInHole", 3);
    // The empty third argument holds the place of the format so that the caption can follow it.
    b.integer(t.TestInclination, "TestInclination", {}, "Inclination");
    b.number(t.TestHoleDiameter, "TestHoleDiameter", "0.000");
    b.number(t.TestShotcreteThickness, "TestShotcreteThickness", "0.000");
    b.text(t.SoilNailBarDiameter, "SoilNailBarDiameter", 20).alignment = Alignment::Right;
    b.integer(t.SoilNailBarGrade, "SoilNailBarGrade");
    b.integer(t.SoilNailGroutPressure, "SoilNailGroutPressure");
    b.number(t.SoilNailLength, "SoilNailLength", "0.00", "Length");
    b.number(t.SoilNailBondedLengthLb, "SoilNailBondedLengthLb", "0.00", "Bonded Length Lb");
    b.number(t.SoilNailPulloutResistanceQb, "SoilNailPulloutResistanceQb", "0.00");
    b.integer(t.GroundAnchorNumberOfStrands, "GroundAnchorNumberOfStrands", "0");
    b.number(t.GroundAnchorAreaOfOneStrand, "GroundAnchorAreaOfOneStrand", "0.000");
    b.integer(t.GroundAnchorGroutPressureI, "GroundAnchorGroutPressureI");
    b.integer(t.GroundAnchorGroutPressureF, "GroundAnchorGroutPressureF");
    b.number(t.GroundAnchorUnbondedLength, "GroundAnchorUnbondedLength", "0.00", "Unbonded Length");
    b.number(t.GroundAnchorBondedLength, "GroundAnchorBondedLength", "0.00", "Bonded Length");
    b.integer(t.GroundAnchorTestSkew, "GroundAnchorTestSkew", {}, "Skew");
    b.number(t.GroundAnchorFTL, "GroundAnchorFTL", "0.00");
    b.text(t.EquipmentCalibrationID, "EquipmentCalibrationID", 40);
    b.date(t.EquipmentCalibrationDate, "EquipmentCalibrationDate");
    b.text(t.EquipmentTestingCompany, "EquipmentTestingCompany", 55);
    b.text(t.EquipmentNameOfTester, "EquipmentNameOfTester", 55);
    b.text(t.EquipmentPump, "EquipmentPump", 55);
    b.text(t.EquipmentLoadCell, "EquipmentLoadCell", 55);
    b.text(t.EquipmentGauge, "EquipmentGauge", 55);
    b.text(t.EquipmentRam, "EquipmentRam", 55);
    b.number(t.EquipmentJackingLength, "EquipmentJackingLength", "0.000");
    b.text(t.EquipmentTestMethod, "EquipmentTestMethod", 55);
    b.number(t.EquipmentInterceptForce, "EquipmentInterceptForce", "0.00");
    b.number(t.EquipmentSlopeForce, "EquipmentSlopeForce", "0.000000");
    b.number(t.EquipmentInterceptPressure, "EquipmentInterceptPressure", "0.00");
    b.number(t.EquipmentSlopePressure, "EquipmentSlopePressure", "0.000000");
    // Point families take their formats from the test method at run time.
    for (int i = 1; i <= 12; ++i)
        b.number(t.EquipmentX[i], familyName("EquipmentX", i));
    // Run by run: the 12 points of run 1 come before those of run 2, 36 fields in all. The run
    // number is part of the family name, so run 3 uses the family EquipmentY3, while the array
    // keeps run and point apart as [r][i].
    for (int r = 1; r <= 3; ++r)
        for (int i = 1; i <= 12; ++i)
            b.number(t.EquipmentY[r][i], familyName("EquipmentY" + hs(r), i));
    for (int i = 1; i <= 12; ++i)
        b.number(t.EquipmentYAverage[i], familyName("EquipmentYAverage", i));
    b.integer(t.LoadScheduleLoadCount, "LoadScheduleLoadCount");
    b.integer(t.LoadScheduleCreep1Count, "LoadScheduleCreep1Count");
    b.integer(t.LoadScheduleCreep2Count, "LoadScheduleCreep2Count");
    b.text(t.LoadScheduleAlignmentLoad, "LoadScheduleAlignmentLoad", 8);
    b.text(t.LoadScheduleSource, "LoadScheduleSource", 20);
    b.text(t.LoadScheduleName, "LoadScheduleName", 60);
    b.integer(t.LoadScheduleNoteA, "LoadScheduleNoteA");
    b.integer(t.LoadScheduleNoteB, "LoadScheduleNoteB");
    b.integer(t.LoadScheduleNoteC, "LoadScheduleNoteC");
    // Increment 12 stands between 08 and 09 in the stored order.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21})
        b.text(t.LoadScheduleLoadIncrement[i], familyName("LoadScheduleLoadIncrement", i), 12);
    // Hold times keep the plain order, so a load increment and its hold time are not a fixed
    // distance apart: increment 8 lies 21 fields before its hold time, increment 9 lies 20 before
    // and increment 12 lies 24 before. Pair them by array number, never by an offset between
    // indexes.
    for (int i = 1; i <= 21; ++i)
        b.text(t.LoadScheduleHoldTime[i], familyName("LoadScheduleHoldTime", i), 12);
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            b.text(t.LoadScheduleCreepTime[h][i], familyName("LoadScheduleCreep" + hs(h) + "Time", i), 2).alignment =
                Alignment::Center;
    b.text(t.LoadScheduleAcceptCreep1TimeBeg, "LoadScheduleAcceptCreep1TimeBeg", 2);
    b.text(t.LoadScheduleAcceptCreep1TimeEnd, "LoadScheduleAcceptCreep1TimeEnd", 2);
    b.number(t.LoadScheduleAcceptCreep1, "LoadScheduleAcceptCreep1");
    b.text(t.LoadScheduleAcceptCreep2TimeBeg, "LoadScheduleAcceptCreep2TimeBeg", 2);
    b.text(t.LoadScheduleAcceptCreep2TimeEnd, "LoadScheduleAcceptCreep2TimeEnd", 2);
    b.number(t.LoadScheduleAcceptCreep2, "LoadScheduleAcceptCreep2");
    b.integer(t.LoadScheduleAcceptElongation, "LoadScheduleAcceptElongation");
    // The format asks for no decimals and at least one digit, so zero shows as 0 and not as a
    // blank.
    b.number(t.MeasurementLoadFailurePressure, "MeasurementLoadFailurePressure", "###0");
    for (int i = 1; i <= 21; ++i)
        movement(t.MeasurementLoad[i], familyName("MeasurementLoad", i));
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            movement(t.MeasurementCreep[h][i], familyName("MeasurementCreep" + hs(h), i));

    // Calculated fields: never written, recomputed on every read.
    b.beginCalculated();
    // The builder is in its calculated part from here to the end. A new stored field must go above
    // beginCalculated(), or it would count as calculated.
    b.integer(t.CalcRow, "Calculated-Row", "0", "Row");
    b.number(t.CalcLoadSoilNailT, "Calculated-LoadSoilNailT", "0.00");
    b.integer(t.CalcLoadLastDataIndex, "Calculated-LoadLastDataIndex");
    for (int i = 1; i <= 21; ++i)
        b.number(t.CalcLoadRam[i], familyName("Calculated-LoadRam", i), "0.00");
    for (int i = 1; i <= 21; ++i)
        b.number(t.CalcLoadGauge[i], familyName("Calculated-LoadGauge", i), "0");
    for (int i = 1; i <= 21; ++i)
        movement(t.CalcLoadMovement[i], familyName("Calculated-LoadMovement", i));
    b.text(t.CalcLoadFailureForce, "Calculated-LoadFailureForce", 20).alignment = Alignment::Right;
    // The creep values are grouped by quantity and not by hold: both titles, then both last
    // indexes, and so on. The fields of one hold are therefore not neighbours.
    for (int h = 1; h <= 2; ++h)
        b.text(t.CalcCreepTitle[h], "Calculated-CreepTitle" + hs(h), 10);
    for (int h = 1; h <= 2; ++h)
        b.integer(t.CalcCreepLastIndex[h], "Calculated-CreepLastIndex" + hs(h));
    // The reading numbered 00 has an array of its own, indexed by hold, because element 0 of the 1
    // to 16 arrays is left unused. Hold 2 gives the name Calculated-CreepMeasurement200.
    for (int h = 1; h <= 2; ++h)
        movement(t.CalcCreepMeasurement00[h], "Calculated-CreepMeasurement" + hs(h) + "00");
    for (int h = 1; h <= 2; ++h)
        movement(t.CalcCreepMovement00[h], "Calculated-CreepMovement" + hs(h) + "00");
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            movement(t.CalcCreepMovement[h][i], familyName("Calculated-CreepMovement" + hs(h), i));
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            movement(t.CalcCreepDelta[h][i], familyName("Calculated-CreepDelta" + hs(h), i));
    // Rates get a display kind of their own and no format here, unlike the movements and deltas
    // above, which share the movement display.
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            b.number(t.CalcCreepRate[h][i], familyName("Calculated-CreepRate" + hs(h), i)).display =
                DisplayKind::CreepRate;
    b.number(t.CalcCreepRateMax, "Calculated-CreepRateMax");
    b.number(t.CalcCreepRateMin, "Calculated-CreepRateMin");
    b.number(t.CalcCreepRateLRYIntercept, "Calculated-CreepRateLRYIntercept", "0.00000000");
    b.number(t.CalcCreepRateLRSlope, "Calculated-CreepRateLRSlope", "0.00000000");
    b.number(t.CalcCreepRateLRr, "Calculated-CreepRateLRr", "0.00000000");
    b.boolean(t.CalcCreepWarning, "Calculated-CreepWarning", "WARNING:  Creep values decrease.");
    b.text(t.CalcSummaryPulloutEquation, "Calculated-SummaryPulloutEquation", 100);
    b.text(t.CalcSummaryPulloutError, "Calculated-SummaryPulloutError", 100);
    b.text(t.CalcSummaryPulloutResult, "Calculated-SummaryPulloutResult", 7, "Pullout").alignment = Alignment::Center;
    for (int i = 1; i <= 3; ++i)
        b.text(t.CalcSummaryCreepError[i], "Calculated-SummaryCreepError" + hs(i), 100);
    for (int i = 1; i <= 3; ++i)
        b.text(t.CalcSummaryCreepSpec[i], "Calculated-SummaryCreepSpec" + hs(i), 100);
    for (int i = 1; i <= 3; ++i)
        b.text(t.CalcSummaryCreepEquation[i], "Calculated-SummaryCreepEquation" + hs(i), 90);
    // The N is in the member's name but not in the field's: these are
    // Calculated-SummaryCreepResult1 to 3, and the digit alone tells them from
    // Calculated-SummaryCreepResult, which follows.
    for (int i = 1; i <= 3; ++i)
        b.text(t.CalcSummaryCreepResultN[i], "Calculated-SummaryCreepResult" + hs(i), 2);
    b.text(t.CalcSummaryCreepResult, "Calculated-SummaryCreepResult", 7, "Creep").alignment = Alignment::Center;
    b.text(t.CalcSummaryElongationError, "Calculated-SummaryElongationError", 600);
    // The size differs by part: 1 to 3 get 100, part 4 gets 15 and part 5 gets 20.
    for (int i = 1; i <= 5; ++i)
        b.text(t.CalcSummaryElongationEquation[i], "Calculated-SummaryElongationEquation" + hs(i),
               i <= 3 ? 100 : i == 4 ? 15 : 20);
    movement(t.CalcSummaryElongationDeltaM, "Calculated-SummaryElongationDeltaM");
    movement(t.CalcSummaryElongationDeltaT, "Calculated-SummaryElongationDeltaT");
    b.text(t.CalcSummaryElongationResult, "Calculated-SummaryElongationResult", 7, "Elongation").alignment =
        Alignment::Center;
    b.text(t.CalcSummaryConclusion, "Calculated-SummaryConclusion", 7);
    // Schema and indexes leave as one value, so an index set cannot be paired with a schema from
    // another run.
    return {b.finish(), t};
}

// Builds on the first call and returns the same object afterwards. The language lets one thread
// build while others wait, and if build() throws, the next call tries again.
const TestRecordDef &testRecord()
{
    static const TestRecordDef def = build();
    return def;
}

} // namespace

// The reference stays good until the program's statics are destroyed, so callers may keep it.
const Schema &testRecordSchema()
{
    return testRecord().schema;
}

// Comes from the same object as testRecordSchema(), which is why these indexes fit that schema.
const TestFields &testFields()
{
    return testRecord().fields;
}

std::pair<QString, QString> equipmentFormats(const QString &testMethod)
{
    // The text must match exactly, case included. Here X is a gauge pressure, shown whole, and the
    // runs and averages are ram forces with two decimals: 1500 and 42.5 read 1500 and 42.50.
    if (testMethod == kRamForceOfGaugePressure)
        return {QStringLiteral("0"), QStringLiteral("0.00")};
    // The axes are swapped, and the two formats with them.
    if (testMethod == kGaugePressureOfRamForce)
        return {QStringLiteral("0.00"), QStringLiteral("0")};
    // Another method text, or none, gives a pair of default strings, so no format is chosen for
    // either axis.
    return {};
}

} // namespace Dorvo
