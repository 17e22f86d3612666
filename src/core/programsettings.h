#pragma once
// What the program reads from its settings key once at start and keeps for the
// whole process: the suite's folders and the program options (all text), and
// the cache of remembered choices written back at exit.
#include <QString>
#include <QStringList>

namespace lumo {

struct ProgramSettings {
    QString keyPath; // the program key: the suite key + "\" + the title

    // The seven folders, named after their values in the program key.
    QString folderBaza;      // "Folder baza"
    QString folderArchiwum;  // "Folder archiwum"
    QString folderRoboczy;   // "Folder roboczy"
    QString folderPomoc;     // "Folder pomoc"
    QString folderDokumenty; // "Folder dokumenty"
    QString folderRaport;    // "Folder raport"
    QString folderPakiet;    // "Folder pakiet"

    QString popraw2Click;             // "Popraw2Click"
    QString nieZamykaj;               // "Nie zamykaj"
    QString bezMapi;                  // "Bez MAPI"
    QString autoRefresh;              // "Auto Refresh"
    QString rozmiarCzcionkiKartoteki; // "Rozmiar czcionki kartoteki"
    QString rozmiarCzcionkiSlownika;  // "Rozmiar czcionki slownika"
    QString rozmiarMdi;               // "Rozmiar MDI"
    QString kolorTla;                 // "Kolor tla", set by the start sequence
};

// The process's one record.
ProgramSettings &Program();

// Remembered choices read once per process (two parallel lists; entry 0 is
// always "Zapisz przy wyjsciu"; entries are only appended; names exact).
struct ParProgCacheData {
    QStringList names;
    QStringList values;
};
ParProgCacheData &ParProgCache();

// The program's title, the last name of its settings key.
inline QString ProgramTitle() { return QStringLiteral("Lumo"); }
// "major.minor.revision" without padding.
QString ProgramVersion();

// The configured addresses for error reports and for questions (settings of
// the program key, with our defaults written back on first read).
QString ErrorReportAddress();
QString SupportAddress();

} // namespace lumo
