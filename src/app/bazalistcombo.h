#pragma once
// The handy list over the main window's database combo (a KvlCombo): the
// main window makes one of these for cmbBaza, or derives from it to switch
// its menus.
#include "app/bazalista.h"

namespace lumo {

class KvlCombo;

class KvlComboBaseListHost : public BaseListHost {
public:
    explicit KvlComboBaseListHost(KvlCombo *combo) : m_combo(combo) {}
    KvlCombo *combo() const { return m_combo; }

    bool comboExists(const QString &path) const override;
    void comboAddEntry(const QString &path, const QString &text) override;
    void comboClear() override;
    QString comboValue() const override;
    void comboSetValue(const QString &path) override;
    QString comboText() const override;
    // A text no entry shows keeps the current selection.
    void comboSetText(const QString &text) override;
    int comboIndex() const override;
    void comboSetBlockClick(bool block) override;
    // The first panel of the main window's status bar.
    void statusText(const QString &text) override;

private:
    KvlCombo *m_combo;
};

} // namespace lumo
