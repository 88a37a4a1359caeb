/*
 * Loads the network list into plain entries, checking the document's structure before it touches
 * the caller's vector, so a failed read leaves the old entries in place.
 */
#include "net_file.h"

#include <tinyxml.h>

#include "platform/c_number.h"
#include "wire_text.h"

namespace vrx::sim {

bool readNetFile(const std::string& path, std::vector<NetEntry>& out, std::string& error) {
    TiXmlDocument doc(path.c_str());
    if (!doc.LoadFile()) {
        error = path + ": " + (doc.ErrorDesc() ? doc.ErrorDesc() : "cannot read");
        return false;
    }
    TiXmlElement* net = doc.FirstChildElement("net");
    TiXmlElement* device = net ? net->FirstChildElement("device") : nullptr;
    if (!device) {
        error = path + ": no <net> with a <device>";
        return false;
    }
    out.clear();
    for (TiXmlElement* e = device; e && out.size() < 65535; e = e->NextSiblingElement()) {
        NetEntry entry;
        const char* id = e->Attribute("id");
        // A missing id gives an empty name, yet the entry is still added, so positions keep
        // matching the file.
        entry.name = lowerCase(id ? id : "").substr(0, 31);
        const char* address = e->Attribute("xsaddr");
        long value = 0;
        // Without a readable number the address keeps its default of 0.
        if (address && parseCLong(address, value) > 0) entry.address = std::uint16_t(value);
        out.push_back(entry);
    }
    return true;
}

}  // namespace vrx::sim
