#pragma once
// The program options of this workstation: read as the options dialog shows
// them, checked, saved into the program key (the folders also into the suite
// key) and into memory, and applied to the running program. No window here:
// the dialog and the tests share these procedures.
#include <QList>
#include <QString>

namespace lumo {

struct OpcjeProgramu {
    // Folders, in the order the dialog shows and checks them.
    QString folderPakiet;    // "Folder pakiet"
    QString folderBaza;      // "Folder baza"
    QString folderArchiwum;  // "Folder archiwum"
    QString folderRoboczy;   // "Folder roboczy"
    QString folderDokumenty; // "Folder dokumenty"
    QString folderPomoc;     // "Folder pomoc"

    QString kolorTla;          // "Kolor tla": colour number as decimal text
    QString zapiszPrzyWyjsciu; // "Zapisz przy wyjsciu": "1"/"0"
    QString instancje;         // "Instancje": "1"/"0"
    QString bezMapi;           // "Bez MAPI": the mail route
    QString popraw2Click;      // "Popraw2Click": "1"/"0"
    QString nieZamykaj;        // "Nie zamykaj": "1"/"0"
    QString autoRefresh;       // "Auto Refresh": whole minutes, "0" off
    QString czcionkaKartoteki; // "Rozmiar czcionki kartoteki"
    QString czcionkaSlownika;  // "Rozmiar czcionki slownika"
    QString rozmiarMdi;        // "Rozmiar MDI": "640x480", "800x600", "1024x768" or empty
    QString uzytkownik;        // "Uzytkownik": a user key or empty
    QString oknoStart;         // "Okno start": "Lumo", "Raport", "Kontrahenci" or empty
};

// One folder of the options: its field, value name, browse title and the
// message when it does not exist.
struct FolderOpcji {
    QString caption;     // "Folder programu"
    QString value;       // "Folder pakiet"
    QString browseTitle; // "Wybierz folder"
    QString message;     // "Błędny folder programu. ..."
    QString OpcjeProgramu::*member;
};
const QList<FolderOpcji> &FolderyOpcji();

// The options as the dialog opens them: the values held in memory, and from
// the settings "Kolor tla", "Zapisz przy wyjsciu", "Instancje", "Uzytkownik"
// and "Okno start" (a missing one is written with its default).
OpcjeProgramu OpcjeOdczyt();

// True when the folder exists; the empty text passes (no folder chosen).
bool FolderIstnieje(const QString &folder);
// The position in FolderyOpcji() of the first folder that does not exist; -1
// when all pass.
int OpcjeFolderBledny(const OpcjeProgramu &o);

// What the running program does with saved options; the main window installs
// its own (nothing happens without one).
class OpcjeOkno {
public:
    virtual ~OpcjeOkno() = default;
    virtual void UstawPlikPomocy() {}
    virtual void TimerSet(int minutes) { Q_UNUSED(minutes); }
    virtual void ResolutionSet(const QString &size) { Q_UNUSED(size); }
    virtual void GridRefreshAll() {}
};
OpcjeOkno &opcjeOkno();
// Installs w (not owned; nullptr restores the do-nothing one); returns the previous.
OpcjeOkno *setOpcjeOkno(OpcjeOkno *w);

// Saves and applies the options. The folders are checked first: with one
// that does not exist nothing is written and its position in FolderyOpcji()
// is returned. Otherwise every value is written and read back (a store that
// refuses throws Error, the values in memory stay as they were), the values
// held in memory are copied, and the help file, refresh timer, window size,
// disabled-field colour and grid fonts are applied; returns -1.
int OpcjeZapisz(const OpcjeProgramu &o);

} // namespace lumo
