#pragma once
// The dictionary windows: one window class for the six dictionaries, driven
// by their descriptions (slownik.h): the entry list on the left, the entry's
// fields in the frame "Właściwości" on the right, and Nowy, Usuń, Zapisz,
// Anuluj and Zamknij below. The accounting periods window adds the proposal
// of the next period; the accounting markers window edits the markers of one
// program code. Reading, saving and deleting go through the procedures of
// slownik.h on the session's database.
#include <QHash>
#include <QVariant>
#include <QWidget>

#include "engine/contractors/slownik.h"
#include "controls/windows.h"

class QGroupBox;
class QPushButton;

namespace lumo {

class KvlList;

class SlownikOkno : public QWidget, public BaseChangeable {
    Q_OBJECT
public:
    SlownikOkno(const SlownikOpis &opis, QWidget *parent = nullptr);

    const SlownikOpis &opis() const { return m_opis; }
    KvlList *lista() const { return m_lista; }
    QGroupBox *fraWlas() const { return m_fra; }
    QWidget *pole(const QString &kontrolka) const { return m_pola.value(kontrolka); }
    QPushButton *cmdNowy() const { return m_cmdNowy; }
    QPushButton *cmdUsun() const { return m_cmdUsun; }
    QPushButton *cmdZapisz() const { return m_cmdZapisz; }
    QPushButton *cmdAnuluj() const { return m_cmdAnuluj; }
    QPushButton *cmdZamknij() const { return m_cmdZamknij; }

    // The entry with unsaved changes (the Save button is enabled).
    bool zmieniony() const;
    // A new entry is being entered (frame "Nowy wpis").
    bool nowyWpis() const;

    // Shows the entry the list has selected.
    void Odczyt();
    // Saves the entry; true when it was written.
    bool Zapisz();
    // Deletes the entry shown (a new entry is only dropped).
    void Usun();
    void Nowy();
    void Anuluj();

    void BaseChange() override;

protected:
    virtual void ustawienie();
    // The key columns of the entry a list key stands for.
    virtual QVariantList kluczListy(const QVariant &listKey) const;
    // The entry's values as the fields hold them.
    virtual SlownikWartosci wartosci() const;
    // After "Nowy" has emptied the fields.
    virtual void poNowym() {}
    void closeEvent(QCloseEvent *e) override;

    void wyczysc();
    void zmiana();
    void wybierzPierwszy();
    QString m_program;

private:
    void onLista();
    void pokazWartosci(const SlownikWartosci &v);
    void przywrocWybor();
    // After a save or delete refused because another station deleted or
    // changed the entry: the list read again (new names shown, deleted
    // entries gone). Typed changes stay shown with the entry they were typed
    // for (saving them is refused again: nothing is overwritten); without
    // them the entry is read again, or its neighbour when it is gone.
    void odczytajPonownie();
    bool m_konflikt = false; // the last save was refused: the entry changed elsewhere
    // While the window closes, a refused save says nothing itself: its text
    // goes into the one question whether to close without the changes.
    bool m_zamykanie = false;
    QString m_konfliktTekst;

    const SlownikOpis &m_opis;
    KvlList *m_lista = nullptr;
    QGroupBox *m_fra = nullptr;
    QHash<QString, QWidget *> m_pola;
    QPushButton *m_cmdNowy = nullptr;
    QPushButton *m_cmdUsun = nullptr;
    QPushButton *m_cmdZapisz = nullptr;
    QPushButton *m_cmdAnuluj = nullptr;
    QPushButton *m_cmdZamknij = nullptr;
    QVariant m_pokazany; // the list key of the entry shown (invalid: none)
    RowImage m_odczyt;   // its stored row as read: the save and Usuń check it
};

// The accounting periods: "Nowy" proposes the period after the latest one.
class OknoOkresy : public SlownikOkno {
    Q_OBJECT
public:
    explicit OknoOkresy(QWidget *parent = nullptr);
    void NastepnyOkres();

protected:
    void poNowym() override;
};

// The accounting markers of one program code ("LU" after every set-up).
class OknoWyrozniki : public SlownikOkno, public ProgramMarkersWindow {
    Q_OBJECT
public:
    explicit OknoWyrozniki(QWidget *parent = nullptr);
    void UstawProgram(const QString &indprg, const QString &title) override;
    QString program() const { return m_program; }

protected:
    void ustawienie() override;
    SlownikWartosci wartosci() const override;
};

// A new dictionary window of that design name ("sloSWGKO"), not yet shown;
// nullptr for an unknown name.
SlownikOkno *SlownikUtworz(const QString &okno, QWidget *owner = nullptr);
// The menu's way: the loaded window is brought up again (the markers window
// reset to this program's markers), else a new one is shown, modeless over
// owner.
SlownikOkno *SlownikOtworz(const QString &okno, QWidget *owner);
// The contractor card's way: a fresh window shown modally (SlownikShow).
void SlownikPokazModalnie(const QString &okno, QWidget *owner, const QString &program = QString());

} // namespace lumo
