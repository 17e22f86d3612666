#pragma once
// Inside the Qt door: the pieces it is built from, open to the platform tests.
// Nothing outside src/platform and tests/platform includes this header.
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/desktop.h"

class QAbstractProxyModel;
class QDialog;
class QFileDialog;
class QMessageBox;
class QObject;

namespace lumo::detail {

// The message box a request asks for, built but not shown: title (the
// program's title when the request has none), icon, buttons in the old order,
// default and escape buttons, the text shown as plain text.
std::unique_ptr<QMessageBox> buildMessageBox(const MessageRequest &r);
// The answer of a box after exec(): the clicked button, or escapeAnswer().
MsgAnswer answerOf(const QMessageBox &box, MsgButtons buttons);

// The printer chooser: the installed printers, then PdfPrinter; the current
// printer (else the system's default) preselected. The combo is "cboDrukarka".
std::unique_ptr<QDialog> buildPrinterChooser(const QString &current, const QStringList &printers, QWidget *owner);

// The file dialogs are Qt's own, whatever the desktop: their texts and the
// date column follow the program's Polish locale, not the machine's. The proxy
// shows a file system model's dates in the default locale's short format.
QAbstractProxyModel *makePolishDatesProxy(QObject *parent);
// A file dialog of the given modes, built but not shown.
std::unique_ptr<QFileDialog> buildFileDialog(QWidget *owner, const QString &title, const QString &start,
                                             const QString &filter, bool save, bool folder);

// The URL shellOpen hands to the desktop: a URL with a scheme (http:, mailto:,
// file:, ...) as written, encoded where needed; "www." as http; anything else
// a local path, made absolute.
QUrl urlFor(const QString &target);

// The xdg-email arguments of a mail. Empty when the mail cannot be sent as
// asked: an attachment that is not a file, or an address that is not plain
// (IsPlainMailAddress: no link, option or list). Addresses may be separated
// by ';' or ','. Files whose names xdg-email cannot hand on whole (a comma,
// a quote, a backslash) go as encoded file: links of a mailto: argument.
QStringList mailArguments(const QString &to, const QString &subject, const QString &body,
                          const QStringList &attachments);

// Reads a keyboard LED from a folder laid out like /sys/class/leds
// ("input3::capslock/brightness"); true when any keyboard has it lit, false
// when it is off or unknown. Insert is not an LED and always reads false here.
bool ledState(const QString &ledsFolder, KeyState k);

// How the door starts programs and opens URLs. Tests replace them so that
// nothing leaves the process; each setter returns the previous function, and
// an empty function restores the real one.
using Launcher = std::function<bool(const QString &program, const QStringList &args, const QString &workDir)>;
using UrlOpener = std::function<bool(const QUrl &url)>;
Launcher setLauncher(Launcher f);
UrlOpener setUrlOpener(UrlOpener f);

} // namespace lumo::detail
