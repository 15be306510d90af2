#include "model/TestRecord.h"
#include "model/Common.h"

namespace Dorvo {

namespace {

const QString kLatLon = QStringLiteral("+0.000000;-0.000000;0.000000");

struct Builder {
    Schema s;
    FieldDef &text(const QString &n, int size, const QString &label = {})
    {
        FieldDef &f = s.add(n, FieldType::Text, size);
        if (!label.isEmpty())
            f.label = label;
        return f;
    }
    FieldDef &num(const QString &n, const QString &format = {}, const QString &label = {})
    {
        FieldDef &f = s.add(n, FieldType::Float);
        f.format = format;
        f.alignment = Alignment::Right;
        if (!label.isEmpty())
            f.label = label;
        return f;
    }
    FieldDef &integer(const QString &n, const QString &format = {}, const QString &label = {})
    {
        FieldDef &f = s.add(n, FieldType::Integer);
        f.format = format;
        f.alignment = Alignment::Right;
        if (!label.isEmpty())
            f.label = label;
        return f;
    }
    FieldDef &movement(const QString &n)
    {
        FieldDef &f = num(n);
        f.display = DisplayKind::Movement;
        return f;
    }
};

Schema build()
{
    Builder b;
    b.text("ProjectShortName", 8, "Project Short Name");
    b.text("ProjectID", 10, "Project ID").display = DisplayKind::ProjectId;
    b.text("ProjectDescription", 40, "Project Description");
    b.text("WallID", 8, "Wall ID");
    b.text("WallName", 40, "Wall Name");
    b.text("WallPostMile", 15).display = DisplayKind::PostMile;
    b.num("WallBegNorthing", "0.00", "Wall Beg Northing");
    b.num("WallBegEasting", "0.00", "Wall Beg Easting");
    b.num("WallEndNorthing", "0.00", "Wall End Northing");
    b.num("WallEndEasting", "0.00", "Wall End Easting");
    b.num("WallBegLatitude", kLatLon, "Wall Beg Latitude");
    b.num("WallBegLongitude", kLatLon, "Wall Beg Longitude");
    b.num("WallEndLatitude", kLatLon, "Wall End Latitude");
    b.num("WallEndLongitude", kLatLon, "Wall End Longitude");
    b.text("TestID", 5, "Test ID");
    b.text("TestSubject", 13, "Test Subject");
    b.text("TestType", 12, "Test Type");
    {
        FieldDef &f = b.s.add("TestDate", FieldType::Date);
        f.label = "Test Date";
    }
    b.text("TestFirstName", 20, "Test First Name");
    b.text("TestLastName", 20, "Test Last Name");
    b.s.add("TestComments", FieldType::Memo, 1000).label = "Test Comments";
    b.text("TestStation", 10, "Test Station");
    b.num("TestElevation", "0.00", "Elevation");
    b.num("TestNorthing", "0.00", "Northing");
    b.num("TestEasting", "0.00", "Easting");
    b.num("TestLatitude", kLatLon, "Latitude");
    b.num("TestLongitude", kLatLon, "Longitude");
    b.text("TestDrillingMethod", 20);
    b.text("TestWaterInHole", 3);
    b.integer("TestInclination", {}, "Inclination");
    b.num("TestHoleDiameter", "0.000");
    b.num("TestShotcreteThickness", "0.000");
    b.text("SoilNailBarDiameter", 20).alignment = Alignment::Right;
    b.integer("SoilNailBarGrade");
    b.integer("SoilNailGroutPressure");
    b.num("SoilNailLength", "0.00", "Length");
    b.num("SoilNailBondedLengthLb", "0.00", "Bonded Length Lb");
    b.num("SoilNailPulloutResistanceQb", "0.00");
    b.integer("GroundAnchorNumberOfStrands", "0");
    b.num("GroundAnchorAreaOfOneStrand", "0.000");
    b.integer("GroundAnchorGroutPressureI");
    b.integer("GroundAnchorGroutPressureF");
    b.num("GroundAnchorUnbondedLength", "0.00", "Unbonded Length");
    b.num("GroundAnchorBondedLength", "0.00", "Bonded Length");
    b.integer("GroundAnchorTestSkew", {}, "Skew");
    b.num("GroundAnchorFTL", "0.00");
    b.text("EquipmentCalibrationID", 40);
    b.s.add("EquipmentCalibrationDate", FieldType::Date);
    for (const char *n : {"EquipmentTestingCompany", "EquipmentNameOfTester", "EquipmentPump", "EquipmentLoadCell",
                          "EquipmentGauge", "EquipmentRam"})
        b.text(n, 55);
    b.num("EquipmentJackingLength", "0.000");
    b.text("EquipmentTestMethod", 55);
    b.num("EquipmentInterceptForce", "0.00");
    b.num("EquipmentSlopeForce", "0.000000");
    b.num("EquipmentInterceptPressure", "0.00");
    b.num("EquipmentSlopePressure", "0.000000");
    // Point families take their formats from the test method at run time.
    for (int i = 1; i <= 12; ++i)
        b.num(familyName("EquipmentX", i));
    for (int r = 1; r <= 3; ++r)
        for (int i = 1; i <= 12; ++i)
            b.num(familyName(QStringLiteral("EquipmentY%1").arg(r), i));
    for (int i = 1; i <= 12; ++i)
        b.num(familyName("EquipmentYAverage", i));
    b.integer("LoadScheduleLoadCount");
    b.integer("LoadScheduleCreep1Count");
    b.integer("LoadScheduleCreep2Count");
    b.text("LoadScheduleAlignmentLoad", 8);
    b.text("LoadScheduleSource", 20);
    b.text("LoadScheduleName", 60);
    b.integer("LoadScheduleNoteA");
    b.integer("LoadScheduleNoteB");
    b.integer("LoadScheduleNoteC");
    // Increment 12 stands between 08 and 09 in the stored order.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21})
        b.text(familyName("LoadScheduleLoadIncrement", i), 12);
    for (int i = 1; i <= 21; ++i)
        b.text(familyName("LoadScheduleHoldTime", i), 12);
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            b.text(familyName(QStringLiteral("LoadScheduleCreep%1Time").arg(h), i), 2).alignment = Alignment::Center;
    b.text("LoadScheduleAcceptCreep1TimeBeg", 2);
    b.text("LoadScheduleAcceptCreep1TimeEnd", 2);
    b.num("LoadScheduleAcceptCreep1");
    b.text("LoadScheduleAcceptCreep2TimeBeg", 2);
    b.text("LoadScheduleAcceptCreep2TimeEnd", 2);
    b.num("LoadScheduleAcceptCreep2");
    b.integer("LoadScheduleAcceptElongation");
    b.num("MeasurementLoadFailurePressure", "###0");
    for (int i = 1; i <= 21; ++i)
        b.movement(familyName("MeasurementLoad", i));
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            b.movement(familyName(QStringLiteral("MeasurementCreep%1").arg(h), i));

    // Calculated fields: never written, recomputed on every read.
    const int firstCalc = b.s.count();
    b.integer("Calculated-Row", "0", "Row");
    b.num("Calculated-LoadSoilNailT", "0.00");
    b.integer("Calculated-LoadLastDataIndex");
    for (int i = 1; i <= 21; ++i)
        b.num(familyName("Calculated-LoadRam", i), "0.00");
    for (int i = 1; i <= 21; ++i)
        b.num(familyName("Calculated-LoadGauge", i), "0");
    for (int i = 1; i <= 21; ++i)
        b.movement(familyName("Calculated-LoadMovement", i));
    b.text("Calculated-LoadFailureForce", 20).alignment = Alignment::Right;
    b.text("Calculated-CreepTitle1", 10);
    b.text("Calculated-CreepTitle2", 10);
    b.integer("Calculated-CreepLastIndex1");
    b.integer("Calculated-CreepLastIndex2");
    b.movement("Calculated-CreepMeasurement100");
    b.movement("Calculated-CreepMeasurement200");
    b.movement("Calculated-CreepMovement100");
    b.movement("Calculated-CreepMovement200");
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            b.movement(familyName(QStringLiteral("Calculated-CreepMovement%1").arg(h), i));
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            b.movement(familyName(QStringLiteral("Calculated-CreepDelta%1").arg(h), i));
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            b.num(familyName(QStringLiteral("Calculated-CreepRate%1").arg(h), i)).display = DisplayKind::CreepRate;
    b.num("Calculated-CreepRateMax");
    b.num("Calculated-CreepRateMin");
    b.num("Calculated-CreepRateLRYIntercept", "0.00000000");
    b.num("Calculated-CreepRateLRSlope", "0.00000000");
    b.num("Calculated-CreepRateLRr", "0.00000000");
    {
        FieldDef &f = b.s.add("Calculated-CreepWarning", FieldType::Boolean);
        f.display = DisplayKind::Boolean;
        f.trueText = QStringLiteral("WARNING:  Creep values decrease.");
    }
    b.text("Calculated-SummaryPulloutEquation", 100);
    b.text("Calculated-SummaryPulloutError", 100);
    b.text("Calculated-SummaryPulloutResult", 7, "Pullout").alignment = Alignment::Center;
    for (int i = 1; i <= 3; ++i)
        b.text(QStringLiteral("Calculated-SummaryCreepError%1").arg(i), 100);
    for (int i = 1; i <= 3; ++i)
        b.text(QStringLiteral("Calculated-SummaryCreepSpec%1").arg(i), 100);
    for (int i = 1; i <= 3; ++i)
        b.text(QStringLiteral("Calculated-SummaryCreepEquation%1").arg(i), 90);
    for (int i = 1; i <= 3; ++i)
        b.text(QStringLiteral("Calculated-SummaryCreepResult%1").arg(i), 2);
    b.text("Calculated-SummaryCreepResult", 7, "Creep").alignment = Alignment::Center;
    b.text("Calculated-SummaryElongationError", 600);
    for (int i = 1; i <= 3; ++i)
        b.text(QStringLiteral("Calculated-SummaryElongationEquation%1").arg(i), 100);
    b.text("Calculated-SummaryElongationEquation4", 15);
    b.text("Calculated-SummaryElongationEquation5", 20);
    b.movement("Calculated-SummaryElongationDeltaM");
    b.movement("Calculated-SummaryElongationDeltaT");
    b.text("Calculated-SummaryElongationResult", 7, "Elongation").alignment = Alignment::Center;
    b.text("Calculated-SummaryConclusion", 7);
    for (int i = firstCalc; i < b.s.count(); ++i)
        const_cast<FieldDef &>(b.s.field(i)).calculated = true;
    b.s.finish();
    return b.s;
}

TestFields resolve(const Schema &s)
{
    TestFields t{};
    auto r = [&](const QString &n) { return s.require(n); };
    t.ProjectShortName = r("ProjectShortName");
    t.ProjectID = r("ProjectID");
    t.ProjectDescription = r("ProjectDescription");
    t.WallID = r("WallID");
    t.WallName = r("WallName");
    t.WallPostMile = r("WallPostMile");
    t.WallBegNorthing = r("WallBegNorthing");
    t.WallBegEasting = r("WallBegEasting");
    t.WallEndNorthing = r("WallEndNorthing");
    t.WallEndEasting = r("WallEndEasting");
    t.WallBegLatitude = r("WallBegLatitude");
    t.WallBegLongitude = r("WallBegLongitude");
    t.WallEndLatitude = r("WallEndLatitude");
    t.WallEndLongitude = r("WallEndLongitude");
    t.TestID = r("TestID");
    t.TestSubject = r("TestSubject");
    t.TestType = r("TestType");
    t.TestDate = r("TestDate");
    t.TestFirstName = r("TestFirstName");
    t.TestLastName = r("TestLastName");
    t.TestComments = r("TestComments");
    t.TestStation = r("TestStation");
    t.TestElevation = r("TestElevation");
    t.TestNorthing = r("TestNorthing");
    t.TestEasting = r("TestEasting");
    t.TestLatitude = r("TestLatitude");
    t.TestLongitude = r("TestLongitude");
    t.TestDrillingMethod = r("TestDrillingMethod");
    t.TestWaterInHole = r("TestWaterInHole");
    t.TestInclination = r("TestInclination");
    t.TestHoleDiameter = r("TestHoleDiameter");
    t.TestShotcreteThickness = r("TestShotcreteThickness");
    t.SoilNailBarDiameter = r("SoilNailBarDiameter");
    t.SoilNailBarGrade = r("SoilNailBarGrade");
    t.SoilNailGroutPressure = r("SoilNailGroutPressure");
    t.SoilNailLength = r("SoilNailLength");
    t.SoilNailBondedLengthLb = r("SoilNailBondedLengthLb");
    t.SoilNailPulloutResistanceQb = r("SoilNailPulloutResistanceQb");
    t.GroundAnchorNumberOfStrands = r("GroundAnchorNumberOfStrands");
    t.GroundAnchorAreaOfOneStrand = r("GroundAnchorAreaOfOneStrand");
    t.GroundAnchorGroutPressureI = r("GroundAnchorGroutPressureI");
    t.GroundAnchorGroutPressureF = r("GroundAnchorGroutPressureF");
    t.GroundAnchorUnbondedLength = r("GroundAnchorUnbondedLength");
    t.GroundAnchorBondedLength = r("GroundAnchorBondedLength");
    t.GroundAnchorTestSkew = r("GroundAnchorTestSkew");
    t.GroundAnchorFTL = r("GroundAnchorFTL");
    t.EquipmentCalibrationID = r("EquipmentCalibrationID");
    t.EquipmentCalibrationDate = r("EquipmentCalibrationDate");
    t.EquipmentTestingCompany = r("EquipmentTestingCompany");
    t.EquipmentNameOfTester = r("EquipmentNameOfTester");
    t.EquipmentPump = r("EquipmentPump");
    t.EquipmentLoadCell = r("EquipmentLoadCell");
    t.EquipmentGauge = r("EquipmentGauge");
    t.EquipmentRam = r("EquipmentRam");
    t.EquipmentJackingLength = r("EquipmentJackingLength");
    t.EquipmentTestMethod = r("EquipmentTestMethod");
    t.EquipmentInterceptForce = r("EquipmentInterceptForce");
    t.EquipmentSlopeForce = r("EquipmentSlopeForce");
    t.EquipmentInterceptPressure = r("EquipmentInterceptPressure");
    t.EquipmentSlopePressure = r("EquipmentSlopePressure");
    t.EquipmentX.fill(-1);
    t.EquipmentYAverage.fill(-1);
    for (auto &a : t.EquipmentY)
        a.fill(-1);
    for (int i = 1; i <= 12; ++i) {
        t.EquipmentX[i] = r(familyName("EquipmentX", i));
        t.EquipmentYAverage[i] = r(familyName("EquipmentYAverage", i));
        for (int run = 1; run <= 3; ++run)
            t.EquipmentY[run][i] = r(familyName(QStringLiteral("EquipmentY%1").arg(run), i));
    }
    t.LoadScheduleLoadCount = r("LoadScheduleLoadCount");
    t.LoadScheduleCreep1Count = r("LoadScheduleCreep1Count");
    t.LoadScheduleCreep2Count = r("LoadScheduleCreep2Count");
    t.LoadScheduleAlignmentLoad = r("LoadScheduleAlignmentLoad");
    t.LoadScheduleSource = r("LoadScheduleSource");
    t.LoadScheduleName = r("LoadScheduleName");
    t.LoadScheduleNoteA = r("LoadScheduleNoteA");
    t.LoadScheduleNoteB = r("LoadScheduleNoteB");
    t.LoadScheduleNoteC = r("LoadScheduleNoteC");
    t.LoadScheduleLoadIncrement.fill(-1);
    t.LoadScheduleHoldTime.fill(-1);
    t.MeasurementLoad.fill(-1);
    t.CalcLoadRam.fill(-1);
    t.CalcLoadGauge.fill(-1);
    t.CalcLoadMovement.fill(-1);
    for (int i = 1; i <= 21; ++i) {
        t.LoadScheduleLoadIncrement[i] = r(familyName("LoadScheduleLoadIncrement", i));
        t.LoadScheduleHoldTime[i] = r(familyName("LoadScheduleHoldTime", i));
        t.MeasurementLoad[i] = r(familyName("MeasurementLoad", i));
        t.CalcLoadRam[i] = r(familyName("Calculated-LoadRam", i));
        t.CalcLoadGauge[i] = r(familyName("Calculated-LoadGauge", i));
        t.CalcLoadMovement[i] = r(familyName("Calculated-LoadMovement", i));
    }
    for (auto *fam : {&t.LoadScheduleCreepTime, &t.MeasurementCreep, &t.CalcCreepMovement, &t.CalcCreepDelta,
                      &t.CalcCreepRate})
        for (auto &a : *fam)
            a.fill(-1);
    t.CalcCreepTitle.fill(-1);
    t.CalcCreepLastIndex.fill(-1);
    t.CalcCreepMeasurement00.fill(-1);
    t.CalcCreepMovement00.fill(-1);
    for (int h = 1; h <= 2; ++h) {
        const QString hs = QString::number(h);
        for (int i = 1; i <= 16; ++i) {
            t.LoadScheduleCreepTime[h][i] = r(familyName("LoadScheduleCreep" + hs + "Time", i));
            t.MeasurementCreep[h][i] = r(familyName("MeasurementCreep" + hs, i));
            t.CalcCreepMovement[h][i] = r(familyName("Calculated-CreepMovement" + hs, i));
            t.CalcCreepDelta[h][i] = r(familyName("Calculated-CreepDelta" + hs, i));
            t.CalcCreepRate[h][i] = r(familyName("Calculated-CreepRate" + hs, i));
        }
        t.CalcCreepTitle[h] = r("Calculated-CreepTitle" + hs);
        t.CalcCreepLastIndex[h] = r("Calculated-CreepLastIndex" + hs);
        t.CalcCreepMeasurement00[h] = r("Calculated-CreepMeasurement" + hs + "00");
        t.CalcCreepMovement00[h] = r("Calculated-CreepMovement" + hs + "00");
    }
    t.LoadScheduleAcceptCreep1TimeBeg = r("LoadScheduleAcceptCreep1TimeBeg");
    t.LoadScheduleAcceptCreep1TimeEnd = r("LoadScheduleAcceptCreep1TimeEnd");
    t.LoadScheduleAcceptCreep1 = r("LoadScheduleAcceptCreep1");
    t.LoadScheduleAcceptCreep2TimeBeg = r("LoadScheduleAcceptCreep2TimeBeg");
    t.LoadScheduleAcceptCreep2TimeEnd = r("LoadScheduleAcceptCreep2TimeEnd");
    t.LoadScheduleAcceptCreep2 = r("LoadScheduleAcceptCreep2");
    t.LoadScheduleAcceptElongation = r("LoadScheduleAcceptElongation");
    t.MeasurementLoadFailurePressure = r("MeasurementLoadFailurePressure");
    t.CalcRow = r("Calculated-Row");
    t.CalcLoadSoilNailT = r("Calculated-LoadSoilNailT");
    t.CalcLoadLastDataIndex = r("Calculated-LoadLastDataIndex");
    t.CalcLoadFailureForce = r("Calculated-LoadFailureForce");
    t.CalcCreepRateMax = r("Calculated-CreepRateMax");
    t.CalcCreepRateMin = r("Calculated-CreepRateMin");
    t.CalcCreepRateLRYIntercept = r("Calculated-CreepRateLRYIntercept");
    t.CalcCreepRateLRSlope = r("Calculated-CreepRateLRSlope");
    t.CalcCreepRateLRr = r("Calculated-CreepRateLRr");
    t.CalcCreepWarning = r("Calculated-CreepWarning");
    t.CalcSummaryPulloutEquation = r("Calculated-SummaryPulloutEquation");
    t.CalcSummaryPulloutError = r("Calculated-SummaryPulloutError");
    t.CalcSummaryPulloutResult = r("Calculated-SummaryPulloutResult");
    t.CalcSummaryCreepError.fill(-1);
    t.CalcSummaryCreepSpec.fill(-1);
    t.CalcSummaryCreepEquation.fill(-1);
    t.CalcSummaryCreepResultN.fill(-1);
    for (int i = 1; i <= 3; ++i) {
        const QString is = QString::number(i);
        t.CalcSummaryCreepError[i] = r("Calculated-SummaryCreepError" + is);
        t.CalcSummaryCreepSpec[i] = r("Calculated-SummaryCreepSpec" + is);
        t.CalcSummaryCreepEquation[i] = r("Calculated-SummaryCreepEquation" + is);
        t.CalcSummaryCreepResultN[i] = r("Calculated-SummaryCreepResult" + is);
    }
    t.CalcSummaryCreepResult = r("Calculated-SummaryCreepResult");
    t.CalcSummaryElongationError = r("Calculated-SummaryElongationError");
    t.CalcSummaryElongationEquation.fill(-1);
    for (int i = 1; i <= 5; ++i)
        t.CalcSummaryElongationEquation[i] = r(QStringLiteral("Calculated-SummaryElongationEquation%1").arg(i));
    t.CalcSummaryElongationDeltaM = r("Calculated-SummaryElongationDeltaM");
    t.CalcSummaryElongationDeltaT = r("Calculated-SummaryElongationDeltaT");
    t.CalcSummaryElongationResult = r("Calculated-SummaryElongationResult");
    t.CalcSummaryConclusion = r("Calculated-SummaryConclusion");
    return t;
}

} // namespace

const Schema &testRecordSchema()
{
    static const Schema s = build();
    return s;
}

const TestFields &testFields()
{
    static const TestFields t = resolve(testRecordSchema());
    return t;
}

std::pair<QString, QString> equipmentFormats(const QString &testMethod)
{
    if (testMethod == kRamForceOfGaugePressure)
        return {QStringLiteral("0"), QStringLiteral("0.00")};
    if (testMethod == kGaugePressureOfRamForce)
        return {QStringLiteral("0.00"), QStringLiteral("0")};
    return {};
}

} // namespace Dorvo
