// The shared round on the test server: import, claims that other lines skip and that outlive
// their connection, hand-backs, attempts, readings committed with the mark, and what a file
// archive says.

#include <QtTest>

#include "archive/archive.h"
#include "archive/shared_round.h"
#include "support/archive_places.h"

using namespace vilt;
using archive::LineScope;
using archive::RoundClaims;
using archive::RoundMeter;

namespace {

RoundMeter meter(int line, qint64 factory, const QString& phone, const QString& station = {},
                 const QString& port = {}) {
    RoundMeter m;
    m.line = line;
    m.label = QStringLiteral("Дом %1").arg(line);
    m.factory = factory;
    m.phone = phone;
    m.station = station;
    m.port = port;
    return m;
}

const QList<RoundMeter> kRound{meter(2, 111, "5551"), meter(3, 222, {}, "one", "Com1"),
                               meter(5, 333, "5553"), meter(7, 444, {}, "two", "Com1")};

const LineScope kModem{true, {}, {}};
using archive::Mark;

std::unique_ptr<RoundClaims> claims(const QString& place, const QString& holder = "one Com1") {
    QString error;
    auto opened = RoundClaims::open(place, holder, &error);
    if (!opened) qFatal("claims: %s", qPrintable(error));
    return opened;
}

archive::MarkResult visited(RoundClaims& line, bool ok, const QString& result = "ok") {
    return line.finish(Mark::Visited, QDateTime::currentDateTime(), "one", ok, result);
}

archive::MarkResult handedBack(RoundClaims& line) {
    return line.finish(Mark::HandedBack, QDateTime::currentDateTime(), "one", false, {});
}

}  // namespace

class TstSharedRound : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ArchivePlaces> m_places;
    QString m_place;

    void import(const archive::Attempts& attempts = {}) {
        QCOMPARE(archive::importRound(m_place, kRound, {attempts, true}).error, QString());
    }
    // As if the claims had been made longer ago than a claim lasts.
    void ageClaims() {
        m_places->raw(m_place)->exec(QStringLiteral(
            "UPDATE round_meters SET Claimed_at = Claimed_at - interval '%1 minutes'")
                                         .arg(archive::kClaimMinutes + 1));
    }
    QVariantList column(const QString& sql) { return m_places->raw(m_place)->column(sql); }

  private slots:
    void init() {
        if (test::serverUrl().isEmpty()) QSKIP(test::kNoServer);
        m_places = std::make_unique<test::ArchivePlaces>(test::Engine::Postgres);
        m_place = m_places->fresh(QStringLiteral("round"));
        import();
    }
    void cleanup() { m_places.reset(); }

    // Two modem lines take the meters with a phone in file order, each its own; a direct
    // line takes only its station's meters on its port. Visited is when the visit ended, the
    // claim's time and holder are kept apart.
    void linesTakeTheirOwn() {
        QString error;
        auto first = claims(m_place, "one Com2"), second = claims(m_place, "one Com3");
        auto direct = claims(m_place);
        QCOMPARE(first->claim(kModem, &error), kRound[0]);
        QCOMPARE(second->claim(kModem, &error), kRound[2]);
        QCOMPARE(claims(m_place)->claim(kModem, &error), std::nullopt);  // both held
        QCOMPARE(error, QString());
        QCOMPARE(column("SELECT Claimed_by FROM round_meters WHERE Line = 5"),
                 QVariantList{"one Com3"});
        QCOMPARE(direct->claim({false, "two", "Com1"}, &error), kRound[3]);
        const QDateTime ended = QDateTime::currentDateTime().addSecs(-3600);
        QCOMPARE(first->finish(Mark::Visited, ended, "one", true, "ok").error, QString());
        QCOMPARE(visited(*second, false, "energy: Нет связи !!!").error, QString());
        QCOMPARE(first->claim(kModem, &error), std::nullopt);  // done, or failed and paused

        QCOMPARE(column("SELECT Line FROM round_meters WHERE Visited IS NOT NULL ORDER BY Line"),
                 (QVariantList{2, 5}));
        QCOMPARE(column("SELECT Result || ' ' || Attempts FROM round_meters WHERE Line = 5"),
                 QVariantList{"energy: Нет связи !!! 1"});
        QCOMPARE(column("SELECT Visited FROM round_meters WHERE Line = 2").value(0).toDateTime(),
                 QDateTime(ended.date(), QTime(ended.time().hour(), ended.time().minute(),
                                               ended.time().second())));
        QCOMPARE(column("SELECT count(*) FROM round_meters WHERE Claim IS NOT NULL"),
                 QVariantList{1});  // the direct line's, not finished
    }

    // A claim outlives its line's connection and its line: a dropped connection, a restarted
    // server or a station that died never free the meter for another line; only a hand-back
    // or the claim running out does.
    void claimKeptUntilGivenBack() {
        QString error;
        {
            auto dying = claims(m_place);
            QCOMPARE(dying->claim(kModem, &error), kRound[0]);
        }
        auto line = claims(m_place);
        QCOMPARE(line->claim(kModem, &error), kRound[2]);
        QCOMPARE(handedBack(*line).error, QString());
        QCOMPARE(line->claim(kModem, &error), kRound[2]);  // handed back: no attempt counted
        QCOMPARE(column("SELECT Attempts FROM round_meters WHERE Line = 5"), QVariantList{0});
        ageClaims();
        auto other = claims(m_place, "two Com1");
        QCOMPARE(other->claim(kModem, &error), kRound[0]);  // ran out
        QCOMPARE(claims(m_place, "two Com2")->claim(kModem, &error), kRound[2]);  // line 5's too
        QCOMPARE(visited(*line, true).claimGone, true);
    }

    // The server dropping a line's connection mid-visit: no other line takes the meter; the
    // line's finish connects again and commits.
    void connectionDroppedMidVisit() {
        QString error;
        auto line = claims(m_place);
        QCOMPARE(line->claim(kModem, &error), kRound[0]);
        m_places->raw(m_place)->exec(QStringLiteral(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
            "'%1' AND pid <> pg_backend_pid()")
                                         .arg(test::ArchivePlaces::schemaOf(m_place)));
        QCOMPARE(claims(m_place)->claim(kModem, &error), kRound[2]);
        const archive::MarkResult marked = visited(*line, true);
        QCOMPARE(marked.error, QString());
        QCOMPARE(marked.claimGone, false);
        QCOMPARE(column("SELECT Ok FROM round_meters WHERE Line = 2"), QVariantList{true});
    }

    // A meter's month-end readings, the record of its visit and its mark go in together or
    // not at all; what failed is tried again whole.
    void storedTogether() {
        QString error;
        auto line = claims(m_place);
        QCOMPARE(line->claim(kModem, &error), kRound[0]);
        archive::Archive& archive = line->archive();
        archive.holdStores();
        QCOMPARE(archive.storeMonths(111, {{1, archive::MonthCounts{100, 200, 300, 400}}}).status,
                 archive::StoreStatus::Stored);
        archive::VisitRecord record{QDateTime::currentDateTime(), "one", 111, "Дом 2", "ok", {}, 100};
        QCOMPARE(archive.storeVisit(record).status, archive::StoreStatus::Stored);
        const auto raw = m_places->raw(m_place);
        raw->exec("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                  "'mark refused'; END $$ LANGUAGE plpgsql");
        raw->exec("CREATE TRIGGER refuse BEFORE UPDATE ON round_meters FOR EACH ROW EXECUTE "
                  "FUNCTION refuse()");
        const archive::MarkResult refused = visited(*line, true);
        QVERIFY2(refused.error.contains("mark refused"), qPrintable(refused.error));
        QCOMPARE(refused.retry, false);
        QCOMPARE(raw->column("SELECT count(*) FROM \"12_month\" WHERE Zav_N = 111"),
                 QVariantList{0});
        QCOMPARE(raw->column("SELECT count(*) FROM visits"), QVariantList{0});
        raw->exec("DROP TRIGGER refuse ON round_meters");
        QCOMPARE(visited(*line, true).error, QString());
        QCOMPARE(raw->column("SELECT m1t1 FROM \"12_month\" WHERE Zav_N = 111"),
                 QVariantList{1.0});
        QCOMPARE(raw->column("SELECT count(*) FROM visits"), QVariantList{1});
        QVERIFY(!archive.holdsStores());
    }

    // A meter that failed is tried again after the pause, until its attempts are used up; one
    // that succeeded is done.
    void attemptsUpToTheLimit() {
        import({2, 0});
        QString error;
        auto line = claims(m_place);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QCOMPARE(line->claim(kModem, &error), kRound[0]);
            QCOMPARE(visited(*line, false, "silent").error, QString());
        }
        QCOMPARE(line->claim(kModem, &error), kRound[2]);
        QCOMPARE(visited(*line, true).error, QString());
        QCOMPARE(line->claim(kModem, &error), std::nullopt);
        QCOMPARE(column("SELECT Attempts FROM round_meters WHERE Phone <> '' ORDER BY Line"),
                 (QVariantList{2, 1}));
    }

    // An import never waits for a station nor cuts in on one: refused while a claim is held,
    // naming who holds it; a round with visits is replaced only when asked to.
    void importWhileInUse() {
        QString error;
        auto line = claims(m_place, "north Com2");
        QCOMPARE(line->claim(kModem, &error), kRound[0]);
        const archive::ImportOutcome refused = archive::importRound(m_place, kRound, {{}, true});
        QCOMPARE(refused.status, archive::ImportOutcome::Claimed);
        QVERIFY2(refused.error.contains("north Com2"), qPrintable(refused.error));
        QCOMPARE(visited(*line, true).error, QString());
        QCOMPARE(archive::importRound(m_place, kRound).status, archive::ImportOutcome::HasVisits);
        QCOMPARE(column("SELECT count(*) FROM round_meters WHERE Ok"), QVariantList{1});
        QCOMPARE(archive::importRound(m_place, kRound, {{}, true}).status,
                 archive::ImportOutcome::Imported);
        QCOMPARE(column("SELECT count(*) FROM round_meters WHERE Ok"), QVariantList{0});
    }

    // Without a server, before any import, or with a round an earlier version imported, a
    // clear word.
    void refusals() {
        QString error;
        QVERIFY(!RoundClaims::open(QStringLiteral("archive.db"), "one", &error));
        QVERIFY2(error.contains("postgresql://"), qPrintable(error));
        const QString empty = m_places->fresh(QStringLiteral("empty"));
        QVERIFY(!RoundClaims::open(empty, "one", &error));
        QVERIFY2(error.contains("round import"), qPrintable(error));
        QCOMPARE(archive::importRound(QStringLiteral("archive.db"), kRound).status,
                 archive::ImportOutcome::Failed);
        m_places->raw(m_place)->exec("ALTER TABLE round_meters DROP COLUMN Claim");
        QVERIFY(!RoundClaims::open(m_place, "one", &error));
        QVERIFY2(error.contains("round import"), qPrintable(error));
        import();  // the import brings the table up to date
        QVERIFY(RoundClaims::open(m_place, "one", &error));
    }
};

QTEST_GUILESS_MAIN(TstSharedRound)
#include "tst_shared_round.moc"
