#pragma once
// Locale-proof number formatting and parsing for the wire and the files: the process locale
// (which Qt sets from the environment) can never turn "0.0020" into "0,0020" here.
#include <cstddef>
#include <string>
#include <string_view>

namespace vrx {

// printf-style formatting in the C locale, whatever the process locale is.
std::string cformat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// snprintf in the C locale; returns what snprintf returns.
int csnprintf(char* buf, std::size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// The shortest text that reads back to exactly `v`, with "." ("1.5", "0.002", "1e+300"); "nan", "inf"
// and "-inf" for the values that are no numbers.
std::string shortestNumber(double v);
// Appends shortestNumber(v) to out without a temporary string.
void appendShortestNumber(double v, std::string& out);

// C-locale reading of the leading decimal number: optional blanks, sign, digits, ".", digits,
// exponent. No "inf", "nan" or hexadecimal forms. Returns the number of characters used (0 = none).
std::size_t parseCDouble(std::string_view text, double& out);
std::size_t parseCLong(std::string_view text, long& out);  // optional blanks, sign, decimal digits
// Convenience: the leading number, or 0 when the text does not begin with one.
double cToDouble(std::string_view text);
long cToLong(std::string_view text);

}  // namespace vrx
