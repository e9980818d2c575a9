/*
 * Formats the system clock as UTC text with whole seconds. The seconds since 1970 are split into a
 * day number and a time of day, and the day number goes through integer calendar arithmetic.
 */
#include "operations/dump/dump_record.h"

#include <chrono>
#include <cstdio>

namespace kestrel {
namespace {

// The civil date of a day counted from 1970-01-01, in the proleptic Gregorian calendar
// (H. Hinnant's days-to-civil); no time-zone functions, which differ by system and thread.
void civil_date(std::int64_t days, int& year, unsigned& month, unsigned& day) {
    // Day 0 becomes 0000-03-01: with years starting in March, the leap day falls last. 1970-01-01
    // gives era 4, year 369, day 306, month index 10, so January, and the year gains 1.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<unsigned>(days - era * 146097);
    const unsigned year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned month_index = (5 * day_of_year + 2) / 153;
    day = day_of_year - (153 * month_index + 2) / 5 + 1;
    month = month_index < 10 ? month_index + 3 : month_index - 9;
    year = static_cast<int>(year_of_era + era * 400 + (month <= 2));
}

}  // namespace

std::string utc_time_now() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    // Rounds down, also before 1970: second -1 gives day -1 and 86399 left, 23:59:59, where plain
    // division would leave a negative time.
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const std::int64_t of_day = seconds - days * 86400;
    int year = 1970;
    unsigned month = 1, day = 1;
    civil_date(days, year, month, day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", year, month, day,
                  static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
                  static_cast<int>(of_day % 60));
    return text;
}

}  // namespace kestrel
