#pragma once
// The filter chooser "Wybierz filtr": lists the stored filters of one list
// window's section, applies the chosen one to that window (OK closes,
// "Zastosuj" stays), deletes one after asking, and opens the filter editor
// for a new filter or to change the chosen one. A stored filter that does
// not fit the list is refused with a message and the list stays as it was.
#include <QDialog>
#include <QPointer>
#include <functional>

class QListWidget;
class QPushButton;

namespace lumo {

class ListWindow;
class dlgFiltrEdycja;

class dlgFiltrUstaw : public QDialog {
    Q_OBJECT
public:
    explicit dlgFiltrUstaw(ListWindow &target, QWidget *parent = nullptr);

    // Refills the list from the store and sets the buttons.
    void RefreshFiltr();
    QString currentName() const;
    bool setCurrentName(const QString &name);

    // Applies the chosen filter; true when the window took it.
    bool cmdZastosuj_Click();
    bool cmdOK_Click();
    void cmdNowy_Click();
    void cmdPopraw_Click();
    void cmdUsun_Click();

    // How the editor is shown (tests fill it in instead of a modal loop).
    using EditorRunner = std::function<void(dlgFiltrEdycja &)>;
    static EditorRunner setEditorRunner(EditorRunner runner);

    QListWidget *lstFiltr = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdZastosuj = nullptr;
    QPushButton *cmdAnuluj = nullptr;
    QPushButton *cmdNowy = nullptr;
    QPushButton *cmdPopraw = nullptr;
    QPushButton *cmdUsun = nullptr;

private:
    void edit(bool isNew);
    ListWindow *m_target = nullptr;
    QPointer<QWidget> m_targetWidget;
};

// The filter command: shows the chooser modally for target; returns when it closes.
void ShowFilterChooser(ListWindow &target, QWidget *owner = nullptr);

} // namespace lumo
