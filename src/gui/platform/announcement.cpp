#include "gui/platform/announcement.h"

#include <QWidget>

#include "gui/platform/accessible_role.h"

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
        SetAccessibleRole(*this, QAccessible::Notification);
        hide();
    }
};

TAnnouncement* AnnouncementOf(const QWidget& inWindow) {
    return inWindow.window()->findChild<TAnnouncement*>(kObjectName, Qt::FindDirectChildrenOnly);
}

}  // namespace

void Announce(QWidget& inWindow, const QString& text) {
    if (text.isEmpty()) return;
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
