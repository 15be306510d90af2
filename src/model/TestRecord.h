// The test record: its stored and calculated fields in field order, and the
// field families resolved to indexes once.
#pragma once

#include "model/Schema.h"

#include <array>

namespace Dorvo {

// The test record schema, built once.
const Schema &testRecordSchema();

// Indexes of the field families of the test record; arrays are indexed by the
// member's number (element 0 unused unless the family starts at 00).
struct TestFields {
    int ProjectShortName, ProjectID, ProjectDescription, WallID, WallName, WallPostMile;
    int WallBegNorthing, WallBegEasting, WallEndNorthing, WallEndEasting;
    int WallBegLatitude, WallBegLongitude, WallEndLatitude, WallEndLongitude;
    int TestID, TestSubject, TestType, TestDate, TestFirstName, TestLastName, TestComments, TestStation;
    int TestElevation, TestNorthing, TestEasting, TestLatitude, TestLongitude;
    int TestDrillingMethod, TestWaterInHole, TestInclination, TestHoleDiameter, TestShotcreteThickness;
    int SoilNailBarDiameter, SoilNailBarGrade, SoilNailGroutPressure, SoilNailLength, SoilNailBondedLengthLb,
        SoilNailPulloutResistanceQb;
    int GroundAnchorNumberOfStrands, GroundAnchorAreaOfOneStrand, GroundAnchorGroutPressureI,
        GroundAnchorGroutPressureF, GroundAnchorUnbondedLength, GroundAnchorBondedLength, GroundAnchorTestSkew,
        GroundAnchorFTL;
    int EquipmentCalibrationID, EquipmentCalibrationDate, EquipmentTestingCompany, EquipmentNameOfTester,
        EquipmentPump, EquipmentLoadCell, EquipmentGauge, EquipmentRam, EquipmentJackingLength,
        EquipmentTestMethod, EquipmentInterceptForce, EquipmentSlopeForce, EquipmentInterceptPressure,
        EquipmentSlopePressure;
    std::array<int, 13> EquipmentX;
    std::array<std::array<int, 13>, 4> EquipmentY; // [run 1..3][point 1..12]
    std::array<int, 13> EquipmentYAverage;
    int LoadScheduleLoadCount, LoadScheduleCreep1Count, LoadScheduleCreep2Count, LoadScheduleAlignmentLoad,
        LoadScheduleSource, LoadScheduleName, LoadScheduleNoteA, LoadScheduleNoteB, LoadScheduleNoteC;
    std::array<int, 22> LoadScheduleLoadIncrement, LoadScheduleHoldTime;
    std::array<std::array<int, 17>, 3> LoadScheduleCreepTime; // [hold 1..2][1..16]
    int LoadScheduleAcceptCreep1TimeBeg, LoadScheduleAcceptCreep1TimeEnd, LoadScheduleAcceptCreep1;
    int LoadScheduleAcceptCreep2TimeBeg, LoadScheduleAcceptCreep2TimeEnd, LoadScheduleAcceptCreep2;
    int LoadScheduleAcceptElongation;
    int MeasurementLoadFailurePressure;
    std::array<int, 22> MeasurementLoad;
    std::array<std::array<int, 17>, 3> MeasurementCreep; // [hold 1..2][1..16]

    // Calculated
    int CalcRow, CalcLoadSoilNailT, CalcLoadLastDataIndex;
    std::array<int, 22> CalcLoadRam, CalcLoadGauge, CalcLoadMovement;
    int CalcLoadFailureForce;
    std::array<int, 3> CalcCreepTitle, CalcCreepLastIndex, CalcCreepMeasurement00, CalcCreepMovement00;
    std::array<std::array<int, 17>, 3> CalcCreepMovement, CalcCreepDelta, CalcCreepRate;
    int CalcCreepRateMax, CalcCreepRateMin, CalcCreepRateLRYIntercept, CalcCreepRateLRSlope, CalcCreepRateLRr;
    int CalcCreepWarning;
    int CalcSummaryPulloutEquation, CalcSummaryPulloutError, CalcSummaryPulloutResult;
    std::array<int, 4> CalcSummaryCreepError, CalcSummaryCreepSpec, CalcSummaryCreepEquation, CalcSummaryCreepResultN;
    int CalcSummaryCreepResult;
    int CalcSummaryElongationError;
    std::array<int, 6> CalcSummaryElongationEquation;
    int CalcSummaryElongationDeltaM, CalcSummaryElongationDeltaT, CalcSummaryElongationResult;
    int CalcSummaryConclusion;
};

const TestFields &testFields();

// Texts of the equipment test methods.
inline const QString kRamForceOfGaugePressure = QStringLiteral("Ram Force As a Function of Gauge Pressure");
inline const QString kGaugePressureOfRamForce = QStringLiteral("Gauge Pressure As a Function of Ram Force");

// The formats of the equipment point families for a test method: {X, runs and averages}.
std::pair<QString, QString> equipmentFormats(const QString &testMethod);

} // namespace Dorvo
