#include "core/NumberText.h"

#include <langinfo.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

namespace qv {

namespace {

// Rounds to `digits` significant digits and appends the text. `regional` gives a zero before
// a separator that has no integer digit in front of it (0.5, not .5).
void appendFloating(std::string& out, double value, int digits, std::string_view point,
                    bool regional) {
    // to_chars would write "inf" or "nan", which has no exponent for the steps below to find.
    if (!std::isfinite(value)) {
        throw ConversionError("number cannot be written: not finite");
    }
    // Negative zero compares equal to 0 and so loses its sign here.
    if (value == 0) {
        out += '0';
        return;
    }
    char buf[48];
    // d.ddd...e+XX with exactly `digits` significant digits, correctly rounded; to_chars,
    // unlike printf, never follows the locale.
    const auto result =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
    std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
    const bool negative = text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t ePos = text.find('e');
    int exponent = 0;
    // from_chars accepts no plus sign, so it is skipped. For 1234.5 with 15 digits the text is
    // "1.23450000000000e+03": the exponent is 3 and the mantissa, once trimmed, is "12345".
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0),
                    text.data() + text.size(), exponent);
    std::string mantissa;
    mantissa.reserve(static_cast<std::size_t>(digits));
    for (char c : text.substr(0, ePos)) {
        if (c != '.') {
            mantissa += c;
        }
    }
    while (mantissa.size() > 1 && mantissa.back() == '0') {
        mantissa.pop_back();
    }
    const int significant = static_cast<int>(mantissa.size());

    if (negative) {
        out += '-';
    }
    // Plain notation covers exponents from -4 to digits - 1. With 15 digits, 0.0001 stays plain
    // and 0.00001 becomes "1E-05"; 1e14 stays plain and 1e15 becomes "1E+15". The exponent is the
    // one after rounding.
    if (exponent >= -4 && exponent < digits) {
        if (exponent < 0) {
            if (regional) {
                out += '0';
            }
            out += point;
            // 0.05 has exponent -2 and needs one zero after the point: ".05", or "0.05" in the
            // regional form.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += mantissa;
        } else {
            const int intDigits = exponent + 1;
            // Trimming may have removed integer digits, which are put back as zeros: 1200 has
            // mantissa "12" and four integer digits, so two zeros follow.
            if (significant <= intDigits) {
                out += mantissa;
                out.append(static_cast<std::size_t>(intDigits - significant), '0');
            } else {
                out.append(mantissa, 0, static_cast<std::size_t>(intDigits));
                out += point;
                out.append(mantissa, static_cast<std::size_t>(intDigits));
            }
        }
        return;
    }
    out += mantissa[0];
    if (significant > 1) {
        out += point;
        out.append(mantissa, 1);
    }
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) {
        out += '0';
    }
    appendInvariant(out, static_cast<std::int64_t>(magnitude));
}

// The locale's alternative digit for 0 to 9, as "%Oy" writes it for a year that ends in it;
// a locale that pads its alternative digits ("۰۵" for 5) writes the digit last. The ASCII
// digit where the locale has none.
std::string alternativeDigit(int digit) {
    std::tm tm{};
    tm.tm_year = 100 + digit;  // 2000 + digit
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Oy", &tm);
    if (n == 0) {
        return std::string(1, static_cast<char>('0' + digit));
    }
    std::size_t last = n - 1;  // the start of the last UTF-8 character
    while (last > 0 && (static_cast<unsigned char>(buf[last]) & 0xC0) == 0x80) {
        --last;
    }
    return std::string(buf + last, n - last);
}

// The year in four digits (all of them past 9999), in the locale's alternative digits when
// `alternative`.
std::string yearDigits(int year, bool alternative) {
    char ascii[16];
    std::snprintf(ascii, sizeof ascii, year >= 0 && year <= 9999 ? "%04d" : "%d", year);
    if (!alternative) {
        return ascii;
    }
    std::string digits;
    for (const char* c = ascii; *c != '\0'; ++c) {
        digits += *c >= '0' && *c <= '9' ? alternativeDigit(*c - '0') : std::string(1, *c);
    }
    return digits;
}

// Whether the locale counts years in eras of its own (the Buddhist era of th_TH): glibc
// writes the E forms of the year in the Gregorian way where it has none.
bool localeHasEras() {
    const char* eras = nl_langinfo(ERA);
    return eras != nullptr && *eras != '\0';
}

// One conversion of a strftime format: "%", glibc's flags and width, an "E" or "O"
// modifier, its letter (0 when the format ends first).
struct Conversion {
    std::size_t end = 0;
    char modifier = 0;
    char letter = 0;
};

Conversion conversionAt(std::string_view format, std::size_t percent) {
    Conversion c;
    c.end = percent + 1;
    while (c.end < format.size() &&
           std::string_view("_-0^#").find(format[c.end]) != std::string_view::npos) {
        ++c.end;
    }
    while (c.end < format.size() && format[c.end] >= '0' && format[c.end] <= '9') {
        ++c.end;
    }
    if (c.end < format.size() && (format[c.end] == 'E' || format[c.end] == 'O')) {
        c.modifier = format[c.end++];
    }
    if (c.end < format.size()) {
        c.letter = format[c.end++];
    }
    return c;
}

void appendDateTime(std::string& out, const host::DateTime& value) {
    if (!value.hasDate && !value.hasTime) {
        return;
    }
    std::tm tm{};
    // The year's own digits replace every year conversion; tm_year serves the others (%C),
    // and must not overflow for the years near INT_MIN that a QDate can hold.
    tm.tm_year = value.year >= std::numeric_limits<int>::min() + 1900
                     ? value.year - 1900
                     : std::numeric_limits<int>::min();
    tm.tm_mon = value.month - 1;
    tm.tm_mday = value.day;
    // strftime reads the weekday (%A in ar_SA and my_MM) and the day of the year from these,
    // never from the date itself.
    const CalendarDay calendar = calendarDay(value.year, value.month, value.day);
    tm.tm_wday = calendar.weekday;
    tm.tm_yday = calendar.yearDay;
    tm.tm_hour = value.hour;
    tm.tm_min = value.minute;
    tm.tm_sec = value.second;
    tm.tm_isdst = -1;
    std::string format;
    if (value.hasDate) {
        format = fourDigitYearDateFormat(nl_langinfo(D_FMT), value.year);
    }
    if (value.hasTime) {
        format += value.hasDate ? " %X" : "%X";
    }
    char buf[256];
    const std::size_t len = std::strftime(buf, sizeof buf, format.c_str(), &tm);
    out.append(buf, len);
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar with year 0 (the year
// before 1), in 64 bits so that every int year fits: years are counted from 1 March, so that
// the leap day ends the year, in eras of 400 years (146097 days).
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The number that the text reads as, with the blanks that C's isspace knows around it
// aside; none when the text is no finite decimal number as a whole. from_chars, unlike
// strtod, never follows LC_NUMERIC, but it takes no "+" and reads "inf" and "nan".
std::optional<double> decimalNumber(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') {
            return std::nullopt;
        }
    }
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // An overflow or an underflow to zero is out_of_range: a number a double cannot hold.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

CalendarDay calendarDay(int year, int month, int day) {
    const std::int64_t astronomical = year < 0 ? std::int64_t{year} + 1 : year;
    const std::int64_t days = daysFromCivil(astronomical, month, day);
    CalendarDay result;
    result.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    result.yearDay = static_cast<int>(days - daysFromCivil(astronomical, 1, 1));
    return result;
}

std::string fourDigitYearDateFormat(std::string_view locale, int year) {
    std::string format;
    std::size_t i = 0;
    while (i < locale.size()) {
        if (locale[i] != '%') {
            format += locale[i++];
            continue;
        }
        const Conversion c = conversionAt(locale, i);
        const std::string_view spec = locale.substr(i, c.end - i);
        i = c.end;
        switch (c.letter) {
            case 'y':
            case 'Y':
                if (c.modifier == 'E' && localeHasEras()) {
                    format += spec;  // the locale's own calendar (2542 in Thai), kept as is
                } else {
                    format += yearDigits(year, c.modifier == 'O');
                }
                break;
            case 'C':
                // A century before a two-digit year ("%OC%Oy"): the four digits hold both.
                if (i < locale.size() && locale[i] == '%' &&
                    conversionAt(locale, i).letter == 'y') {
                    break;
                }
                format += spec;
                break;
            case 'D':  // %m/%d/%y
                format += "%m/%d/";
                format += yearDigits(year, false);
                break;
            case 'F':  // %Y-%m-%d
                format += yearDigits(year, false);
                format += "-%m-%d";
                break;
            default:
                format += spec;
        }
    }
    return format;
}

void appendInvariant(std::string& out, std::int64_t value) {
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void appendInvariant(std::string& out, double value) {
    appendFloating(out, value, 15, ".", false);
}

void appendInvariant(std::string& out, float value) {
    // Seven digits hide the noise of widening: 0.1f is written as 0.1, where 15 digits would show
    // 0.100000001490116.
    appendFloating(out, static_cast<double>(value), 7, ".", false);
}

std::string InvariantText(std::int64_t value) {
    std::string out;
    appendInvariant(out, value);
    return out;
}

std::string InvariantText(double value) {
    std::string out;
    appendInvariant(out, value);
    return out;
}

std::string InvariantText(float value) {
    std::string out;
    appendInvariant(out, value);
    return out;
}

std::string RegionalDecimalPoint() {
    const std::lconv* conv = std::localeconv();
    if (conv == nullptr || conv->decimal_point == nullptr || *conv->decimal_point == '\0') {
        return ".";
    }
    return conv->decimal_point;
}

// The point is a parameter, so a caller with many values can ask the locale once; RegionalText
// asks on every call.
void appendRegionalText(std::string& out, const host::Value& value, std::string_view decimalPoint) {
    struct Visitor {
        std::string& out;
        std::string_view point;
        void operator()(std::monostate) const {}
        void operator()(std::int64_t v) const { appendInvariant(out, v); }
        void operator()(double v) const {
            // NaN and infinity are no value a viewer can show: an empty place, as Null is.
            if (std::isfinite(v)) {
                appendFloating(out, v, 15, point, true);
            }
        }
        void operator()(const std::string& v) const { out += v; }
        void operator()(const host::DateTime& v) const { appendDateTime(out, v); }
        void operator()(bool v) const { out += v ? "True" : "False"; }
    };
    std::visit(Visitor{out, decimalPoint}, value);
}

void appendNumberText(std::string& out, const host::Value& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        appendInvariant(out, *integer);
    } else if (const auto* real = std::get_if<double>(&value); real && std::isfinite(*real)) {
        appendFloating(out, *real, 15, ".", true);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        if (const std::optional<double> number = decimalNumber(*text)) {
            appendFloating(out, *number, 15, ".", true);
        }
    }
}

std::string RegionalText(const host::Value& value) {
    std::string out;
    appendRegionalText(out, value, RegionalDecimalPoint());
    return out;
}

double RoundHalfEven(double value, int decimals) {
    // Label positions round twice per feature: look the common scales up.
    static constexpr double Scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // Decimals outside 0 to 6, negative ones included, take their scale from pow. 1.25 with 1
    // decimal becomes 12.5, then 12, then 1.2.
    const double scale =
        decimals >= 0 && decimals < 7 ? Scales[decimals] : std::pow(10.0, decimals);
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    return std::nearbyint(value * scale) / scale;
}

}  // namespace qv
