/*
 * Pins down the conversion routines between text, numbers and day-count dates, mostly through
 * tables of input and expected output. Calls without settings use defaults with a decimal comma,
 * dots between thousands and day/month/year order; the tests that pass a TFormatSettings show that
 * the result follows that argument instead. Numbers are cut to 15 significant digits before a mask
 * is applied, so the FloatToStr cases explain many FormatFloat ones. The Try functions are checked
 * both for their result and for leaving the output variable alone on failure.
 */
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "tests/platform/QtPrinters.h"

namespace {

struct DateCase {
  double value;
  QDateTime expected;
};

TEST(DateTimeTest, ConvertsBothWays) {
  // The whole part counts days from 30/12/1899 and the fraction is the time of day, taken by
  // magnitude even when the value is negative. So -1.25 is day -1, 29/12/1899, at 06:00, and not
  // six hours before that day.
  const DateCase cases[] = {
      {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
      {1.0, QDateTime(QDate(1899, 12, 31), QTime(0, 0))},
      {2.0, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
      {2.5, QDateTime(QDate(1900, 1, 1), QTime(12, 0))},
      {-1.0, QDateTime(QDate(1899, 12, 29), QTime(0, 0))},
      {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
      {36526.75, QDateTime(QDate(2000, 1, 1), QTime(18, 0))},
      {45658.0 + 0.5 + 1.0 / 86400.0, QDateTime(QDate(2025, 1, 1), QTime(12, 0, 1))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DateTimeToQDateTime(c.value), c.expected);
    // A billionth of a day is about 0.09 ms, so the tolerance absorbs floating point error but
    // would still catch a slip of one millisecond.
    EXPECT_NEAR(DateTimeFromQDateTime(c.expected), c.value, 1e-9);
    EXPECT_EQ(DateTimeToQDate(c.value), c.expected.date());
  }
}

TEST(DateTimeTest, EncodeDecode) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
  EXPECT_DOUBLE_EQ(EncodeTime(18, 0, 0, 0), 0.75);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);

  int y, m, d, h, n, s, ms;
  // The fraction .999 is about 23:58:33, which must stay on the 29th; the day is not rounded to
  // the nearest whole number.
  DecodeDate(45351.999, y, m, d);
  EXPECT_EQ(QDate(y, m, d), QDate(2024, 2, 29));
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ(QTime(h, n, s, ms), QTime(23, 59, 59, 999));
  // A value a hair below midnight rounds to the next day at the millisecond.
  DecodeDate(1.0 - 1e-10, y, m, d);
  EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 31));
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);  // a Sunday
}

// Every day of years 1 to 9999 (leap rules of the centuries included), with a time of day on
// either side of the base, and a day on each side of that span, against Qt's calendar.
TEST(DateTimeTest, DecodeDateFollowsTheCalendarEveryDay) {
  const QDate base(1899, 12, 30);
  for (long long days = -693594; days <= 2958466; ++days) {
    // The time of day moves the value away from zero on both sides. Day -1 becomes -1.75, which is
    // still 29/12/1899, at 18:00; adding 0.75 would give -0.25, which belongs to day 0.
    const double v = days >= 0 ? days + 0.75 : days - 0.75;
    int y, m, d;
    DecodeDate(v, y, m, d);
    const QDate expected = base.addDays(days);
    if (y != expected.year() || m != expected.month() || d != expected.day()) {
      ADD_FAILURE() << days << ": " << y << "-" << m << "-" << d;
      // One mismatch is enough, since a wrong leap rule would otherwise report a failure for a
      // great many of the 3.6 million days.
      break;
    }
  }
}

TEST(DateTimeTest, IntFracTruncRound) {
  EXPECT_DOUBLE_EQ(Frac(2.75), 0.75);
  EXPECT_DOUBLE_EQ(Int(-2.75), -2.0);
  EXPECT_EQ(Trunc(-2.75), -2);
  // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. FormatFloat differs here,
  // as its mask "0" turns 2.5 into 3.
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(3.5), 4);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(2.51), 3);
}

// One row for the number formatting tests; the FloatToStr tables leave the mask empty because that
// function takes none.
struct FloatCase {
  const char* mask;
  double value;
  const char* expected;
};

// In a mask ',' and '.' mark the grouping and the decimal point, while the characters written come
// from the settings. Halves round away from zero, so -2.345 gives -2,35, and a carry can open a
// new group, as 999.995 becoming 1.000,00 shows. A value that rounds to zero loses its minus sign.
TEST(FormatFloatTest, Masks) {
  // Up to three sections separated by ';' serve positive, negative and zero values. The negative
  // section writes no sign of its own, so -5.5 gives (5,50). The zero section is chosen after
  // rounding: -0.001 shows "zero" under two decimals. An empty negative section falls back to the
  // first one with a minus sign.
  const FloatCase cases[] = {
      {"#,##0.00", 1234567.891, "1.234.567,89"},
      {"#,##0.00", 0, "0,00"},
      {"#,##0.00", 999.995, "1.000,00"},
      {"#,##0.00", -1234.5, "-1.234,50"},
      {"#,##0.00", 12.5, "12,50"},
      {"#,##0.000", 1234.5678, "1.234,568"},
      {"##0.00", 12345.678, "12345,68"},
      {"##0.00", 0.5, "0,50"},
      {"0.00", 82.30 * 0.15, "12,35"},
      {"0.00", 1.005, "1,01"},
      {"0.00", 2.345, "2,35"},
      {"0.00", -2.345, "-2,35"},
      {"0.00", 0.0, "0,00"},
      {"0.00", -0.001, "0,00"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0", 0.49, "0"},
      {"0", 1e15, "1000000000000000"},
      {"00000", 42, "00042"},
      {"#.##", 0.5, ",5"},
      {"0.##", 1, "1"},
      {"0.0#", 1.25, "1,25"},
      {"0.0#", 1.2, "1,2"},
      {"#", 0, ""},
      {"R$ #,##0.00", 1500, "R$ 1.500,00"},
      {"R$ #,##0.00", -1500, "-R$ 1.500,00"},
      {"0.00%", 12.3456, "12,35%"},
      {"'Total: '0.00", 3, "Total: 3,00"},
      {"000-000", 123456, "123-456"},
      {"0.00;(0.00)", -5.5, "(5,50)"},
      {"0.00;(0.00)", 5.5, "5,50"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;(0.00);'zero'", -0.001, "zero"},
      {"0.00;;'zero'", -1, "-1,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.value));
    EXPECT_EQ(FormatFloat(c.mask, c.value), QString::fromUtf8(c.expected));
  }
}

TEST(FormatFloatTest, UsesGivenSeparators) {
  // The mask is the same as in the default case; the two characters written for it are what
  // change.
  TFormatSettings us;
  us.DecimalSeparator = '.';
  us.ThousandSeparator = ',';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, us), "1,234.50");
}

TEST(FloatToStrTest, FifteenSignificantDigits) {
  // Small and large magnitudes switch to an exponent: 0.0001 is still written out while 1e-5
  // becomes 1E-5, and a whole number of 15 digits is still written in full.
  const FloatCase cases[] = {
      {"", 0, "0"},           {"", 1.5, "1,5"},   {"", -12.25, "-12,25"}, {"", 100, "100"},
      {"", 0.0001, "0,0001"}, {"", 1e-5, "1E-5"}, {"", 1e20, "1E20"},     {"", 123456789012345.0, "123456789012345"},
      {"", 0.1, "0,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.expected));
  }
  // Binary noise past the 15th digit never reaches the text.
  EXPECT_EQ(FloatToStr(82.30 * 0.15), "12,345");
  // The binary sum is slightly above 0.3, at about 0.30000000000000004, and the excess lies past
  // the 15th digit.
  EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
}

// Values whose 16th and 17th digits decide the 15-digit rounding, at every magnitude: exact
// halves of the 15th digit (to even), texts just past a half, carries into a new digit, values
// beyond 10^15 and below 10^-5, and a subnormal.
TEST(FloatToStrTest, FifteenDigitsAtTheBoundaries) {
  // Ties show the even rule: 100000000000000.5 drops to ...000 while 100000000000001.5 rises to
  // ...002. A carry can also change the notation: 999999999999999.9 rounds to 10^15, which needs
  // 16 digits and so is written as 1E15. Negative zero prints without a sign.
  const FloatCase cases[] = {
      {"", 123456789012345.6, "123456789012346"},
      {"", 0.1234567890123456, "0,123456789012346"},
      {"", 123456.78901234567, "123456,789012346"},
      {"", 100000000000000.5, "100000000000000"},
      {"", 100000000000001.5, "100000000000002"},
      {"", 1.000000000000005, "1,00000000000001"},
      {"", 1.0000000000000002, "1"},
      {"", 9.999999999999999, "10"},
      {"", 999999999999999.9, "1E15"},
      {"", 1234567890123456789.0, "1,23456789012346E18"},
      {"", 1.2345678901234567e-7, "1,23456789012346E-7"},
      {"", 5e-324, "4,94065645841247E-324"},
      {"", -0.0, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value));
    EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.expected));
  }
}

// The mask rounds the 15-digit value, not the binary one.
TEST(FormatFloatTest, RoundsTheFifteenDigitValue) {
  // Rounding happens twice. 12345678901234.565 first becomes 12345678901234.6 at 15 digits, and
  // the mask then pads it to ,60 rather than giving ,57. With a mask no exponent appears, so 1e20
  // is written out in full with its groups.
  const FloatCase cases[] = {
      {"#,##0.00", 12345678901234.565, "12.345.678.901.234,60"},
      {"#,##0.00", 999999999999999.9, "1.000.000.000.000.000,00"},
      {"#,##0.00", 1e20, "100.000.000.000.000.000.000,00"},
      {"#,##0.00", 1234567.895, "1.234.567,90"},
      {"0", 100000000000000.5, "100000000000000"},
      {"0.00", 1e-5, "0,00"},
      {"0.00", -0.0, "0,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.value));
    EXPECT_EQ(FormatFloat(c.mask, c.value), QString::fromUtf8(c.expected));
  }
}

TEST(FormatDateTimeTest, Tokens) {
  // Day, month, minute and second are all below 10 and the milliseconds below 100, so a missing or
  // extra leading zero shows in the text.
  const TDateTime v = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  // The token mm means the month, except after an hour token, where it means minutes: "dd/mm"
  // gives 05/03 but "hh:mm" gives 14:07. The letter case of the tokens does not matter, and text
  // in either kind of quote is copied as it stands.
  const struct {
    const char* format;
    const char* expected;
  } cases[] = {
      {"dd/mm/yyyy", "05/03/2024"},
      {"d/m/yy", "5/3/24"},
      {"DD/MM/YYYY", "05/03/2024"},
      {"yyyymmdd", "20240305"},
      {"hh:nn:ss", "14:07:09"},
      {"hh:mm", "14:07"},
      {"h:n:s.zzz", "14:7:9.045"},
      {"hh:nn am/pm", "02:07 pm"},
      {"ddd dddd", "ter terça-feira"},
      {"mmm mmmm", "mar março"},
      {"ddddd", "05/03/2024"},
      {"c", "05/03/2024 14:07:09"},
      {"dd\"/\"mm 'às' hh", "05/03 às 14"},
      {"t", "14:07"},
      {"tt", "14:07:09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), v), QString::fromUtf8(c.expected));
  }
  EXPECT_EQ(DateToStr(v), "05/03/2024");
  EXPECT_EQ(TimeToStr(v), "14:07:09");
  // A value without a fraction is written as a date alone, with no 00:00:00 after it.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", -1.25), "29/12/1899 06:00");
}

TEST(FormatDateTimeTest, AmPmMarkers) {
  const TDateTime afternoon = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  const TDateTime midnight = EncodeDate(2024, 3, 5);
  const TDateTime noon = EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 0, 0);
  // A marker after the hour switches it to the 12-hour clock, in which both midnight and noon are
  // written as 12. The marker also sets its own form: AM/PM gives capitals, and a/p a single
  // letter.
  const struct {
    const char* format;
    const char* afternoon;
    const char* midnight;
    const char* noon;
  } cases[] = {
      {"h AM/PM", "2 PM", "12 AM", "12 PM"},
      {"hh:nn a/p", "02:07 p", "12:00 a", "12:00 p"},
      {"hh:nn:ss AmPm", "02:07:09 PM", "12:00:00 AM", "12:00:00 PM"},
      // A marker before the hour, or quoted, leaves it at 0..23.
      {"am/pm hh", "pm 14", "am 00", "pm 12"},
      {"hh 'am/pm'", "14 am/pm", "00 am/pm", "12 am/pm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatDateTime(c.format, afternoon), QString::fromUtf8(c.afternoon));
    EXPECT_EQ(FormatDateTime(c.format, midnight), QString::fromUtf8(c.midnight));
    EXPECT_EQ(FormatDateTime(c.format, noon), QString::fromUtf8(c.noon));
  }
  // An unterminated quote runs to the end.
  EXPECT_EQ(FormatDateTime("dd 'de mm", afternoon), "05 de mm");
}

TEST(FormatDateTimeTest, FormatsOfTheSettingsOfEachCall) {
  const TDateTime v = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  TFormatSettings us;
  us.ShortDateFormat = "mm-dd-yy";
  us.LongTimeFormat = "h:nn am/pm";
  us.DateSeparator = '-';
  // The token c joins the short date and the long time of the settings passed in.
  EXPECT_EQ(FormatDateTime("c", v, us), "03-05-24 2:07 pm");
  // The '/' in a format stands for the date separator of the settings, so it comes out as '-'
  // here.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", v, us), "05-03-2024");
  EXPECT_EQ(FormatDateTime("c", v), "05/03/2024 14:07:09");
  // The same settings object is changed between calls, so a format remembered from the earlier
  // call would give the wrong text here.
  us.ShortDateFormat = "yyyy";
  EXPECT_EQ(FormatDateTime("ddddd", v, us), "2024");
  // A format naming itself stops three levels down.
  TFormatSettings self;
  self.ShortDateFormat = "ddddd x";
  // Each expansion of the short date adds one " x" and the innermost adds nothing, so two remain.
  // Without the stop, the format would expand itself forever.
  EXPECT_EQ(FormatDateTime("ddddd", v, self), " x x");
  EXPECT_EQ(FormatDateTime("c", v, self), " x x 14:07:09");
}

// These dates have negative day numbers, so a time of day is subtracted to move later within the
// day: EncodeDate(1, 1, 1) minus 18:30 is 18:30 on that same date.
TEST(FormatDateTimeTest, EarlyDates) {
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", EncodeDate(1, 1, 1)), "01/01/0001");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", EncodeDate(1, 1, 1) - EncodeTime(18, 30, 0, 0)), "01/01/0001 18:30");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", EncodeDate(1850, 7, 14) - EncodeTime(23, 59, 59, 999)),
            "14/07/1850 23:59:59.999");
}

TEST(StrToFloatTest, ParsesWithDecimalSeparator) {
  // A digit on one side of the comma is enough, so ",5" and "5," parse while "-" does not. Outer
  // blanks are ignored, an exponent needs digits, and the dot is refused even as a thousands mark:
  // "1.234,5" fails rather than being read as 1234,5.
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12,5", true, 12.5},  {" -3,25 ", true, -3.25}, {"+7", true, 7},    {",5", true, 0.5},     {"5,", true, 5},
      {"1,5E3", true, 1500}, {"1e-2", true, 0.01},     {"12.5", false, 0}, {"1.234,5", false, 0}, {"abc", false, 0},
      {"", false, 0},        {"1,5,", false, 0},       {"1E", false, 0},   {"-", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A marker value no row expects: finding it intact after a failure proves that the output was
    // not written.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok);
    if (c.ok)
      EXPECT_DOUBLE_EQ(v, c.value);
    else
      EXPECT_EQ(v, -99);
    EXPECT_DOUBLE_EQ(StrToFloatDef(c.text, -1), c.ok ? c.value : -1);
  }
  try {
    StrToFloat("abc");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid floating point value");
  }
  TFormatSettings us;
  us.DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(StrToFloat("12.5", us), 12.5);
}

TEST(StrToIntTest, ParsesAndRejects) {
  EXPECT_EQ(StrToInt("42"), 42);
  EXPECT_EQ(StrToInt(" -42"), -42);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
  // The number needs more than 32 bits, so the default comes back instead of a wrapped value;
  // StrToInt64 accepts the same text.
  EXPECT_EQ(StrToIntDef("9000000000", -1), -1);
  EXPECT_EQ(StrToIntDef("12a", -1), -1);
  EXPECT_EQ(StrToIntDef("", -1), -1);
  EXPECT_EQ(StrToInt64Def("x", 7), 7);
  try {
    StrToInt("x1");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
  }
}

TEST(StrToDateTest, DayMonthYear) {
  // The whole text must be a date: outer blanks are dropped, but a trailing time or another
  // separator fails. Days are checked against the month, so 29/02 passes in 2024 and fails in
  // 2023.
  const struct {
    const char* text;
    bool ok;
    QDate expected;
  } cases[] = {
      {"30/12/1899", true, QDate(1899, 12, 30)},
      {"01/01/1900", true, QDate(1900, 1, 1)},
      {"5/3/2024", true, QDate(2024, 3, 5)},
      {" 29/02/2024 ", true, QDate(2024, 2, 29)},
      {"29/02/2023", false, QDate()},
      {"31/04/2024", false, QDate()},
      {"13/13/2024", false, QDate()},
      {"2024-03-05", false, QDate()},
      {"05/03/2024 10:00", false, QDate()},
      {"", false, QDate()},
      {"aa/bb/cccc", false, QDate()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDateTime v = -7;
    EXPECT_EQ(TryStrToDate(c.text, v), c.ok);
    if (c.ok)
      EXPECT_EQ(DateTimeToQDate(v), c.expected);
    else
      EXPECT_EQ(v, -7);
  }
  // The base date is a valid date whose value is 0, so a zero result cannot be taken as a sign of
  // failure.
  EXPECT_EQ(StrToDate("30/12/1899"), 0.0);
  EXPECT_EQ(StrToDateDef("x", 5), 5.0);
  try {
    StrToDate("32/01/2024");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'32/01/2024' is not a valid date");
  }
  // Two-digit years fall in the window around the current year.
  TDateTime v = 0;
  ASSERT_TRUE(TryStrToDate("05/03/24", v));
  EXPECT_EQ(DateTimeToQDate(v), QDate(2024, 3, 5));
  // Without a year, the current one.
  ASSERT_TRUE(TryStrToDate("05/03", v));
  EXPECT_EQ(DateTimeToQDate(v), QDate(QDate::currentDate().year(), 3, 5));
}

TEST(StrToDateTest, OrderFromTheFormat) {
  TFormatSettings fs;
  // The order of the fields comes from the short date format. All three fields of 5 March 2024
  // move here, and further down "03/05/2024" is read month first and gives the same day.
  fs.ShortDateFormat = "yyyy-mm-dd";
  fs.DateSeparator = '-';
  TDateTime v = 0;
  ASSERT_TRUE(TryStrToDate("2024-03-05", v, fs));
  EXPECT_EQ(DateTimeToQDate(v), QDate(2024, 3, 5));
  fs.ShortDateFormat = "mm/dd/yyyy";
  fs.DateSeparator = '/';
  ASSERT_TRUE(TryStrToDate("03/05/2024", v, fs));
  EXPECT_EQ(DateTimeToQDate(v), QDate(2024, 3, 5));
}

TEST(StrToDateTimeTest, DateAndTime) {
  TDateTime v = 0;
  ASSERT_TRUE(TryStrToDateTime("05/03/2024 14:07:09", v));
  EXPECT_EQ(DateTimeToQDateTime(v), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
  ASSERT_TRUE(TryStrToDateTime("05/03/2024", v));
  EXPECT_EQ(DateTimeToQDateTime(v), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
  // The marker is read back as well: 02:30 PM is 14:30. A date without a time, as above, means
  // midnight.
  ASSERT_TRUE(TryStrToDateTime("05/03/2024 02:30 PM", v));
  EXPECT_EQ(DateTimeToQDateTime(v), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
  EXPECT_FALSE(TryStrToDateTime("05/03/2024 25:00", v));
  EXPECT_FALSE(TryStrToDateTime("05/03/2024 x", v));
  EXPECT_DOUBLE_EQ(StrToTime("18:00"), 0.75);
  EXPECT_THROW(StrToDateTime("x"), EConvertError);
  // The text the program writes reads back.
  const TDateTime w = EncodeDateTime(2023, 12, 31, 23, 59, 58, 0);
  // The milliseconds of w are 0 because the text stops at seconds; any other value would be lost
  // on the way and the comparison would fail.
  EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(w)), w);
}

TEST(MiscTest, QuotingAndBools) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  // True is written as -1 and not 1, unless the second argument asks for words.
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(IntToStr(-12), "-12");
  EXPECT_THROW(Abort(), EAbort);
}

TEST(MiscTest, UpperCaseChangesOnlyAToZ) {
  // Accented letters keep their case, so "visão" becomes "VISãO"; a full Unicode upper-casing
  // would fail here.
  EXPECT_EQ(UpperCase(QString::fromUtf8("minha visão, ação nº 1 {z}")), QString::fromUtf8("MINHA VISãO, AçãO Nº 1 {Z}"));
  EXPECT_EQ(UpperCase(QString()), QString());
}

// Names are looked up ignoring case: ASCII letters fold to their lower case, nothing else in ASCII
// folds, and any other character folds as Qt folds it.
TEST(MiscTest, SameTextFoldsAsQt) {
  struct Caso {
    const char16_t* a;
    const char16_t* b;
    bool igual;
  };
  // The pairs '@' with '`' and '[' with '{' differ by the same single bit as an upper and a lower
  // case letter, so folding by that bit alone would wrongly match them. Outside ASCII, the long s
  // matches s and the final sigma matches the capital one, but the dotless i does not match I.
  const Caso casos[] = {
      {u"ValTotalNota", u"VALTOTALNOTA", true}, {u"Empresa", u"empresa", true},  {u"", u"", true},
      {u"Revenda", u"Revendas", false},         {u"ORDEM", u"ORDEN", false},     {u"@", u"`", false},
      {u"[", u"{", false},                      {u"_x", u"_X", true},            {u"K", u"K", true},
      {u"s", u"ſ", true},                  {u"AÉ", u"aé", true},  {u"aÉ", u"Aê", false},
      {u"éx", u"Éy", false},          {u"I", u"ı", false},        {u"Σ", u"ς", true},
  };
  for (const Caso& c : casos) {
    const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
    EXPECT_EQ(SameText(a, b), c.igual) << a.toStdString() << " / " << b.toStdString();
    // The table is also held against Qt's own comparison, so a wrong expectation in a row cannot
    // pass unnoticed.
    EXPECT_EQ(SameText(a, b), a.compare(b, Qt::CaseInsensitive) == 0) << a.toStdString();
  }
}

TEST(CommaTextTest, Splits) {
  // Blanks around a comma belong to that one separator, while two commas enclose an empty item. A
  // pair of quotes gives one empty item, but empty text gives no items at all.
  const struct {
    const char* text;
    QStringList expected;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a b c", {"a", "b", "c"}},
      {"  a ,  b ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"\"\"", {""}},
      {"", {}},
      {"\"unclosed", {"unclosed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CommaTextToList(c.text), c.expected);
  }
}

TEST(CommaTextTest, JoinsAndReadsBack) {
  // A list holding one empty string must be written as two quotes, since bare empty text would
  // read back as an empty list. Between commas an empty item needs no quotes.
  const struct {
    QStringList list;
    const char* expected;
  } cases[] = {
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{""}, "\"\""},
      {{"x,y"}, "\"x,y\""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const QString text = ListToCommaText(c.list);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(CommaTextToList(text), c.list);
  }
}

}  // namespace
