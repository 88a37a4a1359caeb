/*
 * Gives compile-time names to the numbers by which LoadText and FormatMessage find a text in the
 * string table. A call site passes a constant from here, or a base constant plus an index for a
 * run of consecutive texts; LoadText answers a number the table lacks with an empty text, so a
 * wrong id shows up as a blank message and not as an error. The sections follow the use of the
 * texts, not their numbers, so neighbouring numbers often sit far apart. A number changed here has
 * to change in the table too.
 */
#pragma once
// The ids of the string table (strings.cpp), named once for the whole system. Code names a text by
// these constants, never by its number; a run of ids that an index selects (alarm categories, column
// titles, load checks, modes) is named by its first id.
namespace vrx::text_id {

// ---- Application shell ------------------------------------------------------------------------
inline constexpr int kProgramTitle = 57344;
// 10111 lies between kSerialPortError (10110) and kGraphCannotRun (10112), which belong to other
// sections. Search the whole header before giving a number to a new text: two constants with the
// same number compile without complaint and fetch the same text.
inline constexpr int kHelpMissing = 10111;
inline constexpr int kTransferNow = 10116;
// The desktop program's own messages.
inline constexpr int kAlreadyRunning = 61001;
inline constexpr int kDataFolderUnusable = 61002;
// 61003 has no constant here, but such a gap does not prove that a number is free. Members of an
// indexed run after the first have no constant either: 10805, for instance, is kAlarmCategoryBase
// plus 1. The table itself has to be checked as well.
inline constexpr int kDeleteFailed = 61004;
inline constexpr int kFolderUnreadable = 61005;
inline constexpr int kHelpNoViewer = 61006;

// ---- Instrument names on the wire, and one writer per file -------------------------------------
inline constexpr int kDeviceNameRefused = 62001;
inline constexpr int kDeviceNameTooLong = 62002;
inline constexpr int kDeviceNameControl = 62003;
inline constexpr int kDeviceNameSeparator = 62004;
inline constexpr int kFileHeldBy = 62010;
inline constexpr int kFileHeld = 62011;

// ---- Loading the data folder's files: the check that failed, + LoadCheck -----------------------
inline constexpr int kLoadCheckBase = 63100;
// Lies twenty above kLoadCheckBase, so LoadCheck values 0 to 19 stay below it. A value of 20 would
// give 63100 + 20 = 63120 and select this text in place of a failed check's.
inline constexpr int kBytesLeftOut = 63120;

// ---- Project names -------------------------------------------------------------------------------
inline constexpr int kProjectNameEmpty = 63130;
inline constexpr int kProjectNameTooLong = 63131;
inline constexpr int kProjectNameControl = 63132;
inline constexpr int kProjectNameSlash = 63133;
inline constexpr int kProjectNameDot = 63134;
// Further name rules can take 63136 to 63139; after that the numbers run into kFileNotUsable
// (63140) in the databases section.
inline constexpr int kProjectNameExtension = 63135;

// ---- Project document and project file -----------------------------------------------------------
inline constexpr int kFileOpenError = 10007;
inline constexpr int kFileFormatError = 10008;
inline constexpr int kFileSaveError = 10009;

// ---- Graph program export ------------------------------------------------------------------------
inline constexpr int kGraphCannotRun = 10112;
// Follows directly on kMaxAboveMin (11017) of the sensors database dialog, so that dialog's
// numbers, 11011 to 11017, cannot be continued upwards with 11018.
inline constexpr int kNoRecordsToDisplay = 11018;

// ---- Project library -----------------------------------------------------------------------------
inline constexpr int kDeleteProjectQuestion = 10010;
inline constexpr int kProjectColumn = 10016;
inline constexpr int kFirstRecordColumn = 10017;
inline constexpr int kLastRecordColumn = 10018;
inline constexpr int kProjectExists = 10080;

// ---- Instrument command set: identification ------------------------------------------------------
inline constexpr int kControllerName = 130;
inline constexpr int kRthName = 131;
inline constexpr int kForeignInstrument = 10065;
inline constexpr int kNewerFirmware = 10068;
// Comes straight after kRecordsUnconfirmed (13109) of the polling section, so a message added
// there cannot take 13110; 13111 is the next number without a name here.
inline constexpr int kNotIdentified = 13110;  // vrxtool says it; the loop only counts the tick

// ---- Data line decoding ---------------------------------------------------------------------------
inline constexpr int kWarmingUp = 59206;

// ---- Shared records: alarm categories (+ category), chamber column titles and units (+ column) ----
inline constexpr int kAlarmCategoryBase = 10804;
// The title of column c is 33000 + c. Columns 0 to 49 fit below the units: column 49 gives 33049,
// while column 50 would give 33050 and fetch the units of column 0 as a title.
inline constexpr int kChamberColumnTitleBase = 33000;
// Takes the same column index as the titles, which is what keeps a title and its units together:
// column 3 has its title at 33003 and its units at 33053.
inline constexpr int kChamberColumnUnitsBase = 33050;

// ---- Data table: the export's file filter (the commands' prompts are the command table's) -------------
inline constexpr int kExportFilter = 10006;

// ---- Databases -------------------------------------------------------------------------------------
inline constexpr int kSensorsDbMissing = 10051;
// The numbers 10050 to 10055 are all taken, but over four sections: this one, the project
// descriptor dialog, the sensors database dialog and the polling and device commands.
inline constexpr int kChambersDbMissing = 10050;
// The data folder's files as a program other than the window loads them (connection/workspace.h).
inline constexpr int kFileNotUsable = 63140;
inline constexpr int kSensorsUnknown = 63141;
inline constexpr int kChambersUnknown = 63142;
inline constexpr int kDatabaseRefused = 63143;
inline constexpr int kNoSuchProject = 63144;
inline constexpr int kNetEntryLeftOut = 63145;

// ---- Project descriptor dialog --------------------------------------------------------------------
inline constexpr int kSelectSensor = 10055;
inline constexpr int kIntervalCycles = 10078;
inline constexpr int kSensorTwice = 10054;
inline constexpr int kChamberForLtLc = 10075;
inline constexpr int kLtLcChamberTwice = 10074;
inline constexpr int kOpaqueChamber = 10076;
// Lies five above kModeBase (10092), which leaves the indexed mode texts room for modes 0 to 4. A
// mode 5 would give 10092 + 5 = 10097 and show this text as the name of the mode.
inline constexpr int kClearAll = 10097;

// ---- Sensors database dialog -----------------------------------------------------------------------
inline constexpr int kCannotModifySensor = 10803;
inline constexpr int kCannotDeleteSensor = 10053;
inline constexpr int kConfirmDeleteSensor = 10004;
// The nearest named id above kAlarmCategoryBase (10804), so categories up to 206 stay clear of it.
// Below the base there is no room at all: a category of -1 would give 10803, which is
// kCannotModifySensor.
inline constexpr int kChooseType = 11011;
inline constexpr int kEnterUnits = 11012;
inline constexpr int kEnterId = 11013;
inline constexpr int kIdExists = 11014;
inline constexpr int kMaxVolts = 11015;
inline constexpr int kDefineCoefficients = 11016;
inline constexpr int kMaxAboveMin = 11017;

// ---- Dialogs: typed numbers and texts, the sensors file ------------------------------------------
inline constexpr int kNumberEmpty = 61701;
inline constexpr int kNumberInvalid = 61702;
inline constexpr int kNumberOtherDecimal = 61703;
inline constexpr int kIntervalInvalid = 61704;
inline constexpr int kIntervalRange = 61705;
inline constexpr int kSensorTextRefused = 61706;
inline constexpr int kSensorsNotSaved = 61707;

// ---- Polling loop and device control commands ------------------------------------------------------
inline constexpr int kReady = 57345;
inline constexpr int kConnecting = 57346;
inline constexpr int kPleaseWait = 57347;
// Ends the consecutive numbers that begin with kProgramTitle (57344) at the top of the header.
inline constexpr int kTo = 57348;
inline constexpr int kOnline = 10038;
inline constexpr int kOffline = 10039;
inline constexpr int kNoResponse = 10029;
inline constexpr int kClockOffsetQuestion = 10030;
inline constexpr int kTimeQuestion = 10031;
inline constexpr int kTimeSynchronized = 10032;
inline constexpr int kClearMemoryQuestion = 10052;
inline constexpr int kRecordsDownloaded = 10066;
inline constexpr int kManualDisconnectQuestion = 10117;
inline constexpr int kNoNewerData = 10118;
inline constexpr int kAutomaticModeDownloaded = 10124;
// The next number up, 10126, is kDirectConnection in the device network list, so this group cannot
// grow past 10125 without a jump.
inline constexpr int kNoDataYet = 10125;
inline constexpr int kSerialPortError = 10110;
inline constexpr int kNoSuchDevice = 13101;
inline constexpr int kPermissionDenied = 13102;
inline constexpr int kDeviceHeld = 13103;
inline constexpr int kSystemSays = 13104;
inline constexpr int kRecordsUnread = 13105;
inline constexpr int kDeviceGone = 13106;
inline constexpr int kPumpWaitCut = 13107;
inline constexpr int kClockJumpRecovered = 13108;
inline constexpr int kRecordsUnconfirmed = 13109;

// ---- vrxtool: its questions -------------------------------------------------------------------------
inline constexpr int kReplaceFileQuestion = 14501;
inline constexpr int kDeleteProjectFilesQuestion = 14502;

// ---- Capture of a serial session ---------------------------------------------------------------------
inline constexpr int kCaptureNeedsFile = 13201;
inline constexpr int kCaptureNotRegular = 13202;
inline constexpr int kCaptureDataFolderFile = 13203;
inline constexpr int kCaptureNotACapture = 13204;
inline constexpr int kCaptureCannotWrite = 13205;
inline constexpr int kCaptureInUse = 13206;
// The port doctor's texts start at 13220, so the capture texts can grow up to 13219 before the two
// groups meet.
inline constexpr int kCaptureStopped = 13207;

// ---- The port doctor (vrxtool doctor) ------------------------------------------------------------------
inline constexpr int kDoctorNoDevices = 13220;
inline constexpr int kDoctorNoSuchDevice = 13221;
inline constexpr int kDoctorNotSerial = 13222;
inline constexpr int kDoctorJoinGroup = 13223;
inline constexpr int kDoctorLogInAgain = 13224;
inline constexpr int kDoctorNoGroupAccess = 13225;
inline constexpr int kDoctorHeldBy = 13226;
inline constexpr int kDoctorHeldUnseen = 13227;
inline constexpr int kDoctorAlsoOpen = 13228;
inline constexpr int kDoctorOpenFailed = 13229;
inline constexpr int kDoctorNoHardware = 13230;
inline constexpr int kDoctorDtrFailed = 13231;
inline constexpr int kDoctorOpened = 13232;
inline constexpr int kDoctorDtrRaised = 13233;
inline constexpr int kDoctorModemAnswered = 13234;
inline constexpr int kDoctorModemRefused = 13235;
inline constexpr int kDoctorNoModem = 13236;
inline constexpr int kDoctorNoModemDirect = 13237;
inline constexpr int kDoctorWoke = 13238;
inline constexpr int kDoctorNoWakeDirect = 13239;
inline constexpr int kDoctorNoWakeRadio = 13240;
inline constexpr int kDoctorNameNeeded = 13241;
inline constexpr int kDoctorNetworkNames = 13242;
inline constexpr int kDoctorGarbled = 13243;
inline constexpr int kDoctorOtherInstrument = 13244;
inline constexpr int kDoctorNoMode = 13245;
inline constexpr int kDoctorStillStarting = 13246;
inline constexpr int kDoctorStarted = 13247;
inline constexpr int kDoctorMode = 13248;
inline constexpr int kDoctorIdentified = 13249;
inline constexpr int kDoctorNoInfo = 13250;
inline constexpr int kDoctorAnswersInstrument = 13251;
inline constexpr int kDoctorAnswersModem = 13252;
inline constexpr int kDoctorAnswersNothing = 13253;
inline constexpr int kDoctorAnswersOther = 13254;
inline constexpr int kDoctorFound = 13255;
inline constexpr int kDoctorFailedAt = 13256;
inline constexpr int kDoctorNoneFound = 13257;
inline constexpr int kDoctorDeviceUsable = 13258;
inline constexpr int kDoctorDeviceGone = 13259;
// The doctor's ids run from 13220 to here without a gap. A text added in the middle of the list
// therefore takes a number past 13260, unless the later constants and their table entries are all
// renumbered together.
inline constexpr int kDoctorStillTalking = 13260;

// ---- Device network list ------------------------------------------------------------------------------
inline constexpr int kDirectConnection = 10126;
inline constexpr int kDeviceIdColumn = 32774;
inline constexpr int kDirectConnectionQuestion = 32775;
inline constexpr int kSwitchToNextDevice = 32823;

// ---- Project synchronization ---------------------------------------------------------------------------
inline constexpr int kSyncProjectNames = 10033;
inline constexpr int kSyncParameters = 10122;
inline constexpr int kSyncChamberList = 10072;
inline constexpr int kSyncChamberEntry = 10073;
inline constexpr int kSyncSensorList = 10069;
// Not kSyncSensorList plus one: that would be 10070, while the entry is 10071. The chamber pair
// above is consecutive, so the distance between list and entry must not be computed.
inline constexpr int kSyncSensorEntry = 10071;
inline constexpr int kSyncGeneral = 10123;
inline constexpr int kSaveFailedClear = 10106;
inline constexpr int kNoInstrumentProject = 10108;
inline constexpr int kRecordsDownloading = 32817;
inline constexpr int kSensorsNotRegistered = 10035;
inline constexpr int kUnsafeInstrumentProjectName = 10400;
inline constexpr int kSyncNotInTime = 10401;

// ---- Control panel: the instrument's modes (+ mode) ----------------------------------------------
inline constexpr int kModeBase = 10092;

// ---- Record stores and the tidy CSV --------------------------------------------------------------
inline constexpr int kStoreUrlUnknown = 64001;
inline constexpr int kStoreUrlPassword = 64002;
inline constexpr int kStoreUrlNoFile = 64003;
inline constexpr int kStoreUrlNotUnderstood = 64004;
inline constexpr int kStoreFailed = 64010;
inline constexpr int kStoreLocked = 64011;
inline constexpr int kStoreReadOnly = 64012;
inline constexpr int kStoreNewer = 64013;
inline constexpr int kPublishStopped = 64014;
inline constexpr int kPublishingPaused = 64020;
inline constexpr int kPublishingAgain = 64021;
inline constexpr int kPublishingUnfinished = 64022;
inline constexpr int kPublishingLeftOver = 64023;
// Stands apart from the publishing messages, with 64024 to 64089 unnamed in between, so those can
// grow without moving it.
inline constexpr int kTidyCsvFilter = 64090;

}  // namespace vrx::text_id
