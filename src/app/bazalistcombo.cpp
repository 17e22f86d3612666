/*
 * Adapts the main window's KvlCombo to BaseListHost so the handy-list functions can drive it,
 * using the database path as each item's value. Most methods forward directly to m_combo.
 */
#include "app/bazalistcombo.h"

#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"

namespace lumo {

bool KvlComboBaseListHost::comboExists(const QString &path) const { return m_combo->Exists(path); }

void KvlComboBaseListHost::comboAddEntry(const QString &path, const QString &text) { m_combo->AddEntry(path, text); }

void KvlComboBaseListHost::comboClear() { m_combo->Clear(); }

QString KvlComboBaseListHost::comboValue() const { return m_combo->Value().toString(); }

void KvlComboBaseListHost::comboSetValue(const QString &path) { m_combo->setValue(path); }

QString KvlComboBaseListHost::comboText() const { return m_combo->Text(); }

void KvlComboBaseListHost::comboSetText(const QString &text)
{
    // The text is set only when an item shows exactly that text, so a remembered name that is no
    // longer listed leaves the selection as it was.
    if (m_combo->findText(text, Qt::MatchExactly) >= 0)
        m_combo->setText(text);
}

int KvlComboBaseListHost::comboIndex() const { return m_combo->ListIndex(); }

void KvlComboBaseListHost::comboSetBlockClick(bool block) { m_combo->setBlockClick(block); }

// Progress goes to the program's StatusText.
void KvlComboBaseListHost::statusText(const QString &text) { StatusText(text); }

} // namespace lumo
