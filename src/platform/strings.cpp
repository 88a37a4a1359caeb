/*
 * Holds the program's message texts in one constant array and serves them by number, as they stand
 * or with arguments filled in. The array feeds two readers: one hands out the whole list in its
 * written order, the other looks up a single id through a hash map built from the array on first
 * use. FormatMessage joins the steps: the id goes through the map to a template, and the template
 * goes through a scanner that replaces the numbered places %1 to %9. Templates with printf-style
 * places such as %d or %s pass through that scanner unchanged, so their callers take the raw text
 * and format it by other means. After the map is built nothing here changes, so lookups need no
 * lock and no set-up call.
 */
#include "platform/strings.h"

#include <unordered_map>

#include "platform/text_ids.h"

namespace vrx {
namespace {

// Each subsystem keeps its texts in its own block; ids are unique across the whole table.
constexpr TextEntry kTexts[] = {
    // ---- Application shell --------------------------------------------------------------
    {text_id::kProgramTitle, "VRX-30C Viridex"},
    {text_id::kHelpMissing, "Sorry, online help is not available!"},
    {text_id::kTransferNow, "Do you want to transfer this project to VRX-30C now?"},
    // The desktop program's own messages (no earlier counterpart).
    {text_id::kAlreadyRunning, "Viridex is already running for the data folder %1"},
    {text_id::kDataFolderUnusable, "The data folder cannot be used:\n\n%1"},
    {text_id::kDeleteFailed, "The file could not be deleted:\n\n%1\n%2"},
    {text_id::kFolderUnreadable, "The folder %1 cannot be read: %2"},
    {text_id::kHelpNoViewer, "No program is set up to show web pages, so the help cannot be opened here.\n\n"
                             "The help page is the file\n%1\nOpen it in a web browser."},

    // ---- Instrument names on the wire, and one writer per file ---------------------------
    {text_id::kDeviceNameRefused, "The instrument name \"%1\" can not be used: %2."},
    {text_id::kDeviceNameTooLong, "it is longer than 31 characters"},
    {text_id::kDeviceNameControl, "it holds a control character"},
    {text_id::kDeviceNameSeparator, "it holds \"%1\""},
    {text_id::kFileHeldBy, "%1 is being written by %2 (process %3)."},
    {text_id::kFileHeld, "%1 is being written by another program."},

    // ---- Loading the data folder's files: the check that failed ---------------------------
    {text_id::kLoadCheckBase + 1, "the file is missing"},
    {text_id::kLoadCheckBase + 2, "the file cannot be read: %1"},
    {text_id::kLoadCheckBase + 3, "the file is empty"},
    {text_id::kLoadCheckBase + 4, "the file is shorter than its head"},
    {text_id::kLoadCheckBase + 5, "wrong magic number: the file is of another kind"},
    {text_id::kLoadCheckBase + 6, "wrong version %1"},
    {text_id::kLoadCheckBase + 7, "the head counts %1"},
    {text_id::kLoadCheckBase + 8, "the file holds no entries"},
    {text_id::kLoadCheckBase + 9, "not XML: %1"},
    {text_id::kLoadCheckBase + 10, "no chambers element"},
    {text_id::kLoadCheckBase + 11, "no chamber element inside chambers"},
    {text_id::kBytesLeftOut, "%1 bytes after the last whole record were left out"},

    // ---- Project names ----------------------------------------------------------------------
    {text_id::kProjectNameEmpty, "a project name needs at least one character"},
    {text_id::kProjectNameTooLong, "a project name has at most %1 bytes"},
    {text_id::kProjectNameControl, "a project name holds no control character"},
    {text_id::kProjectNameSlash, "a project name holds no \"/\" or \"\\\""},
    {text_id::kProjectNameDot, "a project name does not start with \".\""},
    {text_id::kProjectNameExtension, "a project name does not end with \".phj\""},

    // ---- Project document and project file ----------------------------------------------
    {text_id::kFileOpenError, "Error opening file!\n\n%1"},
    {text_id::kFileFormatError, "Load failed - invalid file format!\n\n%1\n"},
    {text_id::kFileSaveError, "Save failed - can't write to file!\n\n%1"},

    // ---- Graph program export -----------------------------------------------------------
    {text_id::kGraphCannotRun, "Can not execute Plotvine program."},
    {text_id::kNoRecordsToDisplay, "No records to display!"},

    // ---- Project library ----------------------------------------------------------------
    {text_id::kDeleteProjectQuestion, "Do you really want to delete this project?"},
    {text_id::kProjectColumn, "Project"},
    {text_id::kFirstRecordColumn, "First record"},
    {text_id::kLastRecordColumn, "Last record"},
    {text_id::kProjectExists, "The project with this name already exists!\nPlease use different project name."},

    // ---- Instrument command set: identification (also the polling loop's) --------------
    {text_id::kControllerName, "VRX-30C"},
    {text_id::kRthName, "RTH"},
    {text_id::kForeignInstrument, "You are trying to connect to device that is not VRX-30C!"},
    {text_id::kNewerFirmware, "Version of VRX-30C is highter than VRX-30C program."},
    {text_id::kNotIdentified, "the instrument did not identify itself"},

    // ---- Data line decoding: status texts -----------------------------------------------
    {text_id::kWarmingUp, "Warming up%s"},

    // ---- Shared records: alarm categories -----------------------------------------------
    {text_id::kAlarmCategoryBase, "Leaf Wetness"},
    {text_id::kAlarmCategoryBase + 1, "Temperature Alarm"},
    {text_id::kAlarmCategoryBase + 2, "VaruZavidu"},
    {text_id::kAlarmCategoryBase + 3, "SHT"},
    {text_id::kAlarmCategoryBase + 4, "CO2 Analyzer"},
    {text_id::kAlarmCategoryBase + 5, "Air Flow Meter"},
    {text_id::kAlarmCategoryBase + 6, "Power"},
    {text_id::kAlarmCategoryBase + 7, "RTH"},
    {text_id::kAlarmCategoryBase + 8, "RTH SHT"},
    {text_id::kAlarmCategoryBase + 9, "RTH FAN"},
    {text_id::kAlarmCategoryBase + 10, "Pump"},
    {text_id::kAlarmCategoryBase + 11, "SMTE"},

    // ---- Shared records: chamber column titles ("%d" is the chamber number) -------------
    {text_id::kChamberColumnTitleBase, "Real Assimilation %d"},
    {text_id::kChamberColumnTitleBase + 1, "CO2 Conc.Ref %d"},
    {text_id::kChamberColumnTitleBase + 2, "CO2 Conc.LC %d"},
    {text_id::kChamberColumnTitleBase + 3, "CO2 Conc.2 LC %d"},
    {text_id::kChamberColumnTitleBase + 4, "CO2 Conc.2 Ref %d"},
    {text_id::kChamberColumnTitleBase + 5, "Total Respiration %d"},
    {text_id::kChamberColumnTitleBase + 6, "Dark Respiration %d"},
    {text_id::kChamberColumnTitleBase + 7, "Photo Respiration %d"},
    {text_id::kChamberColumnTitleBase + 8, "Air Flow %d"},
    {text_id::kChamberColumnTitleBase + 9, "Abs.Humidity %d"},
    {text_id::kChamberColumnTitleBase + 10, "Transpiration %d"},
    {text_id::kChamberColumnTitleBase + 11, "VCD %d"},
    {text_id::kChamberColumnTitleBase + 12, "Stomatal Conduct. %d"},
    {text_id::kChamberColumnTitleBase + 13, "CO2 Exchange %d"},

    // ---- Shared records: chamber column units -------------------------------------------
    {text_id::kChamberColumnUnitsBase, "micromol(CO2)/m2*s"},
    {text_id::kChamberColumnUnitsBase + 1, "ppm"},
    {text_id::kChamberColumnUnitsBase + 2, "ppm"},
    {text_id::kChamberColumnUnitsBase + 3, "ppm"},
    {text_id::kChamberColumnUnitsBase + 4, "ppm"},
    {text_id::kChamberColumnUnitsBase + 5, "micromol(CO2)/m2*s"},
    {text_id::kChamberColumnUnitsBase + 6, "micromol(CO2)/m2*s"},
    {text_id::kChamberColumnUnitsBase + 7, "micromol(CO2)/m2*s"},
    {text_id::kChamberColumnUnitsBase + 8, "lpm"},
    {text_id::kChamberColumnUnitsBase + 9, "g/m3"},
    {text_id::kChamberColumnUnitsBase + 10, "mg/m2*s"},
    {text_id::kChamberColumnUnitsBase + 11, "g/m3"},
    {text_id::kChamberColumnUnitsBase + 12, "mm/s"},
    {text_id::kChamberColumnUnitsBase + 13, "micromol(CO2)/m2*s"},

    // ---- Data table: the text and CSV export (the commands' prompts are the command table's) ----
    {text_id::kExportFilter, "CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|"},

    // ---- Sensors database ---------------------------------------------------------------
    {text_id::kSensorsDbMissing, "Sensors database is missing or corrupt!\nPlease reinstall the application."},

    // ---- Chambers database --------------------------------------------------------------
    {text_id::kChambersDbMissing, "Chambers database is missing or corrupt!\nPlease reinstall the application."},

    // ---- The data folder's files as vrxtool loads them: a file and what is wrong with it ------
    {text_id::kFileNotUsable, "%1: %2"},
    {text_id::kSensorsUnknown, "no usable %1 (%2); sensors are unknown"},
    {text_id::kChambersUnknown, "no usable %1 (%2); chambers are unknown"},
    {text_id::kDatabaseRefused, "cannot read %1 (%2); nothing is done, so that it is not replaced"},
    {text_id::kNoSuchProject, "no project %1 (%2: %3)"},
    {text_id::kNetEntryLeftOut, "%1: left out: %2"},

    // ---- Project descriptor dialog ------------------------------------------------------
    {text_id::kSelectSensor, "Please select at least one sensor!"},
    {text_id::kIntervalCycles, "Please set measurement time interval to get integer\nnumber of cycles per hour (30, 20, 15, 10, 5,... minutes or seconds)!"},
    {text_id::kSensorTwice, "Warning!\n\nSensor [%1] is defined more than once.\nDo you want to continue?"},
    {text_id::kChamberForLtLc, "Please select chamber for # %1!d! \"%2!s!\" sensor!"},
    {text_id::kLtLcChamberTwice, "Warning!\n\nChamber # %1!d! is selected for LT-LC sensors more than once.\nDo you want to continue?"},
    {text_id::kOpaqueChamber, "Warning!\n\nSensor # %1!d! \"%2!s!\" is installed into Opaque Chamber. Leaf Temperature will be measured only. Stomatal conductivity can not been calculated!\nDo you want to continue?"},
    {text_id::kClearAll, "This action will clear all sensors\nand set all project settings to default values.\n\nProceed?\n"},

    // ---- Sensors database dialog --------------------------------------------------------
    {text_id::kCannotModifySensor, "You can not modify this sensor."},
    {text_id::kCannotDeleteSensor, "You can not delete this sensor!"},
    {text_id::kConfirmDeleteSensor, "Do you really want to delete this sensor from the database?"},
    {text_id::kChooseType, "Please choose sensor type!"},
    {text_id::kEnterUnits, "Please enter measurement units for this sensor!"},
    {text_id::kEnterId, "Please enter sensor ID!"},
    {text_id::kIdExists, "This sensor ID already exists in the database!\nPlease enter different sensor ID."},
    {text_id::kMaxVolts, "Sensor max voltage mast been between 0 and 20 volt!"},
    {text_id::kDefineCoefficients, "Please define coefficients!"},
    {text_id::kMaxAboveMin, "Maximum mast be greater than minimum!"},

    // ---- Dialogs: typed numbers and texts, the sensors file -----------------------------
    {text_id::kNumberEmpty, "Please enter a number for %1."},
    {text_id::kNumberInvalid, "\"%1\" is not a number.\nPlease enter a number for %2."},
    {text_id::kNumberOtherDecimal, "\"%1\" is not written in your decimal form.\nPlease enter %2 with \"%3\" as the decimal separator."},
    {text_id::kIntervalInvalid, "\"%1\" is not a time interval.\nPlease enter the measurement time interval as hh:mm:ss, mm:ss or seconds."},
    {text_id::kIntervalRange, "The measurement time interval must be at least 1 second and at most 24 hours."},
    {text_id::kSensorTextRefused, "%1 \"%2\" can not be sent to VRX-30C.\nPlease do not use %3 in it."},
    {text_id::kSensorsNotSaved, "The sensors database could not be saved!\n\n%1\n\nThe previous file is unchanged and your changes are kept until the program ends.\nDo you want to try again?"},

    // ---- Polling loop and device control commands ----------------------------------------
    {text_id::kReady, "Ready"},
    {text_id::kConnecting, "Connecting"},
    {text_id::kPleaseWait, "Please wait"},
    {text_id::kTo, " to "},
    {text_id::kOnline, "ON-LINE"},
    {text_id::kOffline, "OFF-LINE"},
    {text_id::kNoResponse, "No response from VRX-30C!\n\nPlease ensure that VRX-30C is powered on\nand connection cable is plugged.\n"},
    {text_id::kClockOffsetQuestion, "Time difference between VRX-30C and PC is too much!\n\nDo you want to synchronize time?"},
    {text_id::kTimeQuestion, "Do you want to synchronize time between PC and VRX-30C?"},
    {text_id::kTimeSynchronized, "Time synchronized."},
    {text_id::kClearMemoryQuestion, "This command clears project parameters and records in the VRX-30C.\nDo you want to clear the VRX-30C memory?"},
    {text_id::kRecordsDownloaded, "%d record(s) downloaded."},
    {text_id::kManualDisconnectQuestion, "VRX-30C is currently set to manual mode.\nDo you really want to disconnect?"},
    {text_id::kNoNewerData, "No newer data have been recorded yet by VRX-30C.\nPlease wait until the next data sampling."},
    {text_id::kAutomaticModeDownloaded, "Your system is set in automatic data download mode.\n%d records have been already downloaded."},
    {text_id::kNoDataYet, "No data have been recorded yet by VRX-30C.\nPlease wait until the first data sampling."},
    {text_id::kSerialPortError, "Error accessing serial port %1!\n\nThe serial port is either not installed or in use by another application."},
    {text_id::kNoSuchDevice, "The device does not exist. Check that the cable or USB adapter is plugged in, then choose the device again in Link setup."},
    {text_id::kPermissionDenied, "Permission denied. Your user must be a member of the 'dialout' group (log in again after joining it)."},
    {text_id::kDeviceHeld, "The device is held by another program. Close that program, then connect again."},
    {text_id::kSystemSays, "The system reports: %1"},
    {text_id::kRecordsUnread, "VRX-30C answers, but its records could not be read.\nThe download is tried again; the records stay in VRX-30C until then."},
    {text_id::kDeviceGone, "VRX-30C on %1 has disappeared!\n\nThe cable or USB adapter was unplugged, or the device lost its power, so the connection has ended. The records downloaded so far are kept.\nPlug it in again, then connect again."},
    {text_id::kPumpWaitCut, "The pump of VRX-30C did not stop within the measurement interval (%1), so each record is downloaded one interval after it fell due, while the pump runs."},
    {text_id::kClockJumpRecovered, "The clock of VRX-30C jumped: %1 record(s) that the downloads had missed were found and stored."},
    {text_id::kRecordsUnconfirmed, "%1 record(s) of VRX-30C could not be read twice alike and were not stored (%2); they stay in VRX-30C and are asked for again."},

    // ---- vrxtool: its questions ------------------------------------------------------------
    {text_id::kReplaceFileQuestion, "%1 already exists.\nDo you want to replace it?"},
    {text_id::kDeleteProjectFilesQuestion, "Do you want to delete the project %1 with all its records%2?"},

    // ---- Capture of a serial session --------------------------------------------------------
    {text_id::kCaptureNeedsFile, "\"%1\": a capture goes into a file; name one."},
    {text_id::kCaptureNotRegular, "%1 is not a regular file; nothing is captured."},
    {text_id::kCaptureDataFolderFile, "%1 is one of the data folder's own files; nothing is captured."},
    {text_id::kCaptureNotACapture, "%1 is not a capture file; nothing is captured (a capture file is only continued, never replaced)."},
    {text_id::kCaptureCannotWrite, "The capture file %1 cannot be written: %2"},
    {text_id::kCaptureInUse, "The capture file %1 is being written by another program; nothing is captured."},
    {text_id::kCaptureStopped, "The capture into %1 stopped: %2. What came before it is in the file."},

    // ---- The port doctor ------------------------------------------------------------------
    {text_id::kDoctorNoDevices, "No serial devices were found. Plug in the instrument's cable or USB adapter: an adapter shows as /dev/ttyUSB0 or /dev/ttyACM0 (\"sudo dmesg\" tells what the system saw when it was plugged in)."},
    {text_id::kDoctorNoSuchDevice, "%1 does not exist. Check that the cable or USB adapter is plugged in; \"vrxtool doctor\" without --port lists the serial devices there are."},
    {text_id::kDoctorNotSerial, "%1 is not a serial port."},
    {text_id::kDoctorJoinGroup, "This user (%1) may not open %2, which belongs to the group %3. Join the group with \"sudo usermod -aG %3 %1\", then log out and in again."},
    {text_id::kDoctorLogInAgain, "This user (%1) is a member of the group %3, which may open %2, but this login began before the membership: log out and in again."},
    {text_id::kDoctorNoGroupAccess, "This user (%1) may not open %2 (owner %3, group %4, mode %5), and no group may: a udev rule can give the device to the group dialout (see 60-vrx30c.rules among the package's examples)."},
    {text_id::kDoctorHeldBy, "%1 is held by %2: close that program, then connect again."},
    {text_id::kDoctorHeldUnseen, "%1 is held by a program of another user, whose processes this user may not see; \"sudo vrxtool doctor\" shows which."},
    {text_id::kDoctorAlsoOpen, "%1 is also open in %2: what that program reads never reaches Viridex. Close it (a modem manager or a terminal program, for instance)."},
    {text_id::kDoctorOpenFailed, "%1 could not be opened: %2."},
    {text_id::kDoctorNoHardware, "%1 has no serial port behind it (the system reports: %2); a USB adapter is named /dev/ttyUSB0 or /dev/ttyACM0."},
    {text_id::kDoctorDtrFailed, "%1 opened, but raising DTR failed (%2): the adapter may be faulty or was just pulled out."},
    {text_id::kDoctorOpened, "Opened at 9600 baud, 8 data bits, no parity, 1 stop bit."},
    {text_id::kDoctorDtrRaised, "DTR is raised."},
    {text_id::kDoctorModemAnswered, "A radio modem answered \"+++\" and took the destination %1."},
    {text_id::kDoctorModemRefused, "A radio modem answered \"+++\", but not the destination line \"%1\" as it should (it answered \"%2\")."},
    {text_id::kDoctorNoModem, "No radio modem answered \"+++\": check that the modem is switched on, that its cable is plugged in, and that %1 is the modem's device."},
    {text_id::kDoctorNoModemDirect, "No radio modem answered \"+++\", as none should on a direct cable."},
    {text_id::kDoctorWoke, "The instrument answered the wake line."},
    {text_id::kDoctorNoWakeDirect, "Nothing answered the wake line \"+\": check that the instrument is switched on and that its cable is plugged in at both ends."},
    {text_id::kDoctorNoWakeRadio, "No instrument answered the wake line through the radio modem: check that %1 is switched on and within radio range, and that %2 is its radio address."},
    {text_id::kDoctorNameNeeded, "A radio modem is on this line, and nothing answers through it without an instrument's name: name one with --device NAME (or --name and --address)."},
    {text_id::kDoctorNetworkNames, "The network list holds: %1."},
    {text_id::kDoctorGarbled, "Bytes came back, but no whole line (\"%1\"): a wrong speed (the instrument speaks 9600 baud, 8 data bits, no parity, 1 stop bit) or a noisy line."},
    {text_id::kDoctorOtherInstrument, "A line for another instrument came back (\"%1\"): the name given is not this instrument's."},
    {text_id::kDoctorNoMode, "The instrument woke but did not answer the mode query."},
    {text_id::kDoctorStillStarting, "The instrument is still starting up (mode INIT) after %1 s; wait a minute and try again."},
    {text_id::kDoctorStarted, "The instrument was starting up (mode INIT) and was ready after %1 s."},
    {text_id::kDoctorMode, "The instrument is in mode %1."},
    {text_id::kDoctorIdentified, "The instrument identified itself: %1, ID \"%2\", firmware %3."},
    {text_id::kDoctorNoInfo, "The instrument answered the mode query but not \"info\"."},
    {text_id::kDoctorAnswersInstrument, "A VRX-30C answers on a direct line: %1, ID \"%2\", firmware %3."},
    {text_id::kDoctorAnswersModem, "A radio modem answers (\"+++\" gives OK); the instruments behind it answer by name: vrxtool doctor --port %1 --device NAME."},
    {text_id::kDoctorAnswersNothing, "Nothing answered \"info\" or \"+++\": no instrument or radio modem is switched on at this line."},
    {text_id::kDoctorAnswersOther, "Something answered, but not as an instrument or a radio modem does (\"%1\")."},
    {text_id::kDoctorFound, "An instrument answered on %1."},
    {text_id::kDoctorFailedAt, "No instrument answered on %1: the %2 step failed."},
    {text_id::kDoctorNoneFound, "No instrument answered on any serial device."},
    {text_id::kDoctorDeviceUsable, "%1 is a serial device this user may open."},
    {text_id::kDoctorDeviceGone, "%1 went away while the doctor talked through it: the cable or USB adapter came out, or the adapter was reset."},
    {text_id::kDoctorStillTalking, "The instrument is there but still sends what was asked of it before (the rest of a download cut short, for instance): wait until it has finished, then try again."},

    // ---- Device network list ------------------------------------------------------------
    {text_id::kDirectConnection, "Direct connection"},
    {text_id::kDeviceIdColumn, "Device ID"},
    {text_id::kDirectConnectionQuestion, "Direct connection (without addressing) in network will lead to incorrect work.\n\n"
            "Are you sure you are connected only one device?"},
    {text_id::kSwitchToNextDevice, "S&witch to Next VRX-30C"},

    // ---- Project synchronization ---------------------------------------------------------
    {text_id::kSyncProjectNames, "The projects names are different in both locations.\nVRX-30C\t- %s\nPC\t\t- %s\n"
            "Which database do you want the syncronizer to take the information from?"},
    {text_id::kSyncParameters, "The parameters of the project are different in both locations.\nVRX-30C\t- %s\nPC\t\t- %s\n"
            "Which database do you want the syncronizer to take the information from?"},
    {text_id::kSyncChamberList, "The lists of chambers are different in both locations.\nVRX-30C\t- input S%d: \"%s\"\n"
            "PC\t\t- input S%d: \"%s\"\nWhich database do you want the syncronizer to take the information from?"},
    {text_id::kSyncChamberEntry, "The chamber's \"%s\" databases are different in both locations.\nVRX-30C\t- %s\nPC\t\t- %s\n"
            "Which database do you want the syncronizer to take the information from?"},
    {text_id::kSyncSensorList, "The lists of sensors are different in both locations.\nVRX-30C\t- input S%d: \"%s\"\n"
            "PC\t\t- input S%d: \"%s\"\nWhich database do you want the syncronizer to take the information from?"},
    {text_id::kSyncSensorEntry, "The sensor's \"%s\" databases are different in both locations.\nVRX-30C\t- %s\nPC\t\t- %s\n"
            "Which database do you want the syncronizer to take the information from?"},
    {text_id::kSyncGeneral, "The projects are different in both locations.\n"
            "Which database do you want the syncronizer to take the information from?"},
    {text_id::kSaveFailedClear, "Save failed - can't write to file!\n\nClear project data in VRX-30C?"},
    {text_id::kNoInstrumentProject, "There is no project in VRX-30C!"},
    {text_id::kRecordsDownloading, "Records downloading"},
    {text_id::kSensorsNotRegistered, "Warning!\n\nOne or more sensors used in this project\nare not registered in the sensors database!"},
    {text_id::kUnsafeInstrumentProjectName, "The project name in VRX-30C is not a valid file name:\n\n%1"},
    {text_id::kSyncNotInTime, "The synchronization with VRX-30C did not finish in time!\nNothing was changed on the PC."},

    // ---- Control panel: the instrument's modes and the panel's command prompts ------------
    {text_id::kModeBase, "Initialization"},
    {text_id::kModeBase + 1, "Manual"},
    {text_id::kModeBase + 2, "Automatic"},
    {text_id::kModeBase + 3, "Stop"},

    // ---- Record stores and the tidy CSV -----------------------------------------------------
    {text_id::kStoreUrlUnknown, "A record store is named sqlite:FILE or by a postgresql:// URL; \"%1\" is neither."},
    {text_id::kStoreUrlPassword, "The store URL %1 holds a password. Keep the password in ~/.pgpass (or the file "
                                 "PGPASSFILE names) or in a service of pg_service.conf, never in the URL."},
    {text_id::kStoreUrlNoFile, "The store URL \"%1\" names no file after sqlite:."},
    {text_id::kStoreUrlNotUnderstood, "%1 is not a PostgreSQL connection URL that libpq understands."},
    {text_id::kStoreFailed, "The record store %1 cannot be used: %2"},
    {text_id::kStoreLocked, "The record store %1 is locked by another program. Nothing was changed."},
    {text_id::kStoreReadOnly, "The record store %1 is read-only. Nothing was changed."},
    {text_id::kStoreNewer, "The record store %1 was set up by a newer Viridex (schema version %2). Nothing was changed."},
    {text_id::kPublishStopped, "Publishing to %1 stopped: %2\n%3 records went in before; the batch that failed left "
                               "the store as it was."},
    {text_id::kPublishingPaused, "The records are not published to %1 for now: %2\nThey are kept in the project and go "
                                 "to the store as soon as it can be reached again."},
    {text_id::kPublishingAgain, "Publishing to %1 again: %2 records caught up."},
    {text_id::kPublishingUnfinished, "The record store %1 did not finish: nothing went in for %2 seconds."},
    {text_id::kPublishingLeftOver, "Records stored now that are not in the record store %2 yet: %1. They stay in the "
                                   "project and go to the store with the next run or vrxtool publish."},
    {text_id::kTidyCsvFilter, "Tidy CSV for R, pandas and spreadsheets (*.csv)"},
};

// Gives the id-to-text index over kTexts. It sits inside a function so that it is built at the
// first lookup, even when that lookup comes from the initializer of a global in another source
// file: kTexts is constexpr and so is ready before any such code runs. The map itself is destroyed
// at program exit, so the destructor of a static object that was constructed before the map must
// not look up texts.
const std::unordered_map<int, std::string_view>& table() {
    // The lambda runs once, and the language makes other threads that arrive during the first call
    // wait until the map is complete. Being const afterwards, the map can be read from several
    // threads at a time without a mutex. An entry added to the map while the program runs would
    // break that.
    static const auto map = [] {
        // The map stores views, not copies: each one points at the characters of a string literal
        // in kTexts, which last as long as the program. A text assembled at run time could not be
        // put in here without something else owning its characters.
        std::unordered_map<int, std::string_view> m;
        // emplace does nothing when the key is already there, so for a repeated id the first entry
        // in the array wins and no error is raised. With {7, "A"} followed by {7, "B"}, a lookup
        // of 7 gives "A", while AllTexts still lists both. Take care with the blocks numbered from
        // a base: the chamber column titles run from the base to base + 13, so the next 13 numbers
        // after that base must stay free of other ids.
        for (const auto& e : kTexts) m.emplace(e.id, e.text);
        return m;
    }();
    // Returning a reference to the static avoids copying some hundreds of entries at each lookup,
    // and iterators taken from one call may be compared with end() from another, since both calls
    // yield the same map. LoadText relies on that.
    return map;
}

}  // namespace

// Exposes the array itself and not the map, so a caller sees the entries in the order in which
// they are written, block by block, including any whose id repeats. The span owns nothing and
// needs no release; it stays valid for the whole run because the array has static storage.
std::span<const TextEntry> AllTexts() { return kTexts; }

// Finds the template for an id and returns it with its places unfilled. For kModeBase + 3 the
// result is "Stop"; for kRecordsDownloaded it is "%d record(s) downloaded.", with the %d still in
// it. The view refers to a literal, so it can be kept for any length of time without copying.
std::string_view LoadText(int id) {
    // find leaves the map as it was for an unknown id. An access that inserts a missing key would
    // alter shared data during a read, and concurrent lookups would then need a lock.
    auto it = table().find(id);
    // An unknown id yields an empty view instead of an exception. No entry in kTexts has an empty
    // text, so a caller can take an empty result to mean that the id is not in the table; adding
    // an entry with "" would take that distinction away. The default-made view has a null data
    // pointer, so test it with empty() or size() and do not hand data() to a function that expects
    // a C string.
    return it == table().end() ? std::string_view() : it->second;
}

// Fills the numbered places of a template in one pass from left to right. Text goes to the output
// byte by byte, and each place %1 to %9 is replaced by the argument of that number. Inserted
// arguments are not scanned again, so a file name or an instrument's answer that contains "%2"
// appears as it is: "%1: %2" with "a%2" and "b" gives "a%2: b". Replacing one number after another
// over the whole string would lose this property.
std::string FormatText(std::string_view text, std::span<const std::string_view> args) {
    std::string out;
    // A first estimate to save reallocations, not a limit. "%1: %2" reserves 6 bytes, and the
    // string grows by itself when the arguments are longer than the places they fill.
    out.reserve(text.size());
    // The index is kept by hand because the body moves it forward over a place and its conversion.
    // On each pass i must stand at the first byte not yet handled; the increment here then steps
    // over the last byte the body has dealt with.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Looks one byte ahead without reading past the end of the view, which need not be
        // followed by a terminator. At the last byte a zero is used, and since it is below '1' a
        // "%" that ends the text fails the test that follows and is copied as an ordinary
        // character.
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // A place is "%" followed by one digit from 1 to 9. Everything else that starts with "%"
        // counts as plain text, so "%0", "%d" and "%s" survive and a printf-style template comes
        // out unchanged. The zero from the end of the text is caught by the lower bound, so it
        // needs no test of its own.
        if (text[i] != '%' || next < '1' || next > '9') {
            // One byte is copied at a time, even for a "%", so the byte after it gets its own
            // turn. This means there is no escape for a percent sign before a digit: in "%%1" the
            // first "%" is copied because "%" follows it, then "%1" is taken as a place, and with
            // the argument "x" the result is "%x". A literal "%1" in the output has to come from
            // an argument.
            out += text[i];
            continue;
        }
        // Places count from 1 and the span from 0, so '1' becomes 0 and '9' becomes 8. The
        // subtraction can't go below zero because the test above has let through no digit under
        // '1'. A single digit is read: "%10" is the first argument followed by the character 0, so
        // a template can address at most nine arguments.
        std::size_t index = std::size_t(next - '1');
        // A place without an argument vanishes from the output, with no error: "%1: %2" given just
        // "a" yields "a: ". Arguments beyond the highest number used are ignored. Since the number
        // picks the argument, a template may repeat or reorder them: "sudo usermod -aG %3 %1" with
        // the user "u", a device and the group "g" yields "sudo usermod -aG g u". Rewording a text
        // is therefore free in its order, but renumbering its places means changing its callers
        // too.
        if (index < args.size()) out += args[index];
        // Moves from "%" to the digit, which the loop's own increment then passes. Without this
        // step the digit would be handled as text on the next pass, and "after %1 s" with "5"
        // would come out as "after 51 s". The test for "!" below also counts on i standing at the
        // digit.
        i += 1;
        // "%1!d!": the arguments come as text already, so the printf-style conversion is dropped.
        if (i + 1 < text.size() && text[i + 1] == '!') {
            // The search starts behind the opening "!", otherwise it would find that one again. In
            // "%1!d! x" the digit is at 1 and the opening mark at 2, so the search begins at 3 and
            // finds the closing mark at 4. Setting i to 4 lets the loop go on at 5, the space, and
            // "d" never reaches the output. Whatever stands between the marks is skipped unread,
            // so a width or precision there has no effect; the caller has to format the number
            // before passing it.
            auto close = text.find('!', i + 2);
            // With no second "!" the first is ordinary punctuation and i stays at the digit, so
            // the mark is copied on the next pass. The serial port error depends on this: "serial
            // port %1!" ends a sentence and that text has no later "!". In a template where "!"
            // comes directly after a place, another "!" further on would be taken as the closing
            // mark and all the words between them would be dropped, so keep such texts to a single
            // one.
            if (close != std::string_view::npos) i = close;
        }
    }
    // The result owns its characters, so it stays usable after the template view and the arguments
    // are gone. Callers may pass temporaries as arguments for the same reason, as long as these
    // live until the call returns.
    return out;
}

// Lets a caller write the arguments as a braced list, as in FormatText(text, {a, b}), where the
// span version wants an existing sequence. The list's array lives for the duration of the call,
// which is enough because the filled text is copied out. An empty list is allowed and removes the
// numbered places from the text.
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args) {
    // The span has to be made explicitly here. Passing args on as it is would match this same
    // overload again and recurse without end.
    return FormatText(text, std::span<const std::string_view>(args.begin(), args.size()));
}

// The usual way from an id to a finished message: it fetches the template and fills it with the
// arguments in order. Numbers must already be text, for example kDoctorStarted with "12" for its
// %1. It suits the templates with numbered places; one with %d or %s would come back with those
// still in it.
std::string FormatMessage(int id, std::initializer_list<std::string_view> args) {
    // An unknown id gives an empty template, and the scan of an empty template gives an empty
    // string, so the arguments are lost along with the message. A caller that has to report the
    // details in any case should check for an empty result.
    return FormatText(LoadText(id), args);
}

}  // namespace vrx
