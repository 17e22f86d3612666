/*
 * Takes the place of the program's desktop during control tests: constructing one installs it
 * through setDesktop and destruction reinstalls the desktop that was current before, so nested
 * instances must be destroyed in reverse order of creation. Messages are recorded and answered Ok.
 * Input boxes are recorded and answered according to inputOk and inputAnswer. File, folder and
 * printer choices return empty strings, the colour choice always yields one fixed colour, and
 * shell, program, key and mail calls report false.
 */
#pragma once
// A desktop for the control tests: records every message and input box and
// answers input boxes as planned.
#include "platform/desktop.h"

#include <QStringList>

class FakeDesktop : public lumo::Desktop {
public:
    FakeDesktop() { m_prev = lumo::setDesktop(this); }
    ~FakeDesktop() override { lumo::setDesktop(m_prev); }

    // Texts of every message in the order shown; a test reads them to check what the user was
    // told.
    QStringList messages;
    QStringList prompts;
    bool inputOk = true;
    QString inputAnswer;   // empty: keep the default text

    lumo::MsgAnswer message(const lumo::MessageRequest &r) override
    {
        messages << r.text;
        return lumo::MsgAnswer::Ok;
    }
    bool inputBox(const QString &prompt, const QString &title, QString &text, QWidget *) override
    {
        // Records title, prompt and the default text as they were before any answer, joined by
        // bars: title "Nazwa", prompt "Podaj" and default "x" give "Nazwa|Podaj|x".
        prompts << title + "|" + prompt + "|" + text;
        if (inputOk && !inputAnswer.isEmpty())
            text = inputAnswer;
        // With inputOk false, text is left untouched and false is returned, as for a cancelled
        // box.
        return inputOk;
    }
    QString openFile(const lumo::FileRequest &) override { return {}; }
    QString saveFile(const lumo::FileRequest &) override { return {}; }
    QString browseFolder(const QString &, const QString &, QWidget *) override { return {}; }
    QString choosePrinter(const QString &, QWidget *) override { return {}; }
    bool chooseColor(QColor &c, QWidget *) override
    {
        // A fixed, known colour, so a test can compare what the control stored against it.
        c = QColor(0x10, 0x20, 0x30);
        return true;
    }
    bool shellOpen(const QString &) override { return false; }
    bool startProgram(const QString &, const QStringList &, const QString &) override { return false; }
    bool keyState(lumo::KeyState) override { return false; }
    bool sendMail(const QString &, const QString &, const QString &, const QStringList &) override { return false; }

private:
    lumo::Desktop *m_prev = nullptr;
};
