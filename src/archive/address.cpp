#include "archive/address.h"

#include <QList>
#include <QUrl>
#include <algorithm>

namespace vilt::archive {

namespace {

const QString kHidden = QStringLiteral("***");

// Every text the address could mean as its password, generously: a malformed address is
// read no better by libpq than here, and what it quotes of it is unknown.
QStringList passwordsIn(const QString& address) {
    QStringList found;
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const QString rest = scheme < 0 ? address : address.mid(scheme + 3);
    const qsizetype colon = rest.indexOf(u':');
    for (const qsizetype at : {rest.indexOf(u'@'), rest.lastIndexOf(u'@')})
        if (colon >= 0 && at > colon) found << rest.mid(colon + 1, at - colon - 1);
    for (qsizetype from = 0;
         (from = address.indexOf(QLatin1String("password="), from, Qt::CaseInsensitive)) >= 0;) {
        from += 9;
        qsizetype end = from;
        while (end < address.size() && address[end] != u'&' && !address[end].isSpace()) ++end;
        found << address.mid(from, end - from);
    }
    QStringList all;
    for (const QString& password : found) {
        if (password.isEmpty()) continue;
        all << password << QUrl::fromPercentEncoding(password.toUtf8());
    }
    all.removeAll(QString());
    all.removeDuplicates();
    // The longest first: a password that holds another is hidden whole.
    std::sort(all.begin(), all.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return all;
}

}  // namespace

QString withoutPassword(const QString& text, const QString& address) {
    QString shown = text;
    for (const QString& password : passwordsIn(address)) shown.replace(password, kHidden);
    return shown;
}

}  // namespace vilt::archive
