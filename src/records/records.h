#pragma once
// The fixed records shared by the whole system. SensorDef, ProjectParams and DataRecord are stored
// byte for byte in files (little-endian), so their layouts are file formats and are checked below.
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace vrx {

inline constexpr int kChambers = 4;
inline constexpr int kChamberColumns = 14;
inline constexpr int kSlots = 23;
inline constexpr int kUserInputs = 8;    // slots 0..7 are S1..S8
inline constexpr int kFlagKeywords = 21;  // device-flag keywords, index order
inline constexpr int kStoredFlags = 17;   // of which these are kept in a record
inline constexpr int kAlarmCategories = 12;
inline constexpr int kMaxDecimals = 5;

struct SensorDef {
    char type[32];
    char units[16];
    std::int32_t decimals;
    char description[32];
    std::int32_t mode;  // SensorMode
    double maxVolts;    // 0 (n/a), 1.0, 2.5, 5.0, 10.0, 20.0
    double coef[6];     // C0..C5
    double minimum;
    double maximum;
    std::int32_t standard;
    std::uint8_t reserved1[108];
    char id[32];  // full ID, the key
    std::uint8_t reserved2[128];
};
inline constexpr std::size_t kSensorPart1 = 272;  // stored as these two consecutive parts
inline constexpr std::size_t kSensorPart2 = 160;

enum SensorMode : std::int32_t { SensorModeStd = 0, SensorModeComp = 1, SensorModeAvg = 2 };
enum ChamberKind : std::int32_t { ChamberStd = 0, ChamberAvg = 1, ChamberDrk = 2 };

struct ChamberDef {
    char name[32];  // the key
    char description[32];
    std::int32_t kind;  // ChamberKind
    double square;
    double flowMin;
    double flowMax;
    double tau;     // 0 for dark chambers
    double dfuRes;  // 0 for dark chambers
    std::int32_t tOpen;
    std::int32_t tClose;
};

struct RecordTime {
    std::uint16_t year;  // 0 = no time
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
    std::uint8_t reserved;
};

inline constexpr std::uint32_t kProjectMagic = 0x52505845;  // "EXPR"
inline constexpr std::uint32_t kProjectVersion = 0x00030100;

struct ProjectParams {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t interval;  // seconds
    char slotId[kSlots][32];
    std::uint8_t reserved1[256];
    std::uint32_t reserved2;  // set to 0 whenever the document is reset
    std::uint32_t exactTime;
    char inputNote[kUserInputs][32];
    char chamberType[kChambers][32];  // ChamberDef.name; empty = not used
    char chamberNote[kChambers][32];
    std::uint8_t reserved3[16];
    RecordTime configTime;
    std::uint8_t ltInput[kChambers];  // slot 0..7 measuring the leaf temperature; 255 = none
    float cover[kChambers];
    std::uint8_t reserved4[480];
};
inline constexpr std::uint8_t kNoLtInput = 255;

struct DataValue {
    double value;
    std::int32_t decimals;
    std::int32_t invalid;
};

// The cells of a chamber block, in the order the instrument's records store them.
enum CellPosition : int {
    CellCo2Ref, CellCo2Lc, CellAirFlow, CellAbsHumidity, CellTranspiration, CellDarkRespiration,
    CellPhotoRespiration, CellRealAssimilation, CellCo2Exchange, CellTotalRespiration, CellCo2Lc2, CellCo2Ref2,
    CellVcd, CellStomatalConductance
};

struct ChamberValues {
    DataValue cell[kChamberColumns];  // in CellPosition order (see chamberColumnPosition)
    std::uint8_t reserved[32];
};

struct DataRecord {
    RecordTime time;
    ChamberValues chamber[kChambers];
    std::uint8_t reserved1[128];
    DataValue slot[kSlots];
    std::uint8_t reserved2[128];
    std::int32_t flag[kStoredFlags];  // stored device flags, in StoredFlag order
    std::uint8_t reserved3[324];
};

// Device-flag keywords in index order.
enum FlagKeyword : int {
    FlagRthLw, FlagRthFan, FlagRthMfan, FlagRthSht, FlagRthHsht, FlagRthSmte, FlagRth, FlagFmAl, FlagTAl,
    FlagFm, FlagGaAl, FlagGa, FlagSht, FlagHsht, FlagJr, FlagPump, FlagBl, FlagBf, FlagSgaW, FlagSlow, FlagFast
};

enum ChamberState : std::int32_t { ChamberOff = 0, ChamberOpen = 1, ChamberClose = 2 };
enum DeviceMode : std::int32_t { ModeInit = 0, ModeManual = 1, ModeStart = 2, ModeStop = 3 };

struct DeviceStatus {
    char gaInfo[64];
    std::int32_t activeChamber;
    std::int32_t chamberState;  // ChamberState
    std::int16_t chamberTimer;
    std::int32_t mode;  // DeviceMode
    std::int32_t flagRun[kFlagKeywords];
    std::int32_t slowPresent, fastPresent;
    std::int32_t fmPresent, jrPresent, gaPresent, rthPresent;
    std::int32_t lastMode;
};

// One instrument of the radio network.
struct NetDevice {
    char name[32];  // lower case, at most 31 characters
    std::uint16_t address;
};

inline constexpr std::uint16_t kDirectAddress = 0xFFFF;

// The longest line of the instrument's protocol that the transport takes, in characters.
inline constexpr std::size_t kMaxLineChars = 8190;

// The instrument selection; the project document holds it, the transport reads and writes it.
struct InstrumentSelection {
    char deviceName[32] = {};           // empty = no addressing
    std::uint16_t deviceAddress = 0;    // 0 = not chosen, 0xFFFF = direct
    std::time_t lastReceived = 0;       // when the last complete line arrived
};

// A calendar time as the instrument's "time" and "record;time" replies give it.
struct CalendarTime {
    std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// ---- layout checks: these records are file formats ----
static_assert(sizeof(SensorDef) == 432);
static_assert(offsetof(SensorDef, type) == 0);
static_assert(offsetof(SensorDef, units) == 32);
static_assert(offsetof(SensorDef, decimals) == 48);
static_assert(offsetof(SensorDef, description) == 52);
static_assert(offsetof(SensorDef, mode) == 84);
static_assert(offsetof(SensorDef, maxVolts) == 88);
static_assert(offsetof(SensorDef, coef) == 96);
static_assert(offsetof(SensorDef, minimum) == 144);
static_assert(offsetof(SensorDef, maximum) == 152);
static_assert(offsetof(SensorDef, standard) == 160);
static_assert(offsetof(SensorDef, reserved1) == 164);
static_assert(offsetof(SensorDef, id) == kSensorPart1);
static_assert(offsetof(SensorDef, reserved2) == 304);
static_assert(kSensorPart1 + kSensorPart2 == sizeof(SensorDef));

static_assert(sizeof(RecordTime) == 8);
static_assert(offsetof(RecordTime, month) == 2);
static_assert(offsetof(RecordTime, day) == 3);
static_assert(offsetof(RecordTime, hour) == 4);
static_assert(offsetof(RecordTime, minute) == 5);
static_assert(offsetof(RecordTime, second) == 6);
static_assert(offsetof(RecordTime, reserved) == 7);

static_assert(sizeof(ProjectParams) == 2048);
static_assert(offsetof(ProjectParams, magic) == 0);
static_assert(offsetof(ProjectParams, version) == 4);
static_assert(offsetof(ProjectParams, interval) == 8);
static_assert(offsetof(ProjectParams, slotId) == 12);
static_assert(offsetof(ProjectParams, reserved1) == 748);
static_assert(offsetof(ProjectParams, reserved2) == 1004);
static_assert(offsetof(ProjectParams, exactTime) == 1008);
static_assert(offsetof(ProjectParams, inputNote) == 1012);
static_assert(offsetof(ProjectParams, chamberType) == 1268);
static_assert(offsetof(ProjectParams, chamberNote) == 1396);
static_assert(offsetof(ProjectParams, reserved3) == 1524);
static_assert(offsetof(ProjectParams, configTime) == 1540);
static_assert(offsetof(ProjectParams, ltInput) == 1548);
static_assert(offsetof(ProjectParams, cover) == 1552);
static_assert(offsetof(ProjectParams, reserved4) == 1568);

static_assert(sizeof(DataValue) == 16);
static_assert(offsetof(DataValue, decimals) == 8);
static_assert(offsetof(DataValue, invalid) == 12);

static_assert(sizeof(ChamberValues) == 256);
static_assert(offsetof(ChamberValues, reserved) == 224);

static_assert(sizeof(DataRecord) == 2048);
static_assert(offsetof(DataRecord, time) == 0);
static_assert(offsetof(DataRecord, chamber) == 8);
static_assert(offsetof(DataRecord, reserved1) == 1032);
static_assert(offsetof(DataRecord, slot) == 1160);
static_assert(offsetof(DataRecord, reserved2) == 1528);
static_assert(offsetof(DataRecord, flag) == 1656);
static_assert(offsetof(DataRecord, reserved3) == 1724);

}  // namespace vrx
