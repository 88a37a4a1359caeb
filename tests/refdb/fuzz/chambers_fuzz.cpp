// libFuzzer target: chambers.xcfg load, save into the same document, and load again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "refdb/chambers_db.h"
#include "refdb/xml_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TiXmlDocument doc;
    std::vector<vrx::ChamberDef> chambers;
    if (!vrx::parseXmlText(std::string(reinterpret_cast<const char*>(data), size), doc, TIXML_ENCODING_UTF8) ||
        !vrx::readChambers(doc, chambers))
        return 0;
    for (const vrx::ChamberDef& c : chambers) {
        if (c.kind < vrx::ChamberStd || c.kind > vrx::ChamberDrk) std::abort();
        if (c.kind == vrx::ChamberDrk && (c.tau != 0 || c.dfuRes != 0)) std::abort();
    }
    std::string text;
    if (!vrx::chambersFileText(chambers, doc, text)) return 0;  // would not be saved
    // What a save wrote loads and saves again, and no save loses a chamber.
    TiXmlDocument again;
    std::vector<vrx::ChamberDef> back;
    if (!vrx::parseXmlText(text, again, TIXML_ENCODING_UTF8) || !vrx::readChambers(again, back)) std::abort();
    if (back.size() < chambers.size()) std::abort();
    std::string twice;
    if (!vrx::chambersFileText(back, again, twice)) std::abort();
    return 0;
}
