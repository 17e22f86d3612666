#pragma once
// Long work over the database shown (the long work's hook, core/longwork.h,
// installed from app/links.cpp): the busy pointer and a line over the main
// window's status bar with how far the work is ("Przeliczanie sald
// dokumentów kasowych: 120 000 dokumentów..."), and between the work's
// slices one turn of the event loop, so that the windows paint and the
// desktop sees the program answer. Nothing the user does meanwhile starts
// anything: the user's input and a window's close are thrown away (a key
// told first to a step that watches for Escape, controls/escapewatch.h), as during
// a wait for another station (controls/databasewait.h), and timers' ticks
// are held back (a timer's tick comes again after its interval). A queued
// call or a repaint that reads meets the connection refused (DatabaseYield)
// and leaves its work for later as when another station holds the file.
#include <QString>
#include <QtGlobal>

namespace lumo {

// The status line's text for work `what` that did `done` of `total` (-1:
// not known) documents.
QString LongWorkText(const QString &what, qint64 done, qint64 total);
// The hook itself.
void ShowLongWork(const QString &what, qint64 done, qint64 total);
// The long work's line while its work is on (empty: none): the line a wait
// for another station or a list's rows leave when they are over.
QString LongWorkLineShown();

} // namespace lumo
