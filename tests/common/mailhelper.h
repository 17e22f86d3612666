#pragma once
// A stand-in for the desktop's mail helper (xdg-email): while it lives, a
// script of that name stands first on PATH; every run writes its arguments
// where the test reads them (calls()) and ends with the exit status given,
// as the real helper does: 0 when the mail program took the message, 3 when
// there is none.
//
//     lumotest::StandInMailHelper helper(3); // no mail program
//     ... the program sends a mail ...
//     QCOMPARE(helper.calls().size(), 1);
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace lumotest {

class StandInMailHelper {
public:
    explicit StandInMailHelper(int exitStatus);
    ~StandInMailHelper();
    StandInMailHelper(const StandInMailHelper &) = delete;
    StandInMailHelper &operator=(const StandInMailHelper &) = delete;

    bool isValid() const { return m_valid; }
    // The arguments of every run, in order.
    QList<QStringList> calls() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    bool m_valid = false;
};

} // namespace lumotest
