#pragma once
// The about box "O programie": the program's name within the suite, its
// version, its icon and the link to the program's web page.
#include <QDialog>
#include <QPixmap>

#include "core/reg.h" // ProgramWebPage

class QLabel;
class QPushButton;

namespace lumo {

// The maker's name (a setting of the program key, our default written back on
// first read); the web page is core's ProgramWebPage.
QString MakerName();
// "major.minor.revision" of the program, each a plain decimal number.
QString AboutVersionText();

// The icon of a program of the suite by its two-letter code ("LU": this
// program); a null pixmap for an unknown code.
QPixmap SuiteProgramIcon(const QString &code);

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *owner = nullptr);

    QLabel *picIcon = nullptr;
    QLabel *labTitle = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *labKorvel = nullptr;
    QLabel *labNotice = nullptr;
    QPushButton *cmdOK = nullptr;

    void labKorvel_Click();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

} // namespace lumo
