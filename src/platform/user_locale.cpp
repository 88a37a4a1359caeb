/*
 * Writes decimals, dates and times in the form of the user's locale and reads decimals typed in
 * that form. Everything asks one process-wide locale object, created on first use and replaceable
 * at run time; the decimal functions fetch its separator at each call, so a replacement takes
 * effect at once. The number conversion itself stays in the C locale, and only the separator is
 * exchanged around it.
 */
#include "platform/user_locale.h"

#include <QDate>
#include <QTime>

#include "platform/c_number.h"
#include "platform/qt_user_locale.h"

namespace vrx {
namespace {

// Length in bytes of the UTF-8 character that starts the text (the whole text when it is malformed).
std::size_t firstCharacterLength(std::string_view text) {
    if (text.empty()) return 0;
    auto b = static_cast<unsigned char>(text[0]);
    // The high bits of the first byte give the length: 0xD9, which starts the two-byte Arabic
    // decimal separator, matches the 0xC0 pattern and gives 2.
    std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    return n <= text.size() ? n : text.size();
}

std::string firstSeparatorCharacter() {
    std::string separator = userLocale().DecimalSeparator();
    return separator.substr(0, firstCharacterLength(separator));
}

// The locale's short time format with the seconds added or removed as asked. Short formats rarely
// show seconds; the seconds follow the minutes with the same separator that precedes the minutes.
QString timeFormat(const QLocale& locale, bool withSeconds) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype minutes = format.indexOf(QLatin1Char('m'));
    qsizetype seconds = format.indexOf(QLatin1Char('s'));
    if (withSeconds && seconds < 0 && minutes > 0) {
        QChar separator = format.at(minutes - 1);
        qsizetype end = minutes;
        while (end < format.size() && format.at(end) == QLatin1Char('m')) ++end;
        // With "h:mm AP" the minutes start at 2 and end at 4, so ":ss" goes in at 4 and gives
        // "h:mm:ss AP".
        format.insert(end, QString(separator) + QStringLiteral("ss"));
    } else if (!withSeconds && seconds > 0) {
        qsizetype end = seconds;
        while (end < format.size() && format.at(end) == QLatin1Char('s')) ++end;
        // Starts one character early to take the separator along: "HH:mm:ss" loses three
        // characters from position 5 and becomes "HH:mm".
        format.remove(seconds - 1, end - seconds + 1);
    }
    return format;
}

std::unique_ptr<UserLocale>& current() {
    static std::unique_ptr<UserLocale> locale = std::make_unique<QtUserLocale>();
    return locale;
}

}  // namespace

std::string QtUserLocale::DecimalSeparator() { return locale().decimalPoint().toStdString(); }

std::string QtUserLocale::ShortDate(int year, int month, int day) {
    QDate date(year, month, day);
    if (!date.isValid()) return {};
    return locale().toString(date, QLocale::ShortFormat).toStdString();
}

std::string QtUserLocale::TimeText(int hour, int minute, int second, bool withSeconds) {
    QTime time(hour, minute, second);
    if (!time.isValid()) return {};
    QLocale l = locale();
    return l.toString(time, timeFormat(l, withSeconds)).toStdString();
}

UserLocale& userLocale() { return *current(); }

void setUserLocale(std::unique_ptr<UserLocale> l) {
    // The previous object is destroyed here, so a reference obtained earlier from userLocale()
    // must not be used afterwards.
    current() = l ? std::move(l) : std::make_unique<QtUserLocale>();
}

std::string toLocaleDecimal(std::string text) {
    auto dot = text.find('.');
    if (dot == std::string::npos) return text;
    std::string separator = firstSeparatorCharacter();
    if (!separator.empty()) text.replace(dot, 1, separator);
    return text;
}

double fromLocaleDecimal(std::string_view text) {
    std::string number(text.substr(0, 255));
    std::string separator = firstSeparatorCharacter();
    if (!separator.empty()) {
        auto at = number.find(separator);
        if (at != std::string::npos) number.replace(at, separator.size(), ".");
    }
    return cToDouble(number);
}

}  // namespace vrx
