#include "gui/platform/colour_scheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <memory>
#include <optional>

namespace tarnwick {

namespace {

struct TDesktopLook {
    QString Style;
    QPalette Palette;
};

// Fusion draws from the palette alone, so the program's palettes look the same on every desktop.
constexpr char kOwnStyle[] = "Fusion";

QPalette LightPalette() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(kOwnStyle));
    return fusion ? fusion->standardPalette() : QPalette(Qt::white);
}

QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::ToolTipBase, QColor(53, 53, 53));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Mid, QColor(90, 90, 90));
    dark.setColor(QPalette::Dark, QColor(30, 30, 30));
    return dark;
}

void SetStyle(const QString& name) {
    if (QApplication::style()->name().compare(name, Qt::CaseInsensitive) != 0) QApplication::setStyle(name);
}

}  // namespace

void ApplyColourScheme(TColourScheme scheme) {
    static std::optional<TDesktopLook> desktop;
    if (!desktop) {
        if (scheme == TColourScheme::Desktop) return;  // nothing changed yet: the desktop's look stays live
        desktop = TDesktopLook{QApplication::style()->name(), QApplication::palette()};
    }
    switch (scheme) {
        case TColourScheme::Desktop:
            SetStyle(desktop->Style);
            QApplication::setPalette(desktop->Palette);
            break;
        case TColourScheme::Light:
            SetStyle(kOwnStyle);
            QApplication::setPalette(LightPalette());
            break;
        case TColourScheme::Dark:
            SetStyle(kOwnStyle);
            QApplication::setPalette(DarkPalette());
            break;
    }
    // Qt tells the windows only once its event loop runs; a window that derives colours of its own from
    // the palette hears of it now.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent changed(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(window, &changed);
    }
}

}  // namespace tarnwick
