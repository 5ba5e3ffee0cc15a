#include "gui/platform/announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace tarnwick {

namespace {

constexpr char kObjectName[] = "Announcement";

// No size and nothing painted: it exists for the accessibility bus alone.
class TAnnouncement : public QWidget {
public:
    explicit TAnnouncement(QWidget* window) : QWidget(window) {
        setObjectName(kObjectName);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
        hide();
    }
};

class TAnnouncementAccessible : public QAccessibleWidget {
public:
    explicit TAnnouncementAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? widget()->accessibleName() : QString();
    }
};

QAccessibleInterface* AnnouncementFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || widget->objectName() != kObjectName || !dynamic_cast<TAnnouncement*>(widget))
        return nullptr;
    return new TAnnouncementAccessible(widget);
}

TAnnouncement* AnnouncementOf(const QWidget& inWindow) {
    return inWindow.window()->findChild<TAnnouncement*>(kObjectName, Qt::FindDirectChildrenOnly);
}

}  // namespace

void Announce(QWidget& inWindow, const QString& text) {
    if (text.isEmpty()) return;
    static const bool factory = (QAccessible::installFactory(&AnnouncementFactory), true);
    (void)factory;
    TAnnouncement* announcement = AnnouncementOf(inWindow);
    if (!announcement) announcement = new TAnnouncement(inWindow.window());
    // Shown anew, so a screen reader hears the same message a second time too.
    announcement->hide();
    announcement->setAccessibleName(text);
    announcement->show();
}

QString LastAnnouncement(const QWidget& inWindow) {
    const TAnnouncement* announcement = AnnouncementOf(inWindow);
    return announcement ? announcement->accessibleName() : QString();
}

}  // namespace tarnwick
