#pragma once
// Starts the graph program or script as its own process, with an argument list and no shell.
#include "export/graph_launch.h"

namespace vrx::ui {

class QtProgramStarter final : public ProgramStarter {
public:
    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) override;
};

}  // namespace vrx::ui
