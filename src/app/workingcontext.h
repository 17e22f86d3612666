#pragma once
// The working context: the current cash register with the rules the cash
// windows obey, the current month and year, and which sibling programs the
// open database holds. Filled when a database is opened, refreshed when the
// user, the register or the month changes; the register change is announced
// to the cash windows.
#include <QString>
#include <QtGlobal>

namespace lumo {

class KvlCombo;
using SelectorCombo = KvlCombo;

struct KasaRejestrData {
    qint32 indrka = 0; // 0: no register
    QString nazwa;
    QString waluta = QStringLiteral("PLN");
    bool AutoRaport = false;
    bool BlokPopraw = false;
    bool NumEdycja = false;
    bool NumAuto = false;
    qint16 StartKon = 0; // contractor group the picker starts on
};

struct OkresBiezacyData {
    qint16 miesiac = 0; // 0 when no period is chosen
    qint16 rok = 0;
};

struct PakietProgramyData {
    bool JestQB = false;
    bool JestVT = false;
    bool JestWN = false;
    bool JestXD = false;
    bool JestYC = false;
};

// The process's records; only the procedures below write them.
const KasaRejestrData &KasaRejestr();
const OkresBiezacyData &OkresBiezacy();
const PakietProgramyData &PakietProgramy();

// What the working context needs of the main window.
class WorkingContextView {
public:
    virtual ~WorkingContextView() = default;
    virtual SelectorCombo *registerCombo() = 0;
    virtual SelectorCombo *monthCombo() = 0;
    virtual void setCommandEnabled(const QString &name, bool on) = 0;
    virtual void setToolButtonEnabled(const QString &tooltip, bool on) = 0;
    virtual void runRegisterWizard() = 0;
};
void setWorkingContextView(WorkingContextView *view);
WorkingContextView *ContextView();

// After a database has been opened: combos, sibling programs, register, month.
void PrgBaseInit();
// The register list for the current user, set to the remembered register.
void KasaRejestrWczytaj();
// Reads the register chosen in the register combo into KasaRejestr.
void OdczytKasaRejestr();
void PrgSetUserRejestr();
// Reads the chosen register and tells the cash windows (throws what they throw).
void PrgRejestrChange();
// Reads the month chosen in the month combo into OkresBiezacy.
void OdczytMiesiac();
// True when a register is current; otherwise offers the register wizard.
bool SprawdzRejestr();
// The commands that a level with "D" may not use.
void PrgSetUser();
// The start windows the program options offer.
void OknoStartLista(SelectorCombo &combo);
// Back to no register, no month, no sibling programs (no database open).
void WorkingContextClear();

// Month and year of a month combo value ("3.2024"); 0 and 0 when it has no
// point at the second place or later.
void OkresParseValue(const QString &value, qint16 &month, qint16 &year);

} // namespace lumo
