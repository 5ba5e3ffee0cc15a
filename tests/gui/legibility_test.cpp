// What the window shows can be read: text against its background under a palette that gives little
// contrast, and messages laid out in full.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "edit_fixture.h"
#include "gui/tree/cell_contrast.h"
#include "gui/tree/tree_view.h"

using namespace tarnwick;
using namespace tarnwick::test;

Q_DECLARE_METATYPE(tarnwick::TRgb)

namespace {

TRgb Rgb(const QColor& c) {
    return {c.red(), c.green(), c.blue()};
}

// A dark palette that sets only the main roles, as a quick theme does: the placeholder stays the light
// palette's, and white text sits on a mid blue bar.
QPalette SparseDarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::PlaceholderText, QColor(20, 20, 20));
    dark.setColor(QPalette::Highlight, QColor(48, 140, 198));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

struct TPaletteGuard {
    QPalette Saved = QApplication::palette();
    explicit TPaletteGuard(const QPalette& palette) { QApplication::setPalette(palette); }
    ~TPaletteGuard() { QApplication::setPalette(Saved); }
};

// Exposes the delegate's style step, which gives a cell its colours.
class TProbeDelegate : public TTreeDelegate {
public:
    using TTreeDelegate::TTreeDelegate;
    QPalette CellPalette(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option.palette;
    }
};

}  // namespace

class LegibilityTest : public QObject {
    Q_OBJECT
private slots:
    void ContrastingShade_data();
    void ContrastingShade();
    void PlaceholderAndSelectionBarReadOnASparseDarkPalette();
    void LockMessageIsShownWhole();
};

void LegibilityTest::ContrastingShade_data() {
    QTest::addColumn<TRgb>("moving");
    QTest::addColumn<TRgb>("fixed");
    QTest::addColumn<bool>("kept");
    QTest::newRow("already readable") << TRgb{0, 0, 0} << TRgb{42, 130, 218} << true;
    QTest::newRow("bar under white text") << TRgb{48, 140, 198} << TRgb{255, 255, 255} << false;
    QTest::newRow("bar under black text") << TRgb{20, 60, 110} << TRgb{0, 0, 0} << false;
    QTest::newRow("placeholder on dark base") << TRgb{20, 20, 20} << TRgb{35, 35, 35} << false;
    QTest::newRow("placeholder on white") << TRgb{200, 200, 200} << TRgb{255, 255, 255} << false;
}

void LegibilityTest::ContrastingShade() {
    QFETCH(TRgb, moving);
    QFETCH(TRgb, fixed);
    QFETCH(bool, kept);
    const TRgb shown = tarnwick::ContrastingShade(moving, fixed);
    QCOMPARE(shown == moving, kept);
    QVERIFY2(ContrastRatio(shown, fixed) >= kReadableContrast,
             qPrintable(QString::number(ContrastRatio(shown, fixed))));
    // No more than needed: halfway back toward the colour given falls short.
    const TRgb half{(shown.Red + moving.Red) / 2, (shown.Green + moving.Green) / 2,
                    (shown.Blue + moving.Blue) / 2};
    if (!kept) QVERIFY(ContrastRatio(half, fixed) < kReadableContrast);
}

void LegibilityTest::PlaceholderAndSelectionBarReadOnASparseDarkPalette() {
    const TPaletteGuard dark(SparseDarkPalette());
    TEditFixture f;
    f.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));

    const QPalette field = Control<QLineEdit>(*f.Form, "SearchEdit")->palette();
    const QColor hint = field.color(QPalette::PlaceholderText);
    QCOMPARE(hint.alpha(), 255);
    const double hintRatio = ContrastRatio(Rgb(hint), Rgb(field.color(QPalette::Base)));
    QVERIFY2(hintRatio >= kReadableContrast, qPrintable(QString::number(hintRatio)));
    QVERIFY(hint != field.color(QPalette::Text));  // still a placeholder, dimmer than typed text

    // The focused caption, with the focus in the tree and elsewhere.
    f.FocusCell("Webmail", 0);
    const TProbeDelegate probe(*View(*f.Form));
    const QPalette cell = probe.CellPalette(f.Index("Webmail"));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const double ratio = ContrastRatio(Rgb(cell.color(group, QPalette::HighlightedText)),
                                           Rgb(cell.color(group, QPalette::Highlight)));
        QVERIFY2(ratio >= kReadableContrast, qPrintable(QString::number(ratio)));
    }
    QCOMPARE(cell.color(QPalette::HighlightedText), QColor(Qt::white));  // the bar gives way, not the text
}

// Closing the window while a changed base is locked says why it stays; the whole text is in sight.
void LegibilityTest::LockMessageIsShownWhole() {
    TEditFixture f;
    f.Form->resize(600, 400);
    f.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
    f.Form->MarkModified();
    QTest::keyClick(f.Form.get(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(f.Form->IsLocked());
    QVERIFY(!f.Form->close());
    QApplication::processEvents();
    auto* message = Control<QLabel>(*f.Form, "LockMessage");
    QVERIFY(message->isVisible());
    QVERIFY(!message->text().isEmpty());
    QVERIFY2(
        message->height() >= message->heightForWidth(message->width()),
        qPrintable(QString("%1 < %2").arg(message->height()).arg(message->heightForWidth(message->width()))));
    const QRect shown(message->mapTo(f.Form.get(), QPoint(0, 0)), message->size());
    QVERIFY(f.Form->rect().contains(shown));
}

QTEST_MAIN(LegibilityTest)
#include "legibility_test.moc"
