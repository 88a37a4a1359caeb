/*
 * Prepares input for benchmarks: a temporary data folder, record lines with chosen times, and
 * whole project files. A project file is the parameter block followed by the records, both as
 * their raw bytes in memory. Call useTemporaryDataDir before writeProject, which writes into
 * whatever data folder is set.
 */
#include "bench_project.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "full_record_line.h"
#include "platform/c_number.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "project/document.h"
#include "project/line_decoder.h"

namespace vrx::bench {

std::string useTemporaryDataDir() {
    std::string dir = "/tmp/viridex-bench-XXXXXX";
    if (!::mkdtemp(dir.data())) std::abort();
    setDataDir(dir);
    return dir;
}

std::string recordLineAt(long second, int year) {
    std::string line = test::fullRecordLine(int(second % 1000));
    // Months have 28 days here (2,419,200 seconds), so the stamps repeat after 336 days. Second
    // 90,061 gives day 2 of month 1, 01:01:01.
    const std::string stamp = cformat("%04d-%02ld-%02ld %02ld:%02ld:%02ld", year, 1 + second / 2419200 % 12,
                                      1 + second / 86400 % 28, second / 3600 % 24, second / 60 % 60, second % 60);
    // Everything before the first semicolon is the line's own time, and only that is replaced.
    line.replace(0, line.find(';'), stamp);
    return line;
}

std::string writeProject(const std::string& name, int records, int olderAtEnd) {
    CProjectDoc doc;
    ProjectParams params = doc.params;
    params.magic = kProjectMagic;
    params.version = kProjectVersion;
    std::string content(reinterpret_cast<const char*>(&params), sizeof params);
    content.reserve(sizeof params + std::size_t(records) * sizeof(DataRecord));
    for (int i = 0; i < records; ++i) {
        DataRecord r{};
        std::string line = test::fullRecordLine(i);
        std::string_view text = line;
        decodeLine(doc.params, doc.references(), r, text, nullptr);
        r.time.year = std::uint16_t(2000 + i / 10000);  // ascending, all before the records added later
        // The last olderAtEnd records get a year before 2000, the first year used above, so they
        // are out of order at the end of the file.
        if (i >= records - olderAtEnd) r.time.year = 1999;
        content.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    const std::string path = dataPath(name + ".phj");
    if (!replaceFile(path, content)) std::abort();
    return path;
}

long residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second number in statm is the resident size in pages; if it can't be read, the
        // result is 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

}  // namespace vrx::bench
