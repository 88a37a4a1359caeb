#pragma once
// The user's locale as the screen and the exports see it. The wire and the files never use it:
// they are always written and read in the C locale (see c_number.h).
#include <memory>
#include <string>
#include <string_view>

namespace vrx {

class UserLocale {
public:
    virtual ~UserLocale() = default;
    virtual std::string DecimalSeparator() = 0;  // the user's decimal separator text (only its first character is used)
    // Short date and time texts of a local wall-clock time (year 4 digits, month 1..12, ...).
    virtual std::string ShortDate(int year, int month, int day) = 0;
    virtual std::string TimeText(int hour, int minute, int second, bool withSeconds) = 0;
};

// Process-wide user locale: Qt's system locale unless a test installs another one
// (for instance one with a decimal comma, to run "as a user with a decimal comma").
UserLocale& userLocale();
void setUserLocale(std::unique_ptr<UserLocale> l);  // nullptr restores the system locale

// The locale decimal form. Print: the text formatted with "." has its first "." replaced by the first
// character of the user's decimal separator. Read: at most 255 characters, the first separator
// character becomes ".", then the leading number is converted in the C locale; 0 when there is none.
std::string toLocaleDecimal(std::string text);
double fromLocaleDecimal(std::string_view text);

}  // namespace vrx
