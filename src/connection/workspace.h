#pragma once
// What every program of the system works on: the data folder with its settings file, the sensors
// and chambers databases, the radio network list and the one project document. The desktop program
// and each vrxtool command build it the same way, for their kind of program, and the load policy
// below decides which files must load, which may be missing and which are refused when unreadable.
// Nothing is shown here: what went wrong comes back as problems, for the caller to show.
//
// The load policy, per kind of program (Need below):
//
//   kind        programs                                  sensors.dat  chambers.xcfg  net.xcfg
//   Window      viridex                                   Required     Required       Optional
//   Exchange    vrxtool sync, download                    Kept         Kept           Optional
//   Records     vrxtool project add, export, graph,       Optional     Optional       -
//               publish
//   Instrument  vrxtool probe, term                       -            -              Optional
//   Sensors     vrxtool sensors list, export              Required     -              -
//   Chambers    vrxtool chambers list                     -            Required       -
//   Network     vrxtool devices list                      -            -              Optional
//   Folder      vrxtool project new/show/list/delete,     -            -              -
//               sensors import (it replaces the file whole)
//
// Why: the window cannot work without the databases and stops with 10051 or 10050. A synchronization
// may append to the databases and save them, so a database that is there but cannot be read would
// be replaced by the few entries the instrument added: it is refused, while a missing one is an empty
// start. Commands that only evaluate records work with unknown sensors and chambers, with a note.
// The network list never stops anything: missing or broken, it leaves direct lines only; the entries
// it leaves out are notes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/problem.h"
#include "platform/settings.h"
#include "project/database_lookup.h"
#include "project/document.h"
#include "records/load_report.h"
#include "records/records.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"
#include "stores/auto_publisher.h"

namespace vrx {

enum class ProgramKind { Window, Exchange, Records, Instrument, Sensors, Chambers, Network, Folder };

// What a kind of program needs of one file of the data folder.
enum class Need {
    Unused,    // not read
    Optional,  // read when it is there; missing or unreadable leaves it empty (a note for a database)
    Kept,      // the program may rewrite it: missing is an empty start, present but unreadable is refused
    Required,  // must load, or the program does not start
};

struct LoadPolicy {
    Need sensors = Need::Unused;
    Need chambers = Need::Unused;
    Need network = Need::Unused;
};

// The table above.
LoadPolicy PolicyOf(ProgramKind kind);

inline constexpr const char* kSettingsFileName = "viridex.ini";

class Workspace {
public:
    // The data folder `folder` (the program's, from platform/data_dir, unless a test names another);
    // nothing is read until Load.
    explicit Workspace(std::string folder);
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Loads the files by the policy of `kind`. A problem when a Required file did not load or a Kept
    // one is there but unreadable: the program should not go on. Notes (notes()) for what only
    // warns. Loading again starts afresh.
    [[nodiscard]] Done Load(ProgramKind kind);
    const std::vector<Problem>& notes() const { return notes_; }
    // How each database's last load went (Loaded when it was not read or has loaded).
    const LoadReport& sensorsLoad() const { return sensorsLoad_; }
    const LoadReport& chambersLoad() const { return chambersLoad_; }

    const std::string& folder() const { return folder_; }
    // folder/fileName
    std::string path(std::string_view fileName) const;

    Settings& settings() { return settings_; }
    CSensorsDb& sensors() { return sensors_; }
    CChambersDb& chambers() { return chambers_; }
    const std::vector<NetDevice>& devices() const { return devices_; }
    // The one project document, evaluated with this workspace's databases.
    CProjectDoc& document() { return *document_; }

    // Opens project NAME of the folder into the document. A problem for a name that is no project
    // name, a project that is not there, one that does not load (the loader's check where it names
    // one) or that another program writes (Write access); the bytes a partial record left out are a note.
    [[nodiscard]] Done OpenProject(std::string_view name, ProjectAccess access);
    // The same for writing, but a project that is not there is made: the template's parameters, no
    // records, saved at once. `created` tells which.
    [[nodiscard]] Done OpenOrCreateProject(std::string_view name, bool& created);

    // Automatic publishing: from now on every record the document stores goes to the record store
    // `url` names, or, without `url`, Store/Url of the settings (an empty text: none), from the
    // publisher's own thread. The publisher, or nothing when no store is named or the URL is refused
    // (which `tell` is told, as every later failure and catch-up of the publishing, on the
    // publisher's thread).
    AutoPublisher* StartPublishing(AutoPublisher::Tell tell, const std::optional<std::string>& url = std::nullopt);
    AutoPublisher* publisher() { return publisher_.get(); }

private:
    void note(Problem problem) { notes_.push_back(std::move(problem)); }

    std::string folder_;
    Settings settings_;
    CSensorsDb sensors_;
    CChambersDb chambers_;
    DatabaseLookup lookup_{sensors_, chambers_};
    std::vector<NetDevice> devices_;
    std::unique_ptr<AutoPublisher> publisher_;  // before the document: it goes after it
    std::unique_ptr<CProjectDoc> document_;
    LoadReport sensorsLoad_, chambersLoad_;
    std::vector<Problem> notes_;
};

}  // namespace vrx
