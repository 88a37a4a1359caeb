#pragma once
// Text at the edge between the core and the widgets: the core's texts are UTF-8 (string table,
// file names); fixed record fields are Windows-1252.
#include <QString>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace vrx::ui {

inline QString qtText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

template <std::size_t N> QString fieldQt(const char (&field)[N]) { return qtText(cp1252ToUtf8(fieldText(field))); }

inline std::string coreText(const QString& text) { return text.toStdString(); }

}  // namespace vrx::ui
