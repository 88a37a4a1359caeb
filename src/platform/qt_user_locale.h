#pragma once
// The user locale taken from a Qt locale: the system locale in the programs, a chosen one in tests.
#include <QLocale>
#include <optional>

#include "platform/user_locale.h"

namespace vrx {

class QtUserLocale final : public UserLocale {
public:
    QtUserLocale() = default;                                  // follows QLocale::system()
    explicit QtUserLocale(const QLocale& fixed) : fixed_(fixed) {}

    std::string DecimalSeparator() override;
    std::string ShortDate(int year, int month, int day) override;
    std::string TimeText(int hour, int minute, int second, bool withSeconds) override;

private:
    QLocale locale() const { return fixed_ ? *fixed_ : QLocale::system(); }
    std::optional<QLocale> fixed_;
};

}  // namespace vrx
