#pragma once
// The files a vrxtool command is told to write or read. An output is "-" (standard output) or a regular
// file outside the data folder's own files, replaced only after a question (or --force); an input is
// read whole only up to a limit, so that /dev/zero or a huge file cannot exhaust memory.
#include <cstddef>
#include <optional>
#include <string>

#include "connection/workspace.h"
#include "platform/data_dir.h"  // isDataFolderFile: what no output may replace

namespace vrx::cli {

// What may be written to `file`: true to go ahead. False with `refusal` set when it is not a regular
// file, is one of the data folder's own files (projects, graph files, databases, network list,
// settings, logs), or exists and the question of overwriting it was not answered Yes (with force
// there is no question; a question answered No leaves `refusal` empty, its line said it all).
bool mayWriteOutput(const std::string& file, bool force, std::string& refusal);

// Reads a whole regular file (or "-": standard input) of at most `limit` bytes; false with `error`
// naming the file and, when it is too large, the limit.
bool readInput(const std::string& file, std::size_t limit, std::string& content, std::string& error);

inline constexpr std::size_t kTextInputLimit = 16u << 20;  // 16 MiB

// Project names as vrxtool takes them: at most the 31 characters of the instrument's project name
// (far below what any file system here refuses, graph file and temporary name included), no control
// characters, not ending in ".phj" (the name, not the file). The file's path, or nothing with the
// refusal said.
inline constexpr std::size_t kMaxProjectNameChars = 31;
std::optional<std::string> projectFilePath(const std::string& name);

// Project NAME (a name as above) opened into the workspace's document; false with the problem said
// when it cannot be. The notes of the opening (a partial record left out) are said too.
bool openNamedProject(Workspace& workspace, const std::string& name, ProjectAccess access);

}  // namespace vrx::cli
