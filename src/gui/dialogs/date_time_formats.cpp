/*
 * Adapts the locale's date and time patterns for the record dialogs and converts between TDateTime
 * and Qt's date and time classes. The edit format widens the short date format's year, while the
 * long time format first loses its zone and then gains seconds if it has none. HistoryLine joins
 * both halves of a stamp through these same helpers. The patterns are read from the default
 * QLocale on each call.
 */
#include "gui/dialogs/date_time_formats.h"

#include <QLocale>
#include <QRegularExpression>

namespace tarnwick {
namespace {

// Drops the time-zone fields ("t" runs outside quotes) with the blanks and brackets around them.
QString WithoutTimeZone(const QString& format) {
    // A quote flips the state and a doubled quote flips it twice, so quoted text is copied as it
    // stands. "HH:mm:ss (t)" leaves the loop as "HH:mm:ss ( )"; removing the empty brackets and
    // trimming then gives "HH:mm:ss".
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) {
            while (!result.isEmpty() && result.back().isSpace()) result.chop(1);
            while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t')) ++i;
            while (i + 1 < format.size() && format[i + 1].isSpace()) ++i;
            // One blank stands in for those dropped on both sides, but only between two remaining
            // parts, so "t HH:mm" gets no leading blank.
            if (!result.isEmpty() && i + 1 < format.size()) result += QLatin1Char(' ');
            continue;
        }
        result += c;
    }
    // A zone that stood in brackets leaves them empty.
    result.remove(QRegularExpression(QStringLiteral("\\(\\s*\\)")));
    return result.trimmed();
}

bool HasUnquoted(const QString& format, QChar field) {
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == field) return true;
    }
    return false;
}

}  // namespace

QString ShortDateFormat() {
    return QLocale().dateFormat(QLocale::ShortFormat);
}

QString DateEditFormat() {
    QString format = ShortDateFormat();
    // The test is needed because replacing "yy" inside "yyyy" would double the year field;
    // "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString LongTimeFormat() {
    QString format = WithoutTimeZone(QLocale().timeFormat(QLocale::LongFormat));
    // "HH:mm" becomes "HH:mm:ss"; a pattern without "mm" offers no place for the seconds and is
    // replaced whole.
    if (!HasUnquoted(format, QLatin1Char('s'))) {
        const qsizetype minutes = format.indexOf(QLatin1String("mm"));
        if (minutes >= 0)
            format.insert(minutes + 2, QLatin1String(":ss"));
        else
            format = QStringLiteral("HH:mm:ss");
    }
    return format;
}

QString HistoryLine(const THistoryPass& entry) {
    const QLocale locale;
    return locale.toString(ToQDate(entry.ChangeDate), ShortDateFormat()) + QStringLiteral(" (") +
           locale.toString(ToQTime(entry.ChangeTime), LongTimeFormat()) + QStringLiteral(")");
}

QDate ToQDate(TDateTime value) {
    const DateParts d = DecodeDate(value);
    return QDate(d.Year, d.Month, d.Day);
}

QTime ToQTime(TDateTime value) {
    const TimeParts t = DecodeTime(value);
    return QTime(t.Hour, t.Minute, t.Second);
}

TDateTime FromQDate(const QDate& date) {
    if (!date.isValid()) return FromQDate(QDate::currentDate());  // an unreadable date reads as today
    return EncodeDate(date.year(), date.month(), date.day());
}

TDateTime FromQTime(const QTime& time) {
    return EncodeTime(time.hour(), time.minute(), time.second(), 0);
}

}  // namespace tarnwick
