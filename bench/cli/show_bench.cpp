// vrxtool project show of a 100,000-record project, for people and with --json, each a whole run of
// the real program with its output going to /dev/null. The JSON form is to take at most twice the time
// of the plain one: compare the two lines' times.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_project.h"
#include "platform/data_dir.h"

extern char** environ;

namespace {

constexpr int kRecords = 100000;

const std::string& projectFolder() {
    static const std::string dir = [] {
        std::string folder = vrx::bench::useTemporaryDataDir();
        vrx::bench::writeProject("large", kRecords);
        return folder;
    }();
    return dir;
}

bool runTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Show(benchmark::State& state, bool json) {
    const std::string& folder = projectFolder();
    std::vector<std::string> args{VRXTOOL_PATH, "--data-dir", folder, "project", "show", "large"};
    if (json) args.push_back("--json");
    for (auto _ : state) {
        if (!runTool(args)) state.SkipWithError("vrxtool project show failed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void ShowPlain(benchmark::State& state) { Show(state, false); }
void ShowJson(benchmark::State& state) { Show(state, true); }

BENCHMARK(ShowPlain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ShowJson)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
