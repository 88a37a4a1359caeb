#pragma once
// vrxtool's side of the record stores: the line a publish prints, and the automatic publishing of the
// commands that store records (download, project add), told in the tool's voice.
#include <optional>
#include <string>

#include "connection/workspace.h"
#include "stores/publish.h"

namespace vrx::cli {

// "NAME: 12 records added, 144 already there" (and how many had no usable time).
std::string publishedLine(const std::string& name, const PublishReport& report);

// The workspace's automatic publishing to the store of --store URL (an empty text: none) or, without
// the option, of Store/Url in the settings; nothing when no store is named or the URL is refused
// (which is said).
AutoPublisher* startPublishing(Workspace& workspace, const std::optional<std::string>& storeOption);

// The end of a command that stored records: waits for the publisher to finish what it was given (as
// long as it makes progress) and says what did not go in. `publisher` may be null.
void finishPublishing(AutoPublisher* publisher, const CProjectDoc& doc);

}  // namespace vrx::cli
