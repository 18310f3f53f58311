// Where the archive file goes when none is named: the current folder when a file can be made
// there, the user's documents folder when not; and an archive opens at a place whose folders
// have Cyrillic letters and spaces in their names (as Windows users' documents folders have).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "archive/archive.h"
#include "archive/default_place.h"

using namespace vilt;

class TestDefaultPlace : public QObject {
    Q_OBJECT

  private slots:
    void placeFollowsWhetherTheFolderCanBeWritten_data() {
        QTest::addColumn<QString>("folder");  // under the test's temporary folder
        QTest::addColumn<bool>("inFolder");
        QTest::newRow("a folder that can be written") << "Программа" << true;
        QTest::newRow("Cyrillic letters and spaces") << "Мои программы/ВИЛТ сервис" << true;
        QTest::newRow("no such folder") << "нет такой" << false;
        QTest::newRow("a file, not a folder") << "файл" << false;
    }
    void placeFollowsWhetherTheFolderCanBeWritten() {
        QFETCH(QString, folder);
        QFETCH(bool, inFolder);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("Программа"));
        QDir(root.path()).mkpath(QStringLiteral("Мои программы/ВИЛТ сервис"));
        QDir(root.path()).mkpath(QStringLiteral("Документы"));
        QFile file(root.filePath(QStringLiteral("файл")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const QString documents = root.filePath(QStringLiteral("Документы"));
        const QString place = archive::archivePlace(root.filePath(folder), documents);
        const QString expected =
            QDir(inFolder ? root.filePath(folder) : documents).filePath(archive::kDefaultFile);
        QCOMPARE(place, expected);
        // The try leaves nothing behind.
        QCOMPARE(QDir(root.filePath(folder)).entryList(QDir::Files), QStringList());
    }

    void currentFolderGivesTheBareName() {
        QTemporaryDir root;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.path()));
        const QString place = archive::archivePlace(QStringLiteral("."), root.path());
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(place, archive::kDefaultFile);
    }

    void archiveOpensUnderCyrillicAndSpaces() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Мои документы/Обход 2024")));
        const QString place = archive::archivePlace(
            root.filePath(QStringLiteral("Мои документы/Обход 2024")), root.path());
        QString error;
        auto opened = archive::Archive::open(place, &error);
        QVERIFY2(opened, qPrintable(error));
        opened.reset();
        QVERIFY(QFile::exists(
            root.filePath(QStringLiteral("Мои документы/Обход 2024/") + archive::kDefaultFile)));
    }
};

QTEST_GUILESS_MAIN(TestDefaultPlace)
#include "tst_default_place.moc"
