#include "refdb/net_list.h"

#include <string_view>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/safe_file.h"
#include "records/device_name.h"
#include "refdb/xml_text.h"

namespace vrx {
namespace {

// Network names are the address prefix of every line, so they are kept in lower case.
void readName(const TiXmlElement* device, char (&name)[32]) {
    const char* id = device->Attribute("id");
    if (!id) return;
    std::string text = utf8ToCp1252(id);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    setField(name, text);
}

// A radio address is 16 bits; a number outside that range names no radio and reads as 0, as an
// unreadable one does.
std::uint16_t readAddress(const TiXmlElement* device) {
    const char* text = device->Attribute("xsaddr");
    long address = 0;
    if (!text || parseCLong(text, address) == 0 || address < 0 || address > 0xFFFF) return 0;
    return std::uint16_t(address);
}

}  // namespace

std::vector<NetDevice> parseNetDevices(std::string xml, std::vector<std::string>* skipped) {
    std::vector<NetDevice> devices;
    TiXmlDocument doc;
    if (!parseXmlText(std::move(xml), doc, TIXML_DEFAULT_ENCODING)) return devices;
    const TiXmlElement* net = doc.FirstChildElement("net");
    const TiXmlElement* first = net ? net->FirstChildElement("device") : nullptr;
    for (const TiXmlElement* e = first; e && devices.size() < kMaxNetDevices; e = e->NextSiblingElement()) {
        NetDevice d{};
        readName(e, d.name);
        d.address = readAddress(e);
        if (std::string why = deviceNameProblem(fieldText(d.name)); !why.empty()) {
            if (skipped) skipped->push_back(why);
            continue;
        }
        devices.push_back(d);
    }
    return devices;
}

std::vector<NetDevice> loadNetDevicesFile(const std::string& path, std::vector<std::string>* skipped) {
    std::string xml;
    if (!readFile(path, xml)) return {};
    return parseNetDevices(std::move(xml), skipped);
}


}  // namespace vrx
