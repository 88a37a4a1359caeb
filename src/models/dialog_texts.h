/*
 * Plain integer constants grouped by the dialog or kind of typed value they serve; as inline
 * constexpr they need no separate definition, however many sources include them.
 */
#pragma once
// String-table ids of the project descriptor and sensors database dialogs.

namespace vrx {

// Project descriptor
inline constexpr int kMsgSelectSensor = 10055;
inline constexpr int kMsgIntervalCycles = 10078;
inline constexpr int kMsgSensorTwice = 10054;
inline constexpr int kMsgChamberForLtLc = 10075;
inline constexpr int kMsgLtLcChamberTwice = 10074;
inline constexpr int kMsgOpaqueChamber = 10076;
// DescriptorRules::ClearAll() is documented as asking this number.
inline constexpr int kMsgClearAll = 10097;

// Sensors database
inline constexpr int kMsgCannotModify = 10803;
inline constexpr int kMsgCannotDelete = 10053;
inline constexpr int kMsgConfirmDelete = 10004;
inline constexpr int kMsgChooseType = 11011;
inline constexpr int kMsgEnterUnits = 11012;
inline constexpr int kMsgEnterId = 11013;
inline constexpr int kMsgIdExists = 11014;
inline constexpr int kMsgMaxVolts = 11015;
inline constexpr int kMsgDefineCoefficients = 11016;
inline constexpr int kMsgMaxAboveMin = 11017;

// Typed numbers and texts
inline constexpr int kMsgNumberEmpty = 61701;
// The typed-value ids run without a gap from 61701 to 61706, well apart from the dialog ids above;
// a number changed here must change in the string table too.
inline constexpr int kMsgNumberInvalid = 61702;
inline constexpr int kMsgNumberOtherDecimal = 61703;
inline constexpr int kMsgIntervalInvalid = 61704;
inline constexpr int kMsgIntervalRange = 61705;
inline constexpr int kMsgSensorTextRefused = 61706;

}  // namespace vrx
