#include "platform/strings.h"

#include <unordered_map>

namespace vrx {
namespace {

// Each subsystem keeps its texts in its own block; ids are unique across the whole table.
constexpr TextEntry kTexts[] = {
    // ---- Application shell --------------------------------------------------------------
    {57344, "VRX-30C Viridex"},
    {10111, "Sorry, online help is not available!"},
    {10116, "Do you want to transfer this project to VRX-30C now?"},
    // The desktop program's own messages (no earlier counterpart).
    {61001, "Viridex is already running for the data folder %1"},
    {61002, "The data folder cannot be used:\n\n%1"},
    {61004, "The file could not be deleted:\n\n%1\n%2"},

    // ---- Instrument names on the wire, and one writer per file ---------------------------
    {62001, "The instrument name \"%1\" can not be used: %2."},
    {62002, "it is longer than 31 characters"},
    {62003, "it holds a control character"},
    {62004, "it holds \"%1\""},
    {62010, "%1 is being written by %2 (process %3)."},
    {62011, "%1 is being written by another program."},

    // ---- Loading the data folder's files: the check that failed ---------------------------
    {63101, "the file is missing"},
    {63102, "the file cannot be read: %1"},
    {63103, "the file is empty"},
    {63104, "the file is shorter than its head"},
    {63105, "wrong magic number: the file is of another kind"},
    {63106, "wrong version %1"},
    {63107, "the head counts %1"},
    {63108, "the file holds no entries"},
    {63109, "not XML: %1"},
    {63110, "no chambers element"},
    {63111, "no chamber element inside chambers"},
    {63120, "%1 bytes after the last whole record were left out"},

    // ---- Project names ----------------------------------------------------------------------
    {63130, "a project name needs at least one character"},
    {63131, "a project name has at most %1 bytes"},
    {63132, "a project name holds no control character"},
    {63133, "a project name holds no \"/\" or \"\\\""},
    {63134, "a project name does not start with \".\""},
    {63135, "a project name does not end with \".phj\""},

    // ---- Project document and project file ----------------------------------------------
    {10007, "Error opening file!\n\n%1"},
    {10008, "Load failed - invalid file format!\n\n%1\n"},
    {10009, "Save failed - can't write to file!\n\n%1"},

    // ---- Graph program export -----------------------------------------------------------
    {10112, "Can not execute Plotvine program."},
    {11018, "No records to display!"},

    // ---- Project library ----------------------------------------------------------------
    {10010, "Do you really want to delete this project?"},
    {10016, "Project"},
    {10017, "First record"},
    {10018, "Last record"},
    {10080, "The project with this name already exists!\nPlease use different project name."},

    // ---- Instrument command set: identification (also the polling loop's) --------------
    {130, "VRX-30C"},
    {131, "RTH"},
    {10065, "You are trying to connect to device that is not VRX-30C!"},
    {10068, "Version of VRX-30C is highter than VRX-30C program."},

    // ---- Data line decoding: status texts -----------------------------------------------
    {59206, "Warming up%s"},

    // ---- Shared records: alarm categories -----------------------------------------------
    {10804, "Leaf Wetness"},
    {10805, "Temperature Alarm"},
    {10806, "VaruZavidu"},
    {10807, "SHT"},
    {10808, "CO2 Analyzer"},
    {10809, "Air Flow Meter"},
    {10810, "Power"},
    {10811, "RTH"},
    {10812, "RTH SHT"},
    {10813, "RTH FAN"},
    {10814, "Pump"},
    {10815, "SMTE"},

    // ---- Shared records: chamber column titles ("%d" is the chamber number) -------------
    {33000, "Real Assimilation %d"},
    {33001, "CO2 Conc.Ref %d"},
    {33002, "CO2 Conc.LC %d"},
    {33003, "CO2 Conc.2 LC %d"},
    {33004, "CO2 Conc.2 Ref %d"},
    {33005, "Total Respiration %d"},
    {33006, "Dark Respiration %d"},
    {33007, "Photo Respiration %d"},
    {33008, "Air Flow %d"},
    {33009, "Abs.Humidity %d"},
    {33010, "Transpiration %d"},
    {33011, "VCD %d"},
    {33012, "Stomatal Conduct. %d"},
    {33013, "CO2 Exchange %d"},

    // ---- Shared records: chamber column units -------------------------------------------
    {33050, "micromol(CO2)/m2*s"},
    {33051, "ppm"},
    {33052, "ppm"},
    {33053, "ppm"},
    {33054, "ppm"},
    {33055, "micromol(CO2)/m2*s"},
    {33056, "micromol(CO2)/m2*s"},
    {33057, "micromol(CO2)/m2*s"},
    {33058, "lpm"},
    {33059, "g/m3"},
    {33060, "mg/m2*s"},
    {33061, "g/m3"},
    {33062, "mm/s"},
    {33063, "micromol(CO2)/m2*s"},

    // ---- Data table: command prompts, and the text and CSV export -------------------------
    {32793, "Define columns for the custom view mode"},
    {32794, "All data"},
    {32795, "Brief data"},
    {32796, "Custom defined columns"},
    {32797, "Diagnostic mode"},
    {32803, "Export valid project data to .txt or .csv file"},
    {32804, "Export all project data to .txt or .csv file"},
    {10006, "CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|"},

    // ---- Sensors database ---------------------------------------------------------------
    {10051, "Sensors database is missing or corrupt!\nPlease reinstall the application."},

    // ---- Chambers database --------------------------------------------------------------
    {10050, "Chambers database is missing or corrupt!\nPlease reinstall the application."},

    // ---- Project descriptor dialog ------------------------------------------------------
    {10055, "Please select at least one sensor!"},
    {10078, "Please set measurement time interval to get integer\nnumber of cycles per hour (30, 20, 15, 10, 5,... minutes or seconds)!"},
    {10054, "Warning!\n\nSensor [%1] is defined more than once.\nDo you want to continue?"},
    {10075, "Please select chamber for # %1!d! \"%2!s!\" sensor!"},
    {10074, "Warning!\n\nChamber # %1!d! is selected for LT-LC sensors more than once.\nDo you want to continue?"},
    {10076, "Warning!\n\nSensor # %1!d! \"%2!s!\" is installed into Opaque Chamber. Leaf Temperature will be measured only. Stomatal conductivity can not been calculated!\nDo you want to continue?"},
    {10097, "This action will clear all sensors\nand set all project settings to default values.\n\nProceed?\n"},

    // ---- Sensors database dialog --------------------------------------------------------
    {10803, "You can not modify this sensor."},
    {10053, "You can not delete this sensor!"},
    {10004, "Do you really want to delete this sensor from the database?"},
    {11011, "Please choose sensor type!"},
    {11012, "Please enter measurement units for this sensor!"},
    {11013, "Please enter sensor ID!"},
    {11014, "This sensor ID already exists in the database!\nPlease enter different sensor ID."},
    {11015, "Sensor max voltage mast been between 0 and 20 volt!"},
    {11016, "Please define coefficients!"},
    {11017, "Maximum mast be greater than minimum!"},

    // ---- Dialogs: typed numbers and texts, the sensors file -----------------------------
    {61701, "Please enter a number for %1."},
    {61702, "\"%1\" is not a number.\nPlease enter a number for %2."},
    {61703, "\"%1\" is not written in your decimal form.\nPlease enter %2 with \"%3\" as the decimal separator."},
    {61704, "\"%1\" is not a time interval.\nPlease enter the measurement time interval as hh:mm:ss, mm:ss or seconds."},
    {61705, "The measurement time interval must be at least 1 second and at most 24 hours."},
    {61706, "%1 \"%2\" can not be sent to VRX-30C.\nPlease do not use %3 in it."},
    {61707, "The sensors database could not be saved!\n\n%1\n\nThe previous file is unchanged and your changes are kept until the program ends.\nDo you want to try again?"},

    // ---- Polling loop and device control commands ----------------------------------------
    {57345, "Ready"},
    {57346, "Connecting"},
    {57347, "Please wait"},
    {57348, " to "},
    {10038, "ON-LINE"},
    {10039, "OFF-LINE"},
    {10029, "No response from VRX-30C!\n\nPlease ensure that VRX-30C is powered on\nand connection cable is plugged.\n"},
    {10030, "Time difference between VRX-30C and PC is too much!\n\nDo you want to synchronize time?"},
    {10031, "Do you want to synchronize time between PC and VRX-30C?"},
    {10032, "Time synchronized."},
    {10052, "This command clears project parameters and records in the VRX-30C.\nDo you want to clear the VRX-30C memory?"},
    {10066, "%d record(s) downloaded."},
    {10117, "VRX-30C is currently set to manual mode.\nDo you really want to disconnect?"},
    {10118, "No newer data have been recorded yet by VRX-30C.\nPlease wait until the next data sampling."},
    {10124, "Your system is set in automatic data download mode.\n%d records have been already downloaded."},
    {10125, "No data have been recorded yet by VRX-30C.\nPlease wait until the first data sampling."},
    {10110, "Error accessing serial port %1!\n\nThe serial port is either not installed or in use by another application."},
    {13101, "The device does not exist. Check that the cable or USB adapter is plugged in, then choose the device again in Link setup."},
    {13102, "Permission denied. Your user must be a member of the 'dialout' group (log in again after joining it)."},
    {13103, "The device is held by another program. Close that program, then connect again."},
    {13104, "The system reports: %1"},
    {13105, "VRX-30C answers, but its records could not be read.\nThe download is tried again; the records stay in VRX-30C until then."},

    // ---- vrxtool: its questions ------------------------------------------------------------
    {14501, "%1 already exists.\nDo you want to replace it?"},
    {14502, "Do you want to delete the project %1 with all its records%2?"},

    // ---- Device network list ------------------------------------------------------------
    {10126, "Direct connection"},
    {32774, "Device ID"},
    {32775, "Direct connection (without addressing) in network will lead to incorrect work.\n\n"
            "Are you sure you are connected only one device?"},
    {32823, "S&witch to Next VRX-30C"},

    // ---- Project synchronization ---------------------------------------------------------
    {10033, "The projects names are different in both locations.\nVRX-30C\t- %s\nPC\t\t- %s\n"
            "Which database do you want the syncronizer to take the information from?"},
    {10122, "The parameters of the project are different in both locations.\nVRX-30C\t- %s\nPC\t\t- %s\n"
            "Which database do you want the syncronizer to take the information from?"},
    {10072, "The lists of chambers are different in both locations.\nVRX-30C\t- input S%d: \"%s\"\n"
            "PC\t\t- input S%d: \"%s\"\nWhich database do you want the syncronizer to take the information from?"},
    {10073, "The chamber's \"%s\" databases are different in both locations.\nVRX-30C\t- %s\nPC\t\t- %s\n"
            "Which database do you want the syncronizer to take the information from?"},
    {10069, "The lists of sensors are different in both locations.\nVRX-30C\t- input S%d: \"%s\"\n"
            "PC\t\t- input S%d: \"%s\"\nWhich database do you want the syncronizer to take the information from?"},
    {10071, "The sensor's \"%s\" databases are different in both locations.\nVRX-30C\t- %s\nPC\t\t- %s\n"
            "Which database do you want the syncronizer to take the information from?"},
    {10123, "The projects are different in both locations.\n"
            "Which database do you want the syncronizer to take the information from?"},
    {10106, "Save failed - can't write to file!\n\nClear project data in VRX-30C?"},
    {10108, "There is no project in VRX-30C!"},
    {32817, "Records downloading"},
    {10035, "Warning!\n\nOne or more sensors used in this project\nare not registered in the sensors database!"},
    {10400, "The project name in VRX-30C is not a valid file name:\n\n%1"},
    {10401, "The synchronization with VRX-30C did not finish in time!\nNothing was changed on the PC."},

    // ---- Control panel: the instrument's modes and the panel's command prompts ------------
    {10092, "Initialization"},
    {10093, "Manual"},
    {10094, "Automatic"},
    {10095, "Stop"},
    {32800, "Current values"},
    {32801, "Last record"},
};

const std::unordered_map<int, std::string_view>& table() {
    static const auto map = [] {
        std::unordered_map<int, std::string_view> m;
        for (const auto& e : kTexts) m.emplace(e.id, e.text);
        return m;
    }();
    return map;
}

}  // namespace

std::span<const TextEntry> AllTexts() { return kTexts; }

std::string_view LoadText(int id) {
    auto it = table().find(id);
    return it == table().end() ? std::string_view() : it->second;
}

std::string FormatText(std::string_view text, std::span<const std::string_view> args) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] != '%' || next < '1' || next > '9') {
            out += text[i];
            continue;
        }
        std::size_t index = std::size_t(next - '1');
        if (index < args.size()) out += args[index];
        i += 1;
        // "%1!d!": the arguments come as text already, so the printf-style conversion is dropped.
        if (i + 1 < text.size() && text[i + 1] == '!') {
            auto close = text.find('!', i + 2);
            if (close != std::string_view::npos) i = close;
        }
    }
    return out;
}

std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args) {
    return FormatText(text, std::span<const std::string_view>(args.begin(), args.size()));
}

std::string FormatMessage(int id, std::initializer_list<std::string_view> args) {
    return FormatText(LoadText(id), args);
}

}  // namespace vrx
