#pragma once
// Dates and times of records as the user's locale writes them, and the conversions between the core's
// date-time values and Qt's.
#include <QDate>
#include <QString>
#include <QTime>

#include "core/model/pass_node.h"

namespace tarnwick {

// The locale's short date format.
QString ShortDateFormat();
// The date edit's format: the short date format with a four-digit year.
QString DateEditFormat();
// The locale's long time format without the time zone (a stored moment carries none), always with seconds.
QString LongTimeFormat();

// A line of the history list: short date, then the long time in brackets, e.g. "18.10.2003 (14:05:09)".
QString HistoryLine(const THistoryPass& entry);

// The date part and the time part of a value; the way back gives a whole day and a time of day in
// whole seconds.
QDate ToQDate(TDateTime value);
QTime ToQTime(TDateTime value);
TDateTime FromQDate(const QDate& date);
TDateTime FromQTime(const QTime& time);

}  // namespace tarnwick
