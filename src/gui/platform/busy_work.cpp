#include "gui/platform/busy_work.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

namespace tarnwick {

namespace {

class TRefuseClose : public QObject {
public:
    explicit TRefuseClose(QObject& allowed) : allowed_(allowed) { qApp->installEventFilter(this); }
    ~TRefuseClose() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || watched == &allowed_) return false;
        event->ignore();
        return true;
    }

private:
    QObject& allowed_;
};

int busyWorkRunning = 0;  // on the window's thread only

}  // namespace

bool BusyWorkRunning() {
    return busyWorkRunning > 0;
}

void RunWithBusyIndicator(QWidget* parent, const QString& text, const std::function<void()>& work) {
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    ++busyWorkRunning;
    const std::unique_ptr<int, void (*)(int*)> running(&busyWorkRunning, [](int* count) { --*count; });
    // The work does not wait for the indicator to be made; whatever happens here, it is waited for.
    thread->start();
    const std::unique_ptr<QThread, void (*)(QThread*)> joined(thread.get(), [](QThread* t) { t->wait(); });
    QProgressDialog busy(text, QString(), 0, 0, parent);  // no range: a busy bar; no button: it cannot stop
    busy.setObjectName("BusyIndicator");
    busy.setWindowTitle("Tarnwick");
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setMinimumDuration(0);
    busy.setAutoClose(false);
    busy.setAutoReset(false);
    // The window's close button would end the window under the command that waits here.
    TRefuseClose refuseClose(busy);
    // Shown only when the work takes a moment, so a quick one does not flash a window.
    QTimer::singleShot(150, &busy, [&busy, &thread] {
        if (thread->isRunning()) busy.show();
    });
    if (thread->isRunning()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    busy.hide();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tarnwick
