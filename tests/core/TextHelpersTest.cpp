#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "core/NumberText.h"
#include "core/XmlText.h"
#include "tests/support/ScopedLocale.h"

namespace qv {
namespace {

struct DoubleCase {
    double value;
    const char* text;
};

// Up to 15 significant digits are kept, with no zero before the point. The exponent form starts at
// 1E+15 and below .0001, and the exponent has at least two digits. Thus 0.1 + 0.2, which is
// slightly above 0.3 in binary, still gives ".3".
TEST(InvariantText, DoublePrecision) {
    const DoubleCase cases[] = {
        {100, "100"},
        {0.5, ".5"},
        {-0.5, "-.5"},
        {12.25, "12.25"},
        {345.6, "345.6"},
        {0.0001, ".0001"},
        {0.00001, "1E-05"},
        {-0.000012345, "-1.2345E-05"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1.5e16, "1.5E+16"},
        {1.0 / 3.0, ".333333333333333"},
        {0.1 + 0.2, ".3"},
        {0, "0"},
        {-0.0, "0"},
        {2.0 / 3.0, ".666666666666667"},
        {9.9999999999999999e14, "1E+15"},  // rounding carries into the exponent
        {1e-100, "1E-100"},
        {-1234.5, "-1234.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InvariantText(c.value), c.text) << c.value;
    }
}

// Single precision keeps seven digits: 1234567 is written in full, but 1.5e7 needs eight and turns
// to the exponent form.
TEST(InvariantText, SinglePrecision) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.4f, ".4"},        {1.0f / 3.0f, ".3333333"},
        {1.5e7f, "1.5E+07"}, {1234567.0f, "1234567"},
        {0.7f, ".7"},        {1.5f, "1.5"},
        {0.0f, "0"},         {-2.25f, "-2.25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InvariantText(c.value), c.text) << c.value;
    }
}

// The largest 32-bit value has ten digits, so whole numbers must not pass through the seven-digit
// single-precision form.
TEST(InvariantText, WholeNumbers) {
    EXPECT_EQ(InvariantText(std::int64_t{100}), "100");
    EXPECT_EQ(InvariantText(std::int16_t{-12}), "-12");
    EXPECT_EQ(InvariantText(std::int32_t{0}), "0");
    EXPECT_EQ(InvariantText(std::int32_t{2147483647}), "2147483647");
}

TEST(InvariantText, NotFiniteIsAConversionFailure) {
    EXPECT_THROW(InvariantText(std::numeric_limits<double>::quiet_NaN()), ConversionError);
    EXPECT_THROW(InvariantText(std::numeric_limits<double>::infinity()), ConversionError);
    EXPECT_THROW(InvariantText(std::numeric_limits<float>::infinity()), ConversionError);
}

// Unlike InvariantText, this form keeps the zero before the point. The last two DateTime members
// select the date part and the time part; with only the time set, the zero date is not written.
TEST(RegionalText, ValuesUnderTheCLocale) {
    const struct {
        host::Value value;
        const char* text;
    } cases[] = {
        {host::Value{}, ""},  // Null: an empty place, not a failure
        {std::string("Saint-Jean & Co"), "Saint-Jean & Co"},
        {std::string(), ""},
        {std::int64_t{1200}, "1200"},
        {std::int64_t{-3}, "-3"},
        {0.5, "0.5"},
        {-0.5, "-0.5"},
        {12.5, "12.5"},
        {0.00001, "1E-05"},
        {1e20, "1E+20"},
        {true, "True"},
        {false, "False"},
        // The locale's order, the year always in four digits (the C locale writes two).
        {host::DateTime{2024, 3, 5, 0, 0, 0, true, false}, "03/05/2024"},
        {host::DateTime{2024, 3, 5, 14, 7, 9, true, true}, "03/05/2024 14:07:09"},
        {host::DateTime{1999, 12, 31, 0, 0, 0, true, false}, "12/31/1999"},
        {host::DateTime{2099, 12, 31, 0, 0, 0, true, false}, "12/31/2099"},
        {host::DateTime{812, 1, 2, 0, 0, 0, true, false}, "01/02/0812"},
        {host::DateTime{0, 0, 0, 14, 7, 9, false, true}, "14:07:09"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegionalText(c.value), c.text);
    }
}

TEST(RegionalText, DecimalSeparatorIsTheGivenOne) {
    // The function appends, so one string collects all three results; the whole number gets no
    // separator.
    std::string out;
    appendRegionalText(out, 12.5, ",");
    out += '|';
    appendRegionalText(out, 0.5, ",");
    out += '|';
    appendRegionalText(out, std::int64_t{7}, ",");
    EXPECT_EQ(out, "12,5|0,5|7");
}

TEST(RegionalText, FollowsTheUserLocale) {
    const auto comma = test::decimalCommaNumbers();
    if (!comma.installed()) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ(RegionalDecimalPoint(), ",");
    EXPECT_EQ(RegionalText(12.5), "12,5");
}

TEST(RegionalText, DatesInTheUserLocalesOrderWithFourDigitYears) {
    const auto german = test::timeLocale("de_DE");
    if (!german.installed()) {
        GTEST_SKIP() << "no German locale is installed";
    }
    EXPECT_EQ(RegionalText(host::DateTime{1999, 3, 5, 0, 0, 0, true, false}), "05.03.1999");
    EXPECT_EQ(RegionalText(host::DateTime{2099, 3, 5, 14, 7, 9, true, true}),
              "05.03.2099 14:07:09");
}

TEST(RegionalText, DateFormatsOfEveryLocaleGetAFourDigitYear) {
    const struct {
        const char* locale;
        int year;
        const char* format;
    } cases[] = {
        {"%m/%d/%y", 1999, "%m/%d/1999"},
        {"%d.%m.%Y", 2099, "%d.%m.2099"},
        {"%D", 1999, "%m/%d/1999"},
        {"%F", 1999, "1999-%m-%d"},
        {"%Y年%m月%d日", 812, "0812年%m月%d日"},
        {"%e-%b-%y", 12345, "%e-%b-12345"},
        // The O modifier: alternative digits, ASCII in the C locale, which has none.
        {"%Oy/%Om/%Od", 1999, "1999/%Om/%Od"},
        {"%Od-%Om-%Oy", 2005, "%Od-%Om-2005"},
        {"%OY", 1999, "1999"},  // glibc knows no %OY: it would be written as it stands
        {"%OC%Oy %b %Od %A", 1999, "1999 %b %Od %A"},
        {"%C%y", 2005, "2005"},
        {"%C and %y", 2005, "%C and 2005"},
        // The E modifier in a locale without eras (C): the year itself.
        {"%d/%m/%Ey", 1999, "%d/%m/1999"},
        {"%EY", 1999, "1999"},
        // glibc's flags and widths go with the conversion they belong to.
        {"%-d/%-m/%-y", 1999, "%-d/%-m/1999"},
        {"%_4Y", 1999, "1999"},
        {"%%y 100%", 1999, "%%y 100%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fourDigitYearDateFormat(c.locale, c.year), c.format) << c.locale;
    }
}

// A locale whose dates are written in alternative digits (Persian: %Oy/%Om/%Od, times
// %OH:%OM:%OS) writes the year in four of them.
TEST(RegionalText, AlternativeDigitsGiveAFourDigitYearToo) {
    const auto persian = test::timeLocale("fa_IR");
    if (!persian.installed()) {
        GTEST_SKIP() << "no Persian locale is installed";
    }
    EXPECT_EQ(RegionalText(host::DateTime{1999, 12, 31, 0, 0, 0, true, false}), "۱۹۹۹/۱۲/۳۱");
    EXPECT_EQ(RegionalText(host::DateTime{2005, 3, 5, 14, 7, 9, true, true}),
              "۲۰۰۵/۰۳/۰۵ ۱۴:۰۷:۰۹");
    EXPECT_EQ(fourDigitYearDateFormat("%Oy", 812), "۰۸۱۲");
}

// A locale with eras of its own keeps its calendar's year, which has four digits already.
TEST(RegionalText, EraYearsOfALocaleWithErasAreKept) {
    const auto thai = test::timeLocale("th_TH");
    if (!thai.installed()) {
        GTEST_SKIP() << "no Thai locale is installed";
    }
    EXPECT_EQ(RegionalText(host::DateTime{1999, 12, 31, 0, 0, 0, true, false}), "31/12/2542");
}

// The weekday comes from the date itself: strftime reads it from std::tm, never from the
// date (Arabic of Saudi Arabia: "%A %e %B %Y").
TEST(RegionalText, WeekdayOfADateIsItsOwn) {
    const auto arabic = test::timeLocale("ar_SA");
    if (!arabic.installed()) {
        GTEST_SKIP() << "no Arabic (Saudi Arabia) locale is installed";
    }
    // The locale spells Friday with a tatweel (U+0640).
    EXPECT_EQ(RegionalText(host::DateTime{1999, 12, 31, 0, 0, 0, true, false}),
              "الجمعـة 31 ديسمبر 1999");
    EXPECT_EQ(RegionalText(host::DateTime{2024, 2, 29, 0, 0, 0, true, false}),
              "الخميس 29 فبراير 2024");
    EXPECT_EQ(RegionalText(host::DateTime{10000, 1, 1, 0, 0, 0, true, false}),
              "السبت  1 يناير 10000");
}

// Weekdays (0 for Sunday) and days of the year (0 for 1 January) as QDate gives them, which
// has no year 0: -1 is the year before 1, a leap year.
TEST(CalendarDay, WeekdayAndDayOfTheYear) {
    const struct {
        int year, month, day;
        int weekday, yearDay;
    } cases[] = {
        {1970, 1, 1, 4, 0},        {1999, 12, 31, 5, 364},    {2000, 2, 29, 2, 59},
        {2000, 12, 31, 0, 365},    {1900, 3, 1, 4, 59},  // no leap day in 1900
        {1, 1, 1, 1, 0},           {-1, 12, 31, 0, 365},      {0, 12, 31, 0, 365},  // taken as -1
        {-1, 1, 1, 6, 0},          {10000, 1, 1, 6, 0},       {-10000, 3, 1, 4, 59},
        {1000000, 6, 15, 4, 166},  {-1000000, 6, 15, 5, 165}, {2147483647, 12, 31, 2, 364},
        {-2147483647, 1, 1, 5, 0},
    };
    for (const auto& c : cases) {
        const CalendarDay day = calendarDay(c.year, c.month, c.day);
        EXPECT_EQ(day.weekday, c.weekday) << c.year << '-' << c.month << '-' << c.day;
        EXPECT_EQ(day.yearDay, c.yearDay) << c.year << '-' << c.month << '-' << c.day;
    }
}

// A text in a numeric field is a number when it reads as one as a whole in the C locale,
// blanks around it aside, whatever LC_NUMERIC says; any other text is an empty place.
TEST(NumberText, TextThatReadsAsADecimalNumberIsThatNumber) {
    const struct {
        std::string text;
        const char* number;
    } cases[] = {
        {"12", "12"},
        {" 12 ", "12"},
        {"\t12\r\n", "12"},
        {"1e5", "100000"},
        {"-0", "0"},
        {"19.5", "19.5"},
        {"-19.5", "-19.5"},
        {"0.00001", "1E-05"},
        {"12345678901234567", "1.23456789012346E+16"},
        {"1e-310", "9.99999999999997E-311"},  // subnormal: held, with fewer digits
        // As strtod reads them in the C locale.
        {"+5", "5"},
        {".5", "0.5"},
        {"5.", "5"},
        {"0012", "12"},
        // No number, or none that a double holds.
        {"0x10", ""},
        {"1,5", ""},
        {"inf", ""},
        {"-infinity", ""},
        {"nan", ""},
        {"abc", ""},
        {"x<y", ""},
        {"\u0661\u0662", ""},  // Arabic-Indic digits
        {"", ""},
        {"   ", ""},
        {"1e999", ""},
        {"-1e999", ""},
        {"1e-400", ""},  // underflows to zero: not the number the text names
        {"+", ""},
        {"+-5", ""},
        {"++5", ""},
        {"- 5", ""},
        {"1 2", ""},
        {"12abc", ""},
        {"1e", ""},
        {"\u00A012", ""},  // a no-break space is no C blank
        {std::string("12\0", 3), ""},
    };
    const auto expectCases = [&](const std::string& locale) {
        for (const auto& c : cases) {
            std::string out;
            appendNumberText(out, c.text);
            EXPECT_EQ(out, c.number) << '"' << c.text << "\" under " << locale;
        }
    };
    {
        const test::ScopedLocale plain(LC_NUMERIC, {"C"});
        expectCases("C");
    }
    // "1,5" would be a number there, "19.5" none.
    if (const auto comma = test::decimalCommaNumbers(); comma.installed()) {
        expectCases(comma.name());
    }
}

TEST(RoundHalfEven, TwoDecimals) {
    // 0.125 and 0.375 are exact in binary and so true ties: 12.5 goes to the even 12, 37.5 to the
    // even 38. 12.126 is no tie and rounds normally.
    const struct {
        double value;
        double rounded;
    } cases[] = {
        {0.125, 0.12}, {0.375, 0.38}, {-0.125, -0.12}, {25, 25}, {12.126, 12.13}, {0.25, 0.25},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RoundHalfEven(c.value, 2), c.rounded) << c.value;
    }
}

TEST(EscapeXml, ReplacesEachSpecialCharacterOnce) {
    EXPECT_EQ(EscapeXml("Tom & Jerry's <b>"), "Tom &amp; Jerry&apos;s &lt;b&gt;");
    EXPECT_EQ(EscapeXml("say \"hi\""), "say &quot;hi&quot;");
    // Existing entities are not recognised: the ampersand is escaped again, while the one that the
    // replacement writes is not.
    EXPECT_EQ(EscapeXml("&amp;"), "&amp;amp;");
    EXPECT_EQ(EscapeXml(""), "");
    EXPECT_EQ(EscapeXml("a b%#\t\xC3\xA9"), "a b%#\t\xC3\xA9");
    const std::string plain(40000, 'x');
    EXPECT_EQ(EscapeXml(plain), plain);
}

TEST(EscapeXmlUrl, AlsoEncodesBlanksOnly) {
    EXPECT_EQ(EscapeXmlUrl("my page.htm?a=1&b=2"), "my%20page.htm?a=1&amp;b=2");
    // A percent sign stays as it is, so blanks already written as %20 are not encoded twice.
    EXPECT_EQ(EscapeXmlUrl("100%#top"), "100%#top");
    EXPECT_EQ(EscapeXmlUrl("  "), "%20%20");
    EXPECT_EQ(EscapeXmlUrl("<'\">"), "&lt;&apos;&quot;&gt;");
}

}  // namespace
}  // namespace qv
