#pragma once
// Slow work (a key derivation) off the window's thread, while a busy indicator shows and the window
// keeps painting.
#include <QString>
#include <functional>

class QWidget;

namespace tarnwick {

// Runs work on a thread of its own and waits for it with a modal busy indicator over parent, so no
// command of the window can run meanwhile. What work throws is thrown here.
void RunWithBusyIndicator(QWidget* parent, const QString& text, const std::function<void()>& work);
// Whether such work is running now (its indicator's event loop is turning).
bool BusyWorkRunning();

}  // namespace tarnwick
