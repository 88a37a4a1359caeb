#pragma once
// A file of lines of fields, as the table export writes it: CSV with ";" between fields when the
// name ends in ".csv" (any case), otherwise fields right-aligned in 20 characters. Lines end with
// CR LF. The file is written beside its final name and takes that name only when it is complete,
// so a failed export never leaves a half file there and an older file stays as it was.
#include <cstdio>
#include <string>
#include <string_view>

namespace vrx {

// Where the formatted bytes go.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual bool Write(std::string_view bytes) = 0;
};

// Standard output, for "-" as the file name.
class StdoutSink final : public TextSink {
public:
    bool Write(std::string_view bytes) override;
};

inline constexpr int kTextFieldWidth = 20;

// True when the path's extension is ".csv", compared without regard to case.
bool isCsvPath(std::string_view path);

// Formats fields into a sink. Texts are UTF-8; a CSV field holding ";", a double quote or a line
// break is put in double quotes with its quotes doubled, so every line keeps its header's fields.
class TextTableWriter {
public:
    TextTableWriter(TextSink& sink, bool csv) : sink_(sink), csv_(csv) {}
    ~TextTableWriter() { Flush(); }
    TextTableWriter(const TextTableWriter&) = delete;
    TextTableWriter& operator=(const TextTableWriter&) = delete;

    void BeginLine() { fieldCount_ = 0; }
    void AddField(std::string_view text);
    void EndLine();
    // Hands the buffered bytes to the sink; false once any write has failed.
    bool Flush();
    bool failed() const { return failed_; }
    bool csv() const { return csv_; }
    int fieldCount() const { return fieldCount_; }

private:
    TextSink& sink_;
    bool csv_;
    bool failed_ = false;
    int fieldCount_ = 0;
    std::string buffer_;
};

// The text table file: a temporary file beside `path` while it is written, renamed to `path` by
// Close. Destroyed without a successful Close, it removes the temporary file.
class CTextTableFile final : public TextSink {
public:
    CTextTableFile() = default;
    ~CTextTableFile() override;
    CTextTableFile(const CTextTableFile&) = delete;
    CTextTableFile& operator=(const CTextTableFile&) = delete;

    // Creates the temporary file; false when it cannot be created (the folder is missing or not
    // writable). csv is set from the path's extension.
    bool Create(const std::string& path);
    bool Write(std::string_view bytes) override;
    // Flushes, syncs and renames over `path`; false (and no file under `path` changed) on failure.
    bool Close();
    // Removes the temporary file; `path` is left as it was.
    void Abandon();

    const std::string& path() const { return path_; }
    bool csv() const { return csv_; }

private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
    bool csv_ = false;
    bool failed_ = false;
};

}  // namespace vrx
