/*
 * Checks the recipient text meant for a mail program: MailAddressRefusal splits it with
 * MailAddresses and tests each part with IsPlainMailAddress, which checks the local part one
 * character at a time through localChar and each dot-separated domain label through domainLabel.
 */
#include "platform/mailaddress.h"

#include <QRegularExpression>

namespace lumo {

namespace {

bool localChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('+')
           || c == QLatin1Char('-');
}

bool domainLabel(const QString &label)
{
    if (label.isEmpty() || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
        return false;
    for (QChar c : label)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            return false;
    return true;
}

} // namespace

bool IsPlainMailAddress(const QString &address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // An index of -1 means there is no "@", and 0 means an empty local part; any second "@" is
    // refused, so "a@b@c" fails, as does a text over 254 characters.
    if (at <= 0 || address.indexOf(QLatin1Char('@'), at + 1) >= 0 || address.size() > 254)
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.startsWith(QLatin1Char('-')) || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.'))
        || local.contains(QLatin1String("..")))
        return false;
    for (QChar c : local)
        if (!localChar(c))
            return false;
    if (domain.isEmpty())
        return false;
    // split keeps empty parts, so "a@b..pl" or "a@b." yields an empty label, which domainLabel
    // refuses.
    for (const QString &label : domain.split(QLatin1Char('.')))
        if (!domainLabel(label))
            return false;
    return true;
}

QStringList MailAddresses(const QString &to)
{
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    QStringList out;
    for (const QString &part : to.split(separators, Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

QString MailAddressRefusal(const QString &to)
{
    // Only the first refused address is named.
    for (const QString &a : MailAddresses(to))
        if (!IsPlainMailAddress(a))
            return QStringLiteral("Nieprawidłowy adres e-mail: „") + a
                   + QStringLiteral("”. Podaj sam adres, na przykład jan.kowalski@firma.pl, bez „mailto:”, spacji "
                                    "i dopisków po „?”. Wiadomość nie została przekazana do programu pocztowego.");
    return QString();
}

} // namespace lumo
