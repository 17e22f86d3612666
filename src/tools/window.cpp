// The small window offered when the tool starts without arguments: choose a
// file, then create a new database there or bring an existing one up to date.
#include "tools/zendor.h"

#include "platform/desktop.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace zendor {

namespace {

// Both the Utwórz and Aktualizuj buttons call run; they differ only in the flag passed on to
// Update as mustCreate.
class ZendorWindow : public QWidget {
public:
    ZendorWindow()
    {
        setObjectName(QStringLiteral("frmZendor"));
        setWindowTitle(QStringLiteral("Zendor - tworzenie i aktualizacja bazy danych"));
        m_path = new QLineEdit(this);
        m_path->setObjectName(QStringLiteral("txtPlik"));
        m_password = new QLineEdit(this);
        m_password->setObjectName(QStringLiteral("txtHaslo"));
        m_password->setEchoMode(QLineEdit::Password);
        auto *browse = new QPushButton(QStringLiteral("&Wybierz..."), this);
        browse->setObjectName(QStringLiteral("cmdWybierz"));
        auto *row = new QHBoxLayout;
        row->addWidget(m_path, 1);
        row->addWidget(browse);
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Plik bazy danych"), row);
        form->addRow(QStringLiteral("Hasło bazy"), m_password);
        auto *create = new QPushButton(QStringLiteral("&Utwórz"), this);
        create->setObjectName(QStringLiteral("cmdUtworz"));
        auto *update = new QPushButton(QStringLiteral("&Aktualizuj"), this);
        update->setObjectName(QStringLiteral("cmdAktualizuj"));
        auto *close = new QPushButton(QStringLiteral("Z&amknij"), this);
        close->setObjectName(QStringLiteral("cmdZamknij"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(create);
        buttons->addWidget(update);
        buttons->addWidget(close);
        auto *main = new QVBoxLayout(this);
        main->addLayout(form);
        main->addLayout(buttons);
        // Each lambda is connected with the window as its context, so the connections end together
        // with the window.
        connect(browse, &QPushButton::clicked, this, [this] { choose(); });
        connect(create, &QPushButton::clicked, this, [this] { run(true); });
        connect(update, &QPushButton::clicked, this, [this] { run(false); });
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        resize(560, 130);
    }

private:
    // Offers the current path as the starting name. An empty answer from the picker leaves the
    // field as it was, so cancelling keeps what was typed.
    void choose()
    {
        lumo::FileRequest r;
        r.title = QStringLiteral("Plik bazy danych");
        r.filter = QStringLiteral("Bazy danych (*.mdb);;Wszystkie pliki (*)");
        r.fileName = m_path->text();
        r.owner = this;
        QString f = lumo::desktop().saveFile(r);
        if (!f.isEmpty())
            m_path->setText(f);
    }

    // Both actions end in a message box: the Result's message, followed by its details after a
    // blank line when there are any. The icon is Information on success and Critical on failure.
    void run(bool create)
    {
        // The path as written: blanks may belong to the file's name.
        const QString path = m_path->text();
        // Only the check uses a trimmed copy: "  " is refused, while " a.mdb" goes to Update
        // unchanged.
        if (path.trimmed().isEmpty()) {
            lumo::MsgBox(QStringLiteral("Wybierz plik bazy danych."), lumo::MsgButtons::Ok, lumo::MsgIcon::Information,
                         QString(), 1, this);
            return;
        }
        // Without this check, Aktualizuj on a missing file would create it, because Update without
        // mustCreate builds a new database when the file does not exist.
        if (!create && !QFileInfo::exists(path)) {
            lumo::MsgBox(QStringLiteral("Plik %1 nie istnieje.").arg(path), lumo::MsgButtons::Ok,
                         lumo::MsgIcon::Exclamation, QString(), 1, this);
            return;
        }
        // The busy cursor covers only the Update call and is restored before the message box, so
        // the box is never shown under it.
        lumo::BusyCursor busy;
        Result r = Update(path, m_password->text(), create);
        busy.restore();
        QString text = r.message;
        if (!r.details.isEmpty())
            text += QStringLiteral("\n\n") + r.details.join(QLatin1Char('\n'));
        lumo::MsgBox(text, lumo::MsgButtons::Ok, r.ok ? lumo::MsgIcon::Information : lumo::MsgIcon::Critical, QString(),
                     1, this);
    }

    // Both fields are children of the window and are deleted with it.
    QLineEdit *m_path;
    QLineEdit *m_password;
};

} // namespace

// The window lives on this stack frame, and exec returns when the application's event loop ends,
// normally after the window is closed.
int RunWindow()
{
    lumo::Desktop::setProgramTitle(QStringLiteral("Zendor"));
    ZendorWindow w;
    w.show();
    return QApplication::exec();
}

} // namespace zendor
