#pragma once
// The faults every front end that visits a meter must tell in the same words and code: the
// window's dial-up batch, the page «Обход», vilt-cli round, round --shared and the visit
// report. Each front end's test drives these rows through its own path against the virtual
// meter and expects these words.

#include <QList>
#include <QString>
#include <QStringList>

namespace vilt::test {

struct VisitFault {
    QString name;
    QString simFault;  // the virtual meter's --fault setting; empty: it answers everything
    bool inSession;    // the fault comes after the session opened: the report can meet it
    QString code;
    QString said;
    // What a visit that reads on after the fault (the report's profile) is told besides: the
    // meter gave no byte to any attempt, so nothing more was asked.
    QString afterwards;

    // The virtual meter's arguments for this fault.
    QStringList simArguments() const {
        return simFault.isEmpty() ? QStringList{} : QStringList{"--fault", simFault};
    }
    // The faults' phrases alone, as the report lists them.
    QStringList faultTexts() const {
        return code == "ok" ? QStringList{} : said.split(QStringLiteral("; "));
    }
};

inline QList<VisitFault> visitFaults() {
    return {
        {"all read", {}, true, "ok", "успешно", {}},
        {"clock silent", "10 silent", true, "clock", "часы: Нет связи !!!", {}},
        {"journals silent", "14 silent", true, "events", "события: Нет связи !!!",
         "счётчик не отвечает, не прочитаны: профиль"},
        {"meter silent", "all silent", false, "session",
         "сеанс: Нет связи (принято не то количество байт)", {}},
    };
}

}  // namespace vilt::test
