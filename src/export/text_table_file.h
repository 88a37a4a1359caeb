#pragma once
// Lines of fields, as the table export writes them: CSV with ";" between fields when the file name
// ends in ".csv" (any case), otherwise fields right-aligned in 20 characters. Lines end with CR LF.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// The text table file: formats fields into a sink, buffered. Texts are UTF-8; a CSV field holding
// its separator, a double quote or a line break is put in double quotes with its quotes doubled, so
// every line keeps its header's fields.
class CTextTableFile {
public:
    // csv: fields separated by ";"; otherwise right-aligned in 20 characters.
    CTextTableFile(TextSink& sink, bool csv) : CTextTableFile(sink, csv ? ';' : '\0') {}
    // Fields separated by `separator` (the tidy CSV's ","); '\0' for the fixed-width form.
    CTextTableFile(TextSink& sink, char separator) : sink_(sink), separator_(separator) {}
    ~CTextTableFile() { Flush(); }
    CTextTableFile(const CTextTableFile&) = delete;
    CTextTableFile& operator=(const CTextTableFile&) = delete;

    // The header of these titles: in CSV one line of them whole; in the fixed-width format as
    // many lines as the longest title needs, each title broken into pieces that leave its field a
    // blank at least, so that the header lines up with the fields below it.
    void AddHeader(const std::vector<std::string>& titles);
    void BeginLine() { fieldCount_ = 0; }
    void AddField(std::string_view text);
    void EndLine();
    // Hands the buffered bytes to the sink; false once any write has failed.
    bool Flush();
    bool failed() const { return failed_; }
    bool csv() const { return separator_ != '\0'; }
    int fieldCount() const { return fieldCount_; }

private:
    TextSink& sink_;
    char separator_;
    bool failed_ = false;
    int fieldCount_ = 0;
    std::string buffer_;
};

}  // namespace vrx
