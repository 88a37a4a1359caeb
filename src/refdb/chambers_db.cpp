#include "refdb/chambers_db.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/file_lock.h"
#include "platform/safe_file.h"
#include "records/vocabulary.h"
#include "refdb/xml_text.h"

namespace vrx {
namespace {

constexpr std::size_t kMaxTextBytes = 255;  // a longer text reads as empty

bool reservedName(const char* name) { return std::strcmp(name, "FF") == 0 || std::strcmp(name, "LT") == 0; }

// The instrument elements after the first "chamber": any name except the reserved ones.
const TiXmlElement* nextChamberElement(const TiXmlElement* e) {
    for (e = e->NextSiblingElement(); e && reservedName(e->Value()); e = e->NextSiblingElement()) {}
    return e;
}
TiXmlElement* nextChamberElement(TiXmlElement* e) {
    return const_cast<TiXmlElement*>(nextChamberElement(static_cast<const TiXmlElement*>(e)));
}

// Text of a "Name" or "Descr" element in the 8-bit code page, cut to the field.
void readText(const TiXmlElement* chamber, const char* element, char (&field)[32]) {
    const TiXmlElement* e = chamber->FirstChildElement(element);
    const char* text = e ? e->GetText() : nullptr;
    if (!text || std::strlen(text) > kMaxTextBytes) return;
    utf8ToField(text, field, sizeof field);
}

std::string nameOf(const TiXmlElement* chamber) {
    char name[32] = {};
    readText(chamber, "Name", name);
    return fieldText(name);
}

const char* valueAttribute(const TiXmlElement* chamber, const char* element) {
    const TiXmlElement* e = chamber->FirstChildElement(element);
    return e ? e->Attribute("v") : nullptr;
}

double readDouble(const TiXmlElement* chamber, const char* element) {
    const char* v = valueAttribute(chamber, element);
    return v ? cToDouble(v) : 0.0;
}

std::int32_t readInt(const TiXmlElement* chamber, const char* element) {
    const char* v = valueAttribute(chamber, element);
    if (!v) return 0;
    long n = cToLong(v);
    // The field is 32 bits wide; a larger number in the file is clamped rather than wrapped.
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return std::int32_t(n);
}

std::int32_t readKind(const TiXmlElement* chamber) {
    const TiXmlElement* e = chamber->FirstChildElement("Type");
    const char* text = e ? e->GetText() : nullptr;
    const int kind = text ? keywordIndex(kChamberKindKeywords, text) : -1;
    return kind < 0 ? ChamberStd : std::int32_t(kind);
}

ChamberDef readChamber(const TiXmlElement* e) {
    ChamberDef c{};
    readText(e, "Name", c.name);
    readText(e, "Descr", c.description);
    c.kind = readKind(e);
    c.square = readDouble(e, "Square");
    c.tOpen = readInt(e, "Topen");
    c.tClose = readInt(e, "Tclose");
    c.flowMin = readDouble(e, "FlowMin");
    c.flowMax = readDouble(e, "FlowMax");
    if (c.kind != ChamberDrk) {
        c.tau = readDouble(e, "Tau");
        c.dfuRes = readDouble(e, "DfuRes");
    }
    return c;
}

TiXmlElement* childElement(TiXmlElement* parent, const char* name) {
    TiXmlElement* e = parent->FirstChildElement(name);
    if (!e) e = parent->InsertEndChild(TiXmlElement(name))->ToElement();
    return e;
}

// The element's first child becomes a text node holding `utf8`.
void writeText(TiXmlElement* chamber, const char* element, const std::string& utf8) {
    TiXmlElement* e = childElement(chamber, element);
    TiXmlText text(utf8);
    if (TiXmlNode* first = e->FirstChild()) {
        e->ReplaceChild(first, text);
    } else {
        e->InsertEndChild(text);
    }
}

void writeValue(TiXmlElement* chamber, const char* element, const std::string& value) {
    childElement(chamber, element)->SetAttribute("v", value);
}

void writeChamber(const ChamberDef& c, TiXmlElement* e) {
    writeText(e, "Name", cp1252ToUtf8(fieldText(c.name)));
    writeText(e, "Descr", cp1252ToUtf8(fieldText(c.description)));
    writeText(e, "Type", std::string(chamberKindKeyword(c.kind)));
    writeValue(e, "Square", cformat("%.4f", c.square));
    writeValue(e, "Topen", cformat("%d", c.tOpen));
    writeValue(e, "Tclose", cformat("%d", c.tClose));
    writeValue(e, "FlowMin", cformat("%.2f", c.flowMin));
    writeValue(e, "FlowMax", cformat("%.2f", c.flowMax));
    // A dark chamber has no time constant or coefficient; what the file holds for them stays.
    if (c.kind != ChamberDrk) {
        writeValue(e, "Tau", cformat("%.5e", c.tau));
        writeValue(e, "DfuRes", cformat("%.3f", c.dfuRes));
    }
}

// The version attribute reads as "%d.%d"; a missing or unreadable one counts as below 2.0.
bool versionBelow2(const char* text) {
    if (!text) return true;
    std::string_view v(text);
    long major = 0, minor = 0;
    std::size_t used = parseCLong(v, major);
    if (used == 0 || used >= v.size() || v[used] != '.') return true;
    if (parseCLong(v.substr(used + 1), minor) == 0) return true;
    // In floating point so that absurd numbers cannot overflow the comparison.
    return double(major) * 65536.0 + double(minor) < 131072.0;
}

// The element that holds chamber `name`: the first sibling from `from` on whose "Name" reads as `name`.
TiXmlElement* findChamberElement(TiXmlElement* from, const std::string& name) {
    for (TiXmlElement* e = from; e; e = nextChamberElement(e)) {
        if (nameOf(e) == name) return e;
    }
    return nullptr;
}

}  // namespace

std::string_view chamberKindKeyword(std::int32_t kind) {
    return keywordOrFirst(kChamberKindKeywords, kind, ChamberStd);
}

bool readChambers(const TiXmlDocument& doc, std::vector<ChamberDef>& out) {
    const TiXmlElement* root = doc.FirstChildElement("chambers");
    const TiXmlElement* first = root ? root->FirstChildElement("chamber") : nullptr;
    if (!first) return false;
    for (const TiXmlElement* e = first; e; e = nextChamberElement(e)) out.push_back(readChamber(e));
    return true;
}

void writeChambers(const std::vector<ChamberDef>& chambers, TiXmlDocument& doc) {
    TiXmlElement* root = doc.FirstChildElement("chambers");
    if (!root) root = doc.InsertEndChild(TiXmlElement("chambers"))->ToElement();
    if (versionBelow2(root->Attribute("version"))) root->SetAttribute("version", cformat("%x.%x", 2, 0));

    TiXmlElement* from = root->FirstChildElement("chamber");
    for (const ChamberDef& c : chambers) {
        TiXmlElement* e = findChamberElement(from, fieldText(c.name));
        if (!e) e = root->InsertEndChild(TiXmlElement("chamber"))->ToElement();
        writeChamber(c, e);
        from = e;
    }
}

bool chambersFileText(const std::vector<ChamberDef>& chambers, TiXmlDocument& doc, std::string& text) {
    writeChambers(chambers, doc);
    text = printXml(doc);
    TiXmlDocument again;
    std::vector<ChamberDef> back;
    return parseXmlText(text, again, TIXML_ENCODING_UTF8) && readChambers(again, back) &&
           back.size() >= chambers.size();
}

bool CChambersDb::Load() { return LoadFile(file_); }

bool CChambersDb::LoadFile(const std::string& path) {
    file_ = path;
    chambers_.clear();
    lastLoad_ = LoadReport{};
    std::string text;
    if (!readFile(path, text)) {
        lastLoad_ = unreadableFile(path, errno);
        return false;
    }
    if (text.empty()) {
        lastLoad_.fail(LoadCheck::Empty);
        return false;
    }
    TiXmlDocument doc;
    if (!parseXmlText(std::move(text), doc, TIXML_ENCODING_UTF8)) {
        lastLoad_.fail(LoadCheck::NotXml, doc.Error() ? cformat("%s at line %d", doc.ErrorDesc(), doc.ErrorRow())
                                                      : std::string("nested deeper than any file of the installation"));
        return false;
    }
    if (!readChambers(doc, chambers_)) {
        lastLoad_.fail(doc.FirstChildElement("chambers") ? LoadCheck::NoChamberElement : LoadCheck::NoChambersElement);
        return false;
    }
    return true;
}

bool CChambersDb::Save(std::string* refusal) const { return !file_.empty() && SaveFile(file_, refusal); }

bool CChambersDb::SaveFile(const std::string& path, std::string* refusal) const {
    // One writer at a time, from reading what the file holds besides the chambers to the rename.
    const FileLock lock = FileLock::Take(path, refusal);
    if (!lock) return false;
    TiXmlDocument doc;
    if (!loadXmlFile(path, doc, TIXML_ENCODING_UTF8)) {
        doc.Clear();
        doc.ClearError();
        doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    }
    // A file that would not load again stops the next start of the program; the old one is kept instead.
    std::string text;
    return chambersFileText(chambers_, doc, text) && replaceFile(path, text);
}

const ChamberDef* CChambersDb::Find(std::string_view name) const {
    for (const ChamberDef& c : chambers_) {
        if (std::string_view(c.name, strnlen(c.name, sizeof c.name)) == name) return &c;
    }
    return nullptr;
}

}  // namespace vrx
