#pragma once
// TForm4, the password prompt for opening and for deleting a base. Enter anywhere in it means OK.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwick {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    void MakeToOpen();
    void MakeToDelete();

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    // The dialog sees every key before its controls (FormKeyDown).
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tarnwick
