#pragma once
// The error dialog dlgError ("Błąd programu") and the error log "Error.log".
// ErrorReport hands every trapped failure to the installed reporter; the
// program installs ShowErrorDialog with InstallErrorDialog() at start. The
// dialog shows a Polish explanation looked up in "Errormsg.txt" and, on
// demand, the number, source and description; closing it stores the log
// option and, when ticked, appends the error to "Error.log".
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "core/apperror.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lumo {

// "DAO" for the database engine, "Program" for our own code, else the source.
QString ErrorSection(const QString &source);
// The explanation of an error from "Errormsg.txt", or the fall-back texts.
QString ErrorPolski(const QString &section, long number);
// Where "Errormsg.txt" is looked for: "Folder pakiet", else the program's folder.
QString ErrorFolder();
QString ErrorMsgPath();
// Where "Error.log" is written: beside "Errormsg.txt" when that folder can be
// written, else the user's data folder.
QString ErrorLogPath();
// Replaces the values of passwords and keys ("pwd=...", "PRAGMA key='...'")
// with "***", so no secret reaches the dialog, the log or a mail.
QString HideSecrets(QString text);

class dlgError : public QDialog {
    Q_OBJECT
public:
    explicit dlgError(QWidget *parent = nullptr);

    // Fills the dialog for the error of the procedure named label.
    void Fill(const QString &label, const AppError &e);
    // Appends the shown error to "Error.log" (a section per error): its bytes
    // go after the log's, which stay untouched, in the log's own encoding.
    void WriteErrorLog();
    void WriteErrorLog(const QDateTime &now);

    // The failing procedure's label.
    QString errFunkcja;

    // Handlers of the buttons.
    void cmdOK_Click();
    void cmdPrzerwij_Click();
    void cmdSzczegol_Click();
    void cmdWyslij_Click();

    // What the boxes hold (the error mail takes them from here).
    QString ErrorNumberText() const;
    QString ErrorSourceText() const;
    QString ErrorPolskiText() const;
    QString ErrorOpisText() const;

    // The error mail (core/supportmail.h): by default the boxes' texts go to
    // the error-report address, "Error.log" attached; the dialog stays open.
    // An empty function puts the default back.
    using ErrorMailSender = std::function<void(dlgError &)>;
    static ErrorMailSender setErrorMailSender(ErrorMailSender fn);
    // How "&Przerwij" ends the process (at once, no window unloaded); tests
    // replace it.
    using Terminator = std::function<void()>;
    static Terminator setTerminator(Terminator fn);

    // How "Error.log" is read before an entry is added (nullopt: it cannot be
    // read); tests replace it to play a log that is writable but unreadable.
    using LogReader = std::function<std::optional<QByteArray>(const QString &path)>;
    static LogReader setLogReader(LogReader fn);

    // Twips to pixels on this dialog's screen.
    int tw(int twips) const;

public slots:
    void done(int r) override;

private:
    void Unload();
    void placeAt(QWidget *w, int left, int top, int width, int height);

    QPlainTextEdit *txtErrorPolski;
    QPushButton *cmdOK;
    QPushButton *cmdPrzerwij;
    QPushButton *cmdSzczegol;
    QPushButton *cmdWyslij;
    QCheckBox *cbrejestr;
    QLabel *labErrorNumber;
    QLineEdit *txtErrorNumber;
    QLabel *labErrorSource;
    QLineEdit *txtErrorSource;
    QPlainTextEdit *txtErrorOpis;
    bool m_unloaded = false;
};

// Builds the dialog filled for the error, not yet shown.
std::unique_ptr<dlgError> MakeErrorDialog(const QString &label, const AppError &e, QWidget *owner = nullptr);
// Shows it modally over the main window (or the active one). A refusal the
// user mends or waits out (IsPlainRefusal: another station holding the file
// or changing the data, a folder or file that cannot be written, a setting
// that cannot be stored) is told as a plain message instead, never offered
// for sending, and logged as LogRefusal logs it.
void ShowErrorDialog(const QString &label, const AppError &e);
// Writes a refusal told as a plain message to "Error.log" (its number, source
// and text under the procedure's label) when the user keeps the log
// ("Zapisuj błędy do pliku"); nothing otherwise. Never throws.
void LogRefusal(const QString &label, const AppError &e, const QDateTime &now = QDateTime::currentDateTime());
// Installs ShowErrorDialog as the program's error reporter.
void InstallErrorDialog();

} // namespace lumo
