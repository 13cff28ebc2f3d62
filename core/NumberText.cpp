#include "core/NumberText.h"

#include <langinfo.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace qv {

namespace {

// Rounds to `digits` significant digits and appends the text. `regional` gives a zero before
// a separator that has no integer digit in front of it (0.5, not .5).
void appendFloating(std::string& out, double value, int digits, std::string_view point,
                    bool regional) {
    if (!std::isfinite(value)) {
        throw ConversionError("number cannot be written: not finite");
    }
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
    if (exponent >= -4 && exponent < digits) {
        if (exponent < 0) {
            if (regional) {
                out += '0';
            }
            out += point;
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += mantissa;
        } else {
            const int intDigits = exponent + 1;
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

// The locale's date form with the year written in four digits: a two-digit year ("%y", as
// the C locale writes it) cannot tell 1999 from 2099. The year is put in as its digits.
std::string fourDigitYearDateFormat(int year) {
    char digits[16];
    std::snprintf(digits, sizeof digits, year >= 0 && year <= 9999 ? "%04d" : "%d", year);
    const std::string_view locale = nl_langinfo(D_FMT);
    std::string format;
    for (std::size_t i = 0; i < locale.size(); ++i) {
        if (locale[i] != '%' || i + 1 == locale.size()) {
            format += locale[i];
            continue;
        }
        const char conversion = locale[++i];
        if (conversion == 'y' || conversion == 'Y') {
            format += digits;
        } else if (conversion == 'D') {  // %m/%d/%y
            format += "%m/%d/";
            format += digits;
        } else if (conversion == 'F') {  // %Y-%m-%d
            format += digits;
            format += "-%m-%d";
        } else {
            format += '%';
            format += conversion;
        }
    }
    return format;
}

void appendDateTime(std::string& out, const host::DateTime& value) {
    if (!value.hasDate && !value.hasTime) {
        return;
    }
    std::tm tm{};
    tm.tm_year = value.year - 1900;
    tm.tm_mon = value.month - 1;
    tm.tm_mday = value.day;
    tm.tm_hour = value.hour;
    tm.tm_min = value.minute;
    tm.tm_sec = value.second;
    tm.tm_isdst = -1;
    std::string format;
    if (value.hasDate) {
        format = fourDigitYearDateFormat(value.year);
    }
    if (value.hasTime) {
        format += value.hasDate ? " %X" : "%X";
    }
    char buf[256];
    const std::size_t len = std::strftime(buf, sizeof buf, format.c_str(), &tm);
    out.append(buf, len);
}

}  // namespace

void appendInvariant(std::string& out, std::int64_t value) {
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void appendInvariant(std::string& out, double value) {
    appendFloating(out, value, 15, ".", false);
}

void appendInvariant(std::string& out, float value) {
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
    const double scale =
        decimals >= 0 && decimals < 7 ? Scales[decimals] : std::pow(10.0, decimals);
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    return std::nearbyint(value * scale) / scale;
}

}  // namespace qv
