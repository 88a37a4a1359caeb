// main() of a fuzz target outside the libFuzzer build: runs LLVMFuzzerTestOneInput on the empty
// input and then on every seed file of the folders (or files) named on the command line, in name
// order, so that the normal and the sanitizer builds catch a harness that no longer works on its
// own seeds. Each seed's path goes to stderr before it runs: a failing check names its input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool collect(const std::filesystem::path& place, std::vector<std::filesystem::path>& seeds) {
    std::error_code error;
    if (std::filesystem::is_regular_file(place, error)) {
        seeds.push_back(place);
        return true;
    }
    if (!std::filesystem::is_directory(place, error)) return false;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(place, error))
        if (entry.is_regular_file()) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    seeds.insert(seeds.end(), found.begin(), found.end());
    return !error;
}

bool run(const std::filesystem::path& seed) {
    std::ifstream in(seed, std::ios::binary);
    if (!in) return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An exact-size copy, so that AddressSanitizer sees a read past the input's end.
    const std::size_t size = bytes.size();
    std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[size == 0 ? 1 : size]);
    std::copy(bytes.begin(), bytes.end(), input.get());
    std::fprintf(stderr, "seed %s (%zu bytes)\n", seed.c_str(), size);
    LLVMFuzzerTestOneInput(input.get(), size);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> seeds;
    for (int i = 1; i < argc; ++i) {
        if (!collect(argv[i], seeds)) {
            std::fprintf(stderr, "%s: no such seed folder or file: %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no seed files\n", argv[0]);
        return 2;
    }
    std::fprintf(stderr, "seed (empty input)\n");
    const std::unique_ptr<std::uint8_t[]> empty(new std::uint8_t[1]);
    LLVMFuzzerTestOneInput(empty.get(), 0);
    for (const auto& seed : seeds) {
        if (!run(seed)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], seed.c_str());
            return 2;
        }
    }
    std::printf("%zu seeds replayed\n", seeds.size());
    return 0;
}
