#pragma once
// Reading and printing the XML files of the installation through TinyXML, with the guards that
// files from outside need.
#include <string>

#include <tinyxml.h>

namespace vrx {

// Parses `text` into `doc` as TinyXML's own file loading would (line ends made "\n" first). A document
// nested deeper than any file of the installation is refused unparsed, because the parser recurses once
// per level and would run out of stack. False when the text is not well-formed XML.
bool parseXmlText(std::string text, TiXmlDocument& doc, TiXmlEncoding encoding);
// Reads and parses a file; false when it cannot be read or parsed.
bool loadXmlFile(const std::string& path, TiXmlDocument& doc, TiXmlEncoding encoding);
// The document as TinyXML prints it to a file.
std::string printXml(const TiXmlDocument& doc);

}  // namespace vrx
