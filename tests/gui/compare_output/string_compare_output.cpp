// A Qt Test program whose one comparison of std::string fails on purpose: its output must name both
// values, which QCOMPARE prints only through a QTest::toString for the type.
#include <QObject>
#include <QTest>
#include <string>

#include "test_support.h"

class StringCompareOutput : public QObject {
    Q_OBJECT
private slots:
    void DifferentStrings() {
        const std::string actual = "left\tvalue";
        QCOMPARE(actual, std::string("right value"));
    }
};

QTEST_GUILESS_MAIN(StringCompareOutput)
#include "string_compare_output.moc"
