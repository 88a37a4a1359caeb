#pragma once
// The chambers database "chambers.xcfg": the leaf-chamber types of the installation, in file order.
// Saving rewrites only the fields of the chambers it holds; every other element and attribute of the
// file stays as it was.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "records/load_report.h"
#include "records/records.h"

class TiXmlDocument;

namespace vrx {

inline constexpr const char* kChambersFileName = "chambers.xcfg";

// Kind keyword as the file and the wire spell it: "STD", "AVG", "DRK" (STD for an unknown kind).
std::string_view chamberKindKeyword(std::int32_t kind);

// The chambers of a parsed document, appended to `out`; false when it has no "chambers" element or
// that has no "chamber" child.
bool readChambers(const TiXmlDocument& doc, std::vector<ChamberDef>& out);
// Writes `chambers` into `doc` (which may be empty) by the update rules of the file.
void writeChambers(const std::vector<ChamberDef>& chambers, TiXmlDocument& doc);
// Writes `chambers` into `doc` and prints it into `text`. False when the printed file would not load
// again with every chamber: the parser keeps some malformed bytes (invalid UTF-8 in an attribute it
// does not own) that its printer then writes in a form it cannot read back.
bool chambersFileText(const std::vector<ChamberDef>& chambers, TiXmlDocument& doc, std::string& text);

class CChambersDb {
public:
    // A database without a file (only in memory until LoadFile), or the one of `file`, not read yet.
    CChambersDb() = default;
    explicit CChambersDb(std::string file) : file_(std::move(file)) {}
    // The database's file: the one it was made for or last loaded from.
    const std::string& file() const { return file_; }

    // True when the file was parsed and holds at least one chamber; the array is replaced. LoadFile
    // makes `path` the database's file.
    bool Load();
    bool LoadFile(const std::string& path);
    // Why the last Load or LoadFile gave false: missing, empty, not XML, no chambers or chamber element.
    const LoadReport& LastLoad() const { return lastLoad_; }
    // Updates the existing file (or writes a new one); true when the file was replaced. While another
    // program rewrites the file nothing is written, and `refusal` (when given) names that program.
    // Save writes the database's file (false without one); SaveFile the file named.
    bool Save(std::string* refusal = nullptr) const;
    bool SaveFile(const std::string& path, std::string* refusal = nullptr) const;

    // The first definition whose name equals `name` exactly; nullptr when there is none.
    const ChamberDef* Find(std::string_view name) const;

    std::size_t Count() const { return chambers_.size(); }
    const ChamberDef& At(std::size_t i) const { return chambers_.at(i); }
    void Append(const ChamberDef& c) { chambers_.push_back(c); }
    void ReplaceAt(std::size_t i, const ChamberDef& c) { chambers_.at(i) = c; }
    const std::vector<ChamberDef>& Chambers() const { return chambers_; }
    void SetChambers(std::vector<ChamberDef> chambers) { chambers_ = std::move(chambers); }

private:
    std::string file_;
    std::vector<ChamberDef> chambers_;
    LoadReport lastLoad_;
};

}  // namespace vrx
