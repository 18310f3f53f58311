#pragma once
// A station of the team's round: vilt-cli round --shared (with --json, the fast exchange and
// a short wait: the sharing is the point, not the pacing), running until it ends by itself.

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

#include "support/sim_process.h"

namespace vilt::test {

class RoundStation {
  public:
    // A visit takes some 15 s, so a station of two lines with 20 meters runs for minutes,
    // longer on a loaded machine.
    static constexpr int kFinishMs = 1200000;

    RoundStation(const QString& place, const QString& name, const QStringList& modems) {
        m_process.setProgram(programFromEnv("VILT_CLI"));
        QStringList arguments{"--json", "--fast", "--timeout", "500", "round", "--shared", place,
                              "--station", name};
        if (!modems.isEmpty()) arguments << "--modems" << modems.join(',');
        m_process.setArguments(arguments);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_told += m_process.readAllStandardError(); });
        m_process.start();
    }
    ~RoundStation() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    RoundStation(const RoundStation&) = delete;
    RoundStation& operator=(const RoundStation&) = delete;

    QProcess& process() { return m_process; }
    // What it has said on its standard error so far.
    const QByteArray& told() const { return m_told; }

    // Its exit status once it ended by itself (-1: it did not, or it crashed), and its
    // summary: the meters it visited.
    int finish(QJsonArray* summary = nullptr) {
        const bool ended = m_process.waitForFinished(kFinishMs);
        m_told += m_process.readAllStandardError();
        if (!ended || m_process.exitCode() != 0) qWarning("%s", m_told.right(4000).constData());
        if (!ended || m_process.exitStatus() != QProcess::NormalExit) return -1;
        if (summary)
            *summary = QJsonDocument::fromJson(m_process.readAllStandardOutput()).array();
        return m_process.exitCode();
    }
    // The same, with the factory numbers of the meters it visited.
    int finish(QList<qint64>* factories) {
        QJsonArray summary;
        const int status = finish(&summary);
        for (const QJsonValue& meter : summary) *factories << meter["factory"].toInteger();
        return status;
    }

  private:
    QProcess m_process;
    QByteArray m_told;
};

}  // namespace vilt::test
