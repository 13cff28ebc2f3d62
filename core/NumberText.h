#pragma once

// The two ways a value becomes text in the output files:
//  - the invariant number text, for every number the converter computes itself (positions,
//    counts, coordinates, scales, widths): "." as decimal point, no grouping, no leading
//    zero before the point (".5"), 15 (double) or 7 (single) significant digits, exponent
//    form outside 1E-04 .. 1E+15 (1E+07 for single);
//  - the regional text, for attribute values read from features: the user's locale decides
//    the decimal separator (std::localeconv) and the form of dates and times (%x %X,
//    with the year always in four digits).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/host/Host.h"

namespace qv {

// A value that cannot be converted (a number text that is no number, a non-finite value).
// Writers take their error path on it, as on a HostError.
struct ConversionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Invariant number text of the whole-number kinds (16- and 32-bit integers pass here too).
std::string InvariantText(std::int64_t value);
inline std::string InvariantText(std::int32_t value) {
    return InvariantText(static_cast<std::int64_t>(value));
}
inline std::string InvariantText(std::int16_t value) {
    return InvariantText(static_cast<std::int64_t>(value));
}
// Double precision: 15 significant digits. Throws ConversionError for NaN or infinity.
std::string InvariantText(double value);
// Single precision: 7 significant digits. Throws ConversionError for NaN or infinity.
std::string InvariantText(float value);

// The same texts appended to `out` (the writers build each line in one reused buffer).
void appendInvariant(std::string& out, std::int64_t value);
void appendInvariant(std::string& out, double value);
void appendInvariant(std::string& out, float value);

// The decimal separator of the user's locale (std::localeconv), "." in the C locale.
std::string RegionalDecimalPoint();

// Regional text of a value read from a feature. Null, NaN and infinity give the empty text (a
// gap in the data must not end a writer); a Boolean gives "True" or "False".
std::string RegionalText(const host::Value& value);
// The same appended to `out`, with the given decimal separator for floating-point values
// (the attribute files always pass ".", so a value cannot be mistaken for two).
void appendRegionalText(std::string& out, const host::Value& value, std::string_view decimalPoint);

// The locale's date format (`locale`, as D_FMT gives it) made into one that writes `year` in
// four digits, so that 1999 and 2099 differ under every locale: each year conversion (%y, %Y,
// with the O or E modifier too, and those inside %D and %F) becomes the year's digits, in the
// locale's alternative digits for the O modifier; a century conversion right before a
// two-digit year ("%OC%Oy") goes into them. The E modifier keeps the era's year of a locale
// that has eras (the Buddhist year of th_TH); where it has none, glibc would write two digits,
// so the year itself stands there.
std::string fourDigitYearDateFormat(std::string_view locale, int year);

// Text of a value of a numeric field, for the values of the "b" files: an integer, or a
// finite real as its regional text with "." as decimal point. A text that reads as a whole as
// a decimal number in the C locale, blanks around it aside, is that number, written as a real
// (" 1e5 " gives 100000, "-0" gives 0; "+5", ".5" and "5." read as strtod reads them): hosts
// with dynamic typing deliver numbers as text. Anything else (Null, any other text such as
// "1,5", "0x10", "inf" or a number out of a double's range, a date, a Boolean, NaN, infinity)
// gives the empty text: an empty place. The process locale plays no part.
void appendNumberText(std::string& out, const host::Value& value);

// The weekday (0 for Sunday) and the day of the year (0 for 1 January) of a date of the
// proleptic Gregorian calendar, as std::tm counts them. Years are counted as QDate counts
// them: there is no year 0 (it is taken as -1), -1 is the year before 1. Any int year.
struct CalendarDay {
    int weekday = 0;
    int yearDay = 0;
};
CalendarDay calendarDay(int year, int month, int day);

// Rounds to `decimals` places, a value exactly halfway going to the even last digit.
double RoundHalfEven(double value, int decimals);

}  // namespace qv
