/*
 * Implements the scripted desktop's queue of planned questions. Each expect call appends a Plan
 * carrying the caller's source location, and each question the code asks goes through take, which
 * checks it against the front of the queue. The override then turns a match into the planned
 * answer, or a mismatch into a failure plus escapeAnswer's answer or an empty or false result.
 * Failures go to the failure sink when one is set, otherwise to QTest at the plan's location, so
 * the report points at the expect line in the test. Shell, program and mail calls are not planned
 * but recorded in public lists.
 */
#include "scripteddesktop.h"

#include <QTest>

using namespace lumo;

namespace lumotest {

namespace {

// An empty title is compared and shown as the program's title, so a plan with an empty title
// matches a box titled with the program's name, and the reverse.
QString shown(const QString &title) { return title.isEmpty() ? Desktop::programTitle() : title; }

const char *answerName(MsgAnswer a)
{
    switch (a) {
    case MsgAnswer::Ok: return "Ok";
    case MsgAnswer::Cancel: return "Cancel";
    case MsgAnswer::Abort: return "Abort";
    case MsgAnswer::Retry: return "Retry";
    case MsgAnswer::Ignore: return "Ignore";
    case MsgAnswer::Yes: return "Yes";
    case MsgAnswer::No: return "No";
    }
    return "?";
}

} // namespace

// Installs itself on construction and keeps the door it replaced, to put it back in the
// destructor.
ScriptedDesktop::ScriptedDesktop() { m_previous = setDesktop(this); }

ScriptedDesktop::~ScriptedDesktop()
{
    // With a sink the leftover plans are always reported; without one, a test that has already
    // failed gets no second failure for questions it never reached.
    if (m_sink || !QTest::currentTestFailed())
        verifyDone();
    setDesktop(m_previous);
}

ScriptedDesktop &ScriptedDesktop::plan(Plan p)
{
    m_plans.append(std::move(p));
    return *this;
}

ScriptedDesktop &ScriptedDesktop::expectMessage(const QString &text, const QString &title, MsgAnswer answer, Loc loc)
{
    return plan({Kind::Message, text, title, answer, {}, false, {}, loc});
}

ScriptedDesktop &ScriptedDesktop::expectInput(const QString &prompt, const QString &title, const QString &answer,
                                              Loc loc)
{
    return plan({Kind::Input, prompt, title, MsgAnswer::Ok, answer, false, {}, loc});
}

ScriptedDesktop &ScriptedDesktop::expectInputCancel(const QString &prompt, const QString &title, Loc loc)
{
    return plan({Kind::Input, prompt, title, MsgAnswer::Cancel, {}, true, {}, loc});
}

ScriptedDesktop &ScriptedDesktop::expectOpenFile(const QString &answer, Loc loc)
{
    // cancel is set from an empty answer, but the picker overrides return answerText either way,
    // so the empty string is what the caller gets back.
    return plan({Kind::OpenFile, {}, {}, MsgAnswer::Ok, answer, answer.isEmpty(), {}, loc});
}

ScriptedDesktop &ScriptedDesktop::expectSaveFile(const QString &answer, Loc loc)
{
    return plan({Kind::SaveFile, {}, {}, MsgAnswer::Ok, answer, answer.isEmpty(), {}, loc});
}

ScriptedDesktop &ScriptedDesktop::expectFolder(const QString &answer, Loc loc)
{
    return plan({Kind::Folder, {}, {}, MsgAnswer::Ok, answer, answer.isEmpty(), {}, loc});
}

ScriptedDesktop &ScriptedDesktop::expectPrinter(const QString &answer, Loc loc)
{
    return plan({Kind::Printer, {}, {}, MsgAnswer::Ok, answer, answer.isEmpty(), {}, loc});
}

static QString describe(int kind, const QString &text, const QString &title)
{
    // Indexed by the Kind enumerator's position, so these names must stay in the same order as
    // Kind; only Message and Input (0 and 1) show text and title.
    static const char *names[] = {"message",       "input box",       "open-file picker", "save-file picker",
                                  "folder picker", "printer chooser", "colour picker"};
    QString s = QString::fromLatin1(names[kind]);
    if (kind <= 1)
        s += QStringLiteral(" \"%1\" titled \"%2\"").arg(text, shown(title));
    return s;
}

void ScriptedDesktop::fail(const QString &message, const char *file, int line)
{
    const QString full = QStringLiteral("ScriptedDesktop: ") + message;
    if (m_sink)
        m_sink(full);
    else
        QTest::qFail(full.toUtf8().constData(), file, line);
}

const ScriptedDesktop::Plan *ScriptedDesktop::take(Kind kind, const QString &asked, const QString &text,
                                                   const QString &title)
{
    const QString actual = describe(int(kind), text, title);
    // With nothing planned there is no plan location, so this failure points at this file.
    if (m_plans.isEmpty()) {
        fail(QStringLiteral("unplanned question\n   asked: %1").arg(actual)
                 + (asked.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(asked)),
             __FILE__, __LINE__);
        return nullptr;
    }
    const Plan &p = m_plans.first();
    const QString expected = describe(int(p.kind), p.text, p.title);
    // The failures below are reported at the expect call that made the plan rather than in this
    // file.
    const char *file = p.loc.file_name();
    const int line = int(p.loc.line());
    if (p.kind != kind) {
        // The plan stays: the question asked is the surprise, not the plan.
        fail(QStringLiteral("question out of plan\n   planned: %1\n   asked:   %2").arg(expected, actual), file, line);
        return nullptr;
    }
    // The plan is copied into m_current before the text check, so a plan whose text differs is
    // still used up; the returned pointer refers to that copy and is only good until the next
    // take.
    m_current = m_plans.takeFirst();
    if ((kind == Kind::Message || kind == Kind::Input)
        && (m_current.text != text || shown(m_current.title) != shown(title))) {
        fail(QStringLiteral("question differs from plan\n   planned: %1\n   asked:   %2").arg(expected, actual), file,
             line);
        return nullptr;
    }
    return &m_current;
}

MsgAnswer ScriptedDesktop::message(const MessageRequest &r)
{
    messages.append(r);
    // Recorded before the check, so messages holds every message asked, whether or not it matched.
    const Plan *p = take(Kind::Message, QString(), r.text, r.title);
    if (!p)
        return escapeAnswer(r.buttons);
    // A planned answer that is not one of the box's buttons fails at the plan's location and falls
    // back to escapeAnswer.
    if (!buttonsOffer(r.buttons, p->answer)) {
        fail(QStringLiteral("planned answer %1 is not a button of message \"%2\"")
                 .arg(QLatin1String(answerName(p->answer)), r.text),
             p->loc.file_name(), int(p->loc.line()));
        return escapeAnswer(r.buttons);
    }
    return p->answer;
}

bool ScriptedDesktop::inputBox(const QString &prompt, const QString &title, QString &text, QWidget *)
{
    const Plan *p = take(Kind::Input, QString(), prompt, title);
    // A mismatch and a planned cancel both leave text untouched and return false.
    if (!p || p->cancel)
        return false;
    text = p->answerText;
    return true;
}

QString ScriptedDesktop::openFile(const FileRequest &r)
{
    fileRequests.append(r);
    // The dialog title only labels an unplanned question in the failure message; pickers are
    // matched by kind alone.
    const Plan *p = take(Kind::OpenFile, r.title);
    return p ? p->answerText : QString();
}

QString ScriptedDesktop::saveFile(const FileRequest &r)
{
    fileRequests.append(r);
    const Plan *p = take(Kind::SaveFile, r.title);
    return p ? p->answerText : QString();
}

QString ScriptedDesktop::browseFolder(const QString &title, const QString &, QWidget *)
{
    const Plan *p = take(Kind::Folder, title);
    return p ? p->answerText : QString();
}

QString ScriptedDesktop::choosePrinter(const QString &current, QWidget *)
{
    // The current printer serves only as the label of an unplanned question.
    const Plan *p = take(Kind::Printer, current);
    return p ? p->answerText : QString();
}

bool ScriptedDesktop::chooseColor(QColor &, QWidget *)
{
    // Nothing in this class plans a Color, so here the question fails as unplanned or out of plan;
    // the plan is ignored and false is returned either way.
    take(Kind::Color, QString());
    return false;
}

bool ScriptedDesktop::shellOpen(const QString &target)
{
    opened.append(target);
    // Only mailto: targets, in any letter case, are handed to mailDoor; every other target gets
    // shellOpenResult.
    if (mailDoor && target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return mailDoor->shellOpen(target);
    return shellOpenResult;
}

void ScriptedDesktop::openDocument(const QString &path, std::function<void()> failed)
{
    // Without documentDoor the base Desktop opens the document, and the path is not added to
    // opened.
    if (!documentDoor) {
        lumo::Desktop::openDocument(path, std::move(failed));
        return;
    }
    opened.append(path);
    documentDoor->openDocument(path, std::move(failed));
}

bool ScriptedDesktop::startProgram(const QString &program, const QStringList &args, const QString &workDir)
{
    started.append({program, args, workDir});
    return shellOpenResult;
}

bool ScriptedDesktop::sendMail(const QString &to, const QString &subject, const QString &body,
                               const QStringList &attachments)
{
    // Recorded even when handed on, so mails lists every mail whether or not mailDoor sent it.
    mails.append({to, subject, body, attachments});
    if (mailDoor)
        return mailDoor->sendMail(to, subject, body, attachments);
    return shellOpenResult;
}

void ScriptedDesktop::verifyDone()
{
    for (const Plan &p : std::as_const(m_plans))
        fail(QStringLiteral("planned question never asked\n   planned: %1").arg(describe(int(p.kind), p.text, p.title)),
             p.loc.file_name(), int(p.loc.line()));
    // Cleared after reporting, so a later call, such as the destructor's, does not report the same
    // plans again.
    m_plans.clear();
}

} // namespace lumotest
