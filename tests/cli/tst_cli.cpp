// vilt-cli against the virtual meter server: identify in every access mode, and what
// each fault of the meter turns into on standard error and in the exit status.

#include <QtTest>

#include "comm/tcomm.h"
#include "support/sim_process.h"

using namespace vilt;

namespace {

using test::runCli;
using Run = test::CliRun;

// A meter with a password and a Cyrillic place, and optional faults from the start.
QStringList meterArguments(const QStringList& faults = {}) {
    QStringList args{"--factory", "12345",   "--model", "7",          "--version",
                     "30109",     "--place", "ТП-15",   "--password", "4321"};
    // Each fault becomes its own "--fault" pair, so one meter can carry several faults; an empty
    // list adds nothing and leaves a meter that answers normally.
    for (const QString& fault : faults) args << "--fault" << fault;
    return args;
}

// vilt-cli with the variable (VILT_PASSWORD unless named) as given (unset when null) and
// input on its standard input.
Run runWithInput(const QStringList& arguments, const QString& variable, const QByteArray& input,
                 const QString& name = QStringLiteral("VILT_PASSWORD")) {
    // Starting from the inherited environment keeps what the program needs to run, but both
    // password variables are removed so a value left in the tester's shell cannot answer a case
    // meant to have no source.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VILT_PASSWORD");
    environment.remove("VILT_NEW_PASSWORD");
    // A null QString leaves the variable unset, while an empty but non-null one would set it to
    // the empty string; the data rows use a default-constructed QString for "unset".
    if (!variable.isNull()) environment.insert(name, variable);
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(test::programFromEnv("VILT_CLI"), arguments);
    // Closing the write channel right after writing gives the program end of file on standard
    // input. With empty input it sees end of file at once instead of blocking, and the "nothing on
    // standard input" rows depend on this.
    cli.write(input);
    cli.closeWriteChannel();
    Run run;
    // On a hang the process is killed and reaped so no child outlives the case. The Run comes back
    // default-constructed, and the caller's comparisons decide the outcome.
    if (!cli.waitForFinished(test::kCliFinishMs)) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    // A crash or a kill reports -1, so an abnormal end is never read as an exit code the program
    // chose.
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    // Both streams are decoded as UTF-8 because the program's messages and the meter's place are
    // Cyrillic.
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

}  // namespace

// Each slot starts its own test::SimProcess meter and points vilt-cli at its slave path, so no
// state passes from one case to the next. The _data slots feed their rows to the slot of the same
// name.
class TstCli : public QObject {
    Q_OBJECT
  private slots:
    // The three access modes. Each row's options go between the common options and the identify
    // command.
    void identify_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("local") << QStringList{"--mode", "local"};
        QTest::newRow("by factory number")
            << QStringList{"--mode", "factory", "--factory", "12345"};
        QTest::newRow("with password")
            << QStringList{"--mode", "password", "--factory", "12345", "--password", "4321"};
    }
    void identify() {
        QFETCH(QStringList, options);
        // The meter has password 4321, so the "with password" row logs in successfully.
        test::SimProcess sim(meterArguments());
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        // Global options come first and the command name comes last, which is the order every call
        // here uses.
        const Run run = runCli(QStringList{"--port", sim.slavePath(), "--json"} + options +
                               QStringList{"identify"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // The output is trimmed before comparing, so only the JSON object matters, not the line
        // end after it. The version the meter was given as 30109 is expected back as "09.01.3".
        QCOMPARE(
            run.out.trimmed(),
            QStringLiteral(R"({"factory":12345,"model":7,"version":"09.01.3","place":"ТП-15"})"));
    }

    // At 1200 bit/s a journal's reply takes longer than the wait the faster speeds need: the
    // default wait grows with it, in either exchange; a wait the user sets is kept, too short
    // as it may be.
    void defaultWaitFollowsTheSpeed_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        // Only the row with --timeout 300 expects failure (exit 1). Both default rows must
        // succeed, which shows the default wait was lengthened for 1200 bit/s.
        QTest::newRow("full, default wait") << QStringList{} << 0;
        QTest::newRow("fast, default wait") << QStringList{"--fast"} << 0;
        QTest::newRow("fast, the wait set") << QStringList{"--fast", "--timeout", "300"} << 1;
    }
    void defaultWaitFollowsTheSpeed() {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        // Meter and program both run at 1200 bit/s, so the reply wait is the only thing that
        // differs between rows.
        test::SimProcess sim({"--factory", "12345", "--baud", "1200"});
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        const Run run = runCli(QStringList{"--port", sim.slavePath(), "--speed", "1200", "--mode",
                                           "factory", "--factory", "12345", "--json"} +
                               options + QStringList{"events", "read"});
        QCOMPARE(run.exitCode, exitCode);
        // Only the successful rows require a silent standard error. The failing row's text is not
        // checked.
        if (exitCode == 0) QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    }

    void identifyAsText() {
        test::SimProcess sim(meterArguments());
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        // Without --json the answer is one labelled Russian line per field. It is compared whole,
        // trailing newline included.
        const Run run = runCli({"--port", sim.slavePath(), "--speed", "9600", "identify"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("Заводской номер: 12345\nМодель: 7\nВерсия ПО: 09.01.3\n"
                                         "Место уст.: ТП-15\n"));
    }

    // The meter's place reaches the terminal with its control characters escaped; JSON
    // escapes them its own way.
    void placeWithControlCharacters() {
        // The place starts with an escape sequence that clears the screen and ends with a bell
        // character. Printed raw, these would act on the terminal.
        test::SimProcess sim({"--factory", "12345", "--place", "\x1b[2JТП\x07"});
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        const Run text = runCli({"--port", sim.slavePath(), "identify"});
        QCOMPARE(text.exitCode, 0);
        // The text form shows each control character as a backslash, "x" and two hex digits, and
        // leaves the Cyrillic letters as they are.
        QVERIFY2(text.out.endsWith("Место уст.: \\x1b[2JТП\\x07\n"), qPrintable(text.out));
        const Run json = runCli({"--port", sim.slavePath(), "--json", "identify"});
        QVERIFY2(json.out.contains("\"place\":\"\\u001b[2JТП\\u0007\""), qPrintable(json.out));
    }

    // Each fault through the full cycle and through the fast exchange: the fast one refuses
    // whatever the full cycle refuses, with the same text. The reply wait bounds it, so a
    // reply later than the wait is refused by it alone.
    void faults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        // Both expected messages begin with five spaces. The comparison at the end of faults()
        // checks that these spaces reach standard error unchanged.
        const QString count = "     Нет связи       (принято не то количество байт)";
        const QString refused = "     Нет связи       (ПАРОЛЬ НЕ СОВПАЛ!)";
        // Silence, an extra byte, a missing byte and a split reply all end with the same "wrong
        // number of bytes" message.
        QTest::newRow("silent") << "all silent"
                                << "factory" << 1 << count;
        QTest::newRow("wrong CRC") << "all crc"
                                   << "factory" << 1 << "     Нет связи       (не совпа СRC)";
        QTest::newRow("wrong code") << "all code"
                                    << "local" << 1 << "     Нет связи       (не правильный ответ)";
        QTest::newRow("one byte more") << "all extra"
                                       << "factory" << 1 << count;
        QTest::newRow("one byte less") << "all missing"
                                       << "local" << 1 << count;
        QTest::newRow("split") << "all split 600"
                               << "factory" << 1 << count;
        // With the 50 ms wait that faults() sets, the full cycle still accepts this delayed reply.
        // The fast exchange does not, and it gets its own expectations in faults().
        QTest::newRow("delayed within the read") << "all delay 400"
                                                 << "factory" << 0 << "";
        QTest::newRow("delayed within the wait") << "all delay 20"
                                                << "factory" << 0 << "";
        // These rows use password mode because their faults act on exchanges that only the login
        // makes.
        QTest::newRow("wrong acknowledgement") << "20 ack"
                                               << "password" << 1 << refused;
        QTest::newRow("password refused") << "20 password"
                                          << "password" << 1 << refused;
        // A garbled login response is asked for again in the next attempt; garbled in all
        // three, the status keeps its cause.
        QTest::newRow("garbled login reply once") << "20 crc 0 1"
                                                  << "password" << 0 << "";
        QTest::newRow("garbled login reply")
            << "20 crc"
            << "password" << 1 << "     Нет связи       (не совпа СRC)";
        QTest::newRow("login reply with another code")
            << "20 code"
            << "password" << 1 << "     Нет связи       (не правильный ответ)";
        // The same one-time silence is given in two modes, and both must recover on the next
        // attempt.
        QTest::newRow("first identity lost, login on the second attempt") << "25 silent 0 1"
                                                                          << "password" << 0 << "";
        QTest::newRow("silent once") << "25 silent 0 1"
                                     << "factory" << 0 << "";
    }
    void faults() {
        QFETCH(QString, fault);
        QFETCH(QString, mode);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        // The meter is built inside the loop. A fresh one per pass means a fault used up in the
        // full cycle is still there for the fast exchange.
        for (const bool fast : {false, true}) {
            test::SimProcess sim(meterArguments({fault}));
            QString error;
            QVERIFY2(sim.start(&error), qPrintable(error));
            // The arguments are the same for every mode, including the password, and the 50 ms
            // reply wait is what bounds the delayed rows.
            QStringList arguments{"--port",  sim.slavePath(), "--timeout", "50",         "--mode",
                                  mode,      "--factory",     "12345",     "--password", "4321",
                                  "identify"};
            // --fast is put at the front so it stays among the global options, ahead of the
            // command.
            if (fast) arguments.prepend("--fast");
            const Run run = runCli(arguments);
            // Only this row and only the fast exchange differ: the 400 ms delay is longer than the
            // 50 ms wait, so the byte-count message and exit 1 are expected instead of success.
            if (fast && QTest::currentDataTag() == QLatin1String("delayed within the read")) {
                QCOMPARE(run.exitCode, 1);
                QCOMPARE(run.err.trimmed(),
                         QStringLiteral("Нет связи       (принято не то количество байт)"));
                continue;
            }
            QCOMPARE(run.exitCode, exitCode);
            QCOMPARE(run.err.trimmed(), err.trimmed());
            // Standard error must be empty exactly when the run succeeds, with no warnings on
            // success and no silent failures.
            QCOMPARE(run.err.isEmpty(), exitCode == 0);
            // The trimmed comparison above would hide the leading spaces, so the whole stream is
            // compared as well, including the single trailing newline.
            if (!err.isEmpty()) QCOMPARE(run.err, err + "\n");  // leading spaces kept
        }
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("err");
        // A port that would not open: the fixed text, then the reason in plain words.
        QTest::newRow("port that cannot be opened")
            << QStringList{"--port", "/nonexistent/tty", "identify"}
            << "Ошибка открытия порта. Устройство /nonexistent/tty не найдено: проверьте, что "
               "адаптер подключён и порт выбран верно.\n";
        // Because usageErrors() points XDG_DATA_HOME at an empty folder, the port name maps to
        // nothing and gets the same message as a missing device.
        QTest::newRow("unmapped port name")
            << QStringList{"--port", "Com12", "identify"}
            << "Ошибка открытия порта. Устройство Com12 не найдено: проверьте, что адаптер "
               "подключён и порт выбран верно.\n";
        // Most rows expect only the option's name. usageErrors() checks that standard error
        // contains the text, not that it equals it.
        QTest::newRow("bad speed") << QStringList{"--speed", "300", "identify"} << "--speed";
        QTest::newRow("bad mode") << QStringList{"--mode", "remote", "identify"} << "--mode";
        QTest::newRow("factory too large")
            << QStringList{"--factory", "16777216", "identify"} << "--factory";
        QTest::newRow("password not a number")
            << QStringList{"--mode", "password", "--password", "12a4", "identify"} << "--password";
        QTest::newRow("password missing")
            << QStringList{"--mode", "password", "identify"} << "--password";
        // Every number is read the same strict way: digits, a minus only where it means something.
        QTest::newRow("timeout with a blank")
            << QStringList{"--timeout", " 50", "identify"} << "--timeout";
        // "-0" is refused even though its value is zero, which shows that parsing checks the
        // written form and not only the number.
        QTest::newRow("timeout minus zero")
            << QStringList{"--timeout", "-0", "identify"} << "--timeout";
        QTest::newRow("factory with a plus")
            << QStringList{"--factory", "+5", "identify"} << "--factory";
        // A value ending in a newline is refused, so a trailing line end does not make a value
        // acceptable.
        QTest::newRow("factory with a newline")
            << QStringList{"--factory", "5\n", "identify"} << "--factory";
        QTest::newRow("password with a blank")
            << QStringList{"--mode", "password", "--password", " 5", "identify"} << "--password";
        // The new password of "password write" is a command argument, not an option, so its
        // message names no option and is checked in Russian instead.
        QTest::newRow("new password with a blank")
            << QStringList{"password", "write", " 5"} << "не целое число";
        QTest::newRow("speed with a blank")
            << QStringList{"--speed", " 2400", "identify"} << "--speed";
        // A plus sign is refused here too, and the message lists the speeds that are accepted.
        QTest::newRow("speed write with a plus")
            << QStringList{"speed", "write", "+9600"} << "2400, 4800 or 9600";
        QTest::newRow("value missing at the end")
            << QStringList{"--port"} << "option --port needs a value";
        // An option's value is not taken from a following word that is itself an option.
        QTest::newRow("value missing before another option")
            << QStringList{"--port", "--json", "identify"} << "option --port needs a value";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "frobnicate";
        QTest::newRow("no command") << QStringList{"--json"} << "no command";
    }
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, err);
        QTemporaryDir data;  // no port map, so Com12 leads nowhere
        // qputenv changes this test process's own environment, and nothing restores it, so the
        // setting also holds for the slots that run later.
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        const Run run = runCli(arguments);
        // Every usage error ends with exit 2 and writes nothing to standard output.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    // What a usage error echoes of its input cannot steer the terminal: control characters
    // come escaped, and a value as long as a whole file is cut to its beginning.
    void usageErrorsShowInputSafely_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("err");
        // A 100000-character value, far longer than any message should echo.
        const QString huge(100000, QLatin1Char('7'));
        QTest::newRow("option value")
            << QStringList{"--speed", "\x1b[2J\x07", "identify"} << "--speed: '\\x1b[2J\\x07'";
        QTest::newRow("command") << QStringList{"frob\x1bnicate"} << "'frob\\x1bnicate'";
        QTest::newRow("command's argument")
            << QStringList{"speed", "write", "\x1b]0;title\x07"} << "'\\x1b]0;title\\x07'";
        QTest::newRow("port") << QStringList{"--port", "/nonexistent/\x1b[31m", "identify"}
                              << "/nonexistent/\\x1b[31m";
        // The echo keeps the first 100 characters, and usageErrorsShowInputSafely() requires the
        // whole message line to stay under 1200 characters.
        QTest::newRow("long option value")
            << QStringList{"--factory", huge, "identify"} << "--factory: '" + huge.left(100);
        QTest::newRow("long argument")
            << QStringList{"speed", "write", huge} << "got '" + huge.left(100);
        // The cut keeps the beginning of the value, so with 20000 leading blanks the echo shows
        // blanks and none of the digits.
        QTest::newRow("long words with blanks")
            << QStringList{"clock", "write", QString(20000, QLatin1Char(' ')) + huge}
            << "got '    ";
    }
    void usageErrorsShowInputSafely() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, err);
        const Run run = runCli(arguments);
        QCOMPARE(run.exitCode, 2);
        // Content and length are checked on the first line only, where the message is. The
        // control-character check below covers all of standard error.
        const QString message = run.err.section('\n', 0, 0);
        // Failure output is cut to 300 characters so a huge echo does not flood the test log.
        QVERIFY2(message.contains(err), qPrintable(message.left(300)));
        QVERIFY2(message.size() < 1200, qPrintable(message.left(300)));
        // Only newlines and printable characters may appear: anything below a space, or DEL, fails
        // the case.
        for (const QChar c : run.err)
            QVERIFY2(c == '\n' || (c >= ' ' && c != '\x7f'), qPrintable(message.left(300)));
    }

    // A mistyped password is refused without a trace of it, in either form of the option.
    void passwordNeverEchoed_data() {
        QTest::addColumn<QStringList>("arguments");
        // Every row contains 987654321 next to something that makes it invalid, so
        // passwordNeverEchoed() can search standard error for that run of digits.
        QTest::newRow("separate value") << QStringList{"--password", "x987654321"};
        QTest::newRow("after =") << QStringList{"--password=987654321x"};
        // A trailing blank alone is enough to refuse the value.
        QTest::newRow("with a blank") << QStringList{"--password", "987654321 "};
    }
    void passwordNeverEchoed() {
        QFETCH(QStringList, arguments);
        const Run run =
            runCli(QStringList{"--mode", "password"} + arguments + QStringList{"identify"});
        QCOMPARE(run.exitCode, 2);
        // The message must begin standard error exactly and name only the option, never the value.
        QVERIFY2(run.err.startsWith("vilt-cli: bad value for --password: not a whole number\n"),
                 qPrintable(run.err));
        QVERIFY(!run.err.contains("987654321"));
    }

    // The password from a file, the environment or standard input reaches the meter's login
    // (a wrong one is refused by the meter); a source that cannot be read or holds no whole
    // number is a usage error that names the source and never shows what it held.
    void passwordSources_data() {
        QTest::addColumn<QStringList>("options");  // FILE: the password file
        QTest::addColumn<QByteArray>("file");      // null: no file made
        QTest::addColumn<QString>("variable");     // VILT_PASSWORD; null: unset
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        // A default-constructed QString is null, which runWithInput reads as "leave the variable
        // unset".
        const QString none;
        const QString refused = "ПАРОЛЬ НЕ СОВПАЛ";
        QTest::newRow("file") << QStringList{"--password-file", "FILE"} << QByteArray("4321\n")
                              << none << QByteArray() << 0 << "";
        // Only the first line counts: the CRLF line end is accepted and the second line, 9999, is
        // ignored.
        QTest::newRow("file: the first line, a Windows line end")
            << QStringList{"--password-file", "FILE"} << QByteArray("4321\r\n9999\n") << none
            << QByteArray() << 0 << "";
        QTest::newRow("file without a line end")
            << QStringList{"--password-file=FILE"} << QByteArray("4321") << none << QByteArray()
            << 0 << "";
        QTest::newRow("file with a wrong password")
            << QStringList{"--password-file", "FILE"} << QByteArray("1111\n") << none
            << QByteArray() << 1 << refused;
        QTest::newRow("environment")
            << QStringList() << QByteArray() << "4321" << QByteArray() << 0 << "";
        QTest::newRow("environment with a wrong password")
            << QStringList() << QByteArray() << "1111" << QByteArray() << 1 << refused;
        // The option wins over the environment: the environment holds the wrong 1111, yet the
        // login succeeds.
        QTest::newRow("the option before the environment")
            << QStringList{"--password", "4321"} << QByteArray() << "1111" << QByteArray() << 0
            << "";
        QTest::newRow("the file before the environment")
            << QStringList{"--password-file", "FILE"} << QByteArray("4321\n") << "1111"
            << QByteArray() << 0 << "";
        QTest::newRow("standard input") << QStringList{"--password", "-"} << QByteArray() << none
                                        << QByteArray("4321\n") << 0 << "";
        QTest::newRow("standard input with a wrong password")
            << QStringList{"--password", "-"} << QByteArray() << none << QByteArray("1111\n") << 1
            << refused;
        QTest::newRow("both options")
            << QStringList{"--password", "4321", "--password-file", "FILE"} << QByteArray("4321\n")
            << none << QByteArray() << 2 << "give --password or --password-file, not both";
        // A null file column means no file is made, so the path names nothing.
        QTest::newRow("missing file")
            << QStringList{"--password-file", "FILE"} << QByteArray() << none << QByteArray() << 2
            << "cannot read the password file 'FILE'";
        QTest::newRow("file holding no number")
            << QStringList{"--password-file", "FILE"} << QByteArray("x987654321\n") << none
            << QByteArray() << 2 << "bad password file 'FILE'";
        // QByteArray("") is empty but not null, so passwordSources() makes the file with nothing
        // in it.
        QTest::newRow("empty file") << QStringList{"--password-file", "FILE"} << QByteArray("")
                                    << none << QByteArray() << 2 << "bad password file 'FILE'";
        QTest::newRow("file: a blank before the number")
            << QStringList{"--password-file", "FILE"} << QByteArray(" 987654321\n") << none
            << QByteArray() << 2 << "bad password file 'FILE'";
        QTest::newRow("environment holding no number")
            << QStringList() << QByteArray() << "987654321x" << QByteArray() << 2
            << "bad value in VILT_PASSWORD";
        // With no input, standard input is at end of file straight away, because runWithInput
        // closes it after writing.
        QTest::newRow("nothing on standard input")
            << QStringList{"--password", "-"} << QByteArray() << none << QByteArray() << 2
            << "standard input is not a whole number";
        QTest::newRow("standard input holding no number")
            << QStringList{"--password", "-"} << QByteArray() << none << QByteArray("987654321 \n")
            << 2 << "standard input is not a whole number";
        // With no option, no file and no variable, password mode has nothing to log in with.
        QTest::newRow("no source at all") << QStringList() << QByteArray() << none << QByteArray()
                                          << 2 << "--mode password needs a password";
    }
    void passwordSources() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, file);
        QFETCH(QString, variable);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QTemporaryDir folder;
        const QString path = folder.filePath("password");
        // A file is made only for non-null rows, so the "missing file" row points at a path that
        // does not exist.
        if (!file.isNull()) {
            QFile made(path);
            QVERIFY(made.open(QIODevice::WriteOnly));
            made.write(file);
        }
        // The placeholder is replaced with the real path in the options. Further down, the
        // expected message gets the same replacement, applied to the local copy of err.
        options.replaceInStrings("FILE", path);
        test::SimProcess sim(meterArguments());
        QString error;
        // Usage-error rows skip starting the meter, because the condition short-circuits before
        // sim.start. They get a path that does not exist, and the expected text is the password
        // message, not a port failure.
        QVERIFY2(exitCode == 2 || sim.start(&error), qPrintable(error));
        const QString port = exitCode == 2 ? QStringLiteral("/nonexistent/tty") : sim.slavePath();
        const Run run = runWithInput(
            QStringList{"--port", port, "--mode", "password", "--factory", "12345", "--json"} +
                options + QStringList{"identify"},
            variable, input);
        QVERIFY2(run.err.contains(err.replace("FILE", path)), qPrintable(run.err));
        QCOMPARE(run.exitCode, exitCode);
        // Standard output carries the answer only on success.
        QCOMPARE(run.out.isEmpty(), exitCode != 0);
        // No case may leak a password value, whether it was refused by the program or held in a
        // bad source.
        QVERIFY(!run.err.contains("987654321"));
    }

    // The new password of `password write` comes from the same kinds of source as the
    // login's: the argument, standard input, a file or the environment. The meter holds it
    // afterwards; a source that holds no whole number is a usage error that names the source
    // and never shows what it held, and nothing reaches the meter.
    void newPasswordSources_data() {
        QTest::addColumn<QStringList>("arguments");  // after password write; FILE: the file
        QTest::addColumn<QByteArray>("file");       // null: no file made
        QTest::addColumn<QString>("variable");      // VILT_NEW_PASSWORD; null: unset
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("err");  // empty: the meter holds 7777 afterwards
        const QString none;
        QTest::newRow("argument") << QStringList{"7777"} << QByteArray() << none << QByteArray()
                                  << "";
        // The CRLF line end on standard input is accepted here as well.
        QTest::newRow("standard input") << QStringList{"-"} << QByteArray() << none
                                        << QByteArray("7777\r\n") << "";
        // Only the file's first line counts, and "9" is ignored.
        QTest::newRow("file") << QStringList{"--file", "FILE"} << QByteArray("7777\n9\n")
                              << none << QByteArray() << "";
        QTest::newRow("environment") << QStringList() << QByteArray() << "7777" << QByteArray()
                                     << "";
        // The argument wins over the environment variable, which holds 1.
        QTest::newRow("argument before the environment")
            << QStringList{"7777"} << QByteArray() << "1" << QByteArray() << "";
        QTest::newRow("bad argument") << QStringList{"x987654321"} << QByteArray() << none
                                      << QByteArray() << "новый пароль в аргументе";
        QTest::newRow("bad standard input")
            << QStringList{"-"} << QByteArray() << none << QByteArray("987654321x\n")
            << "новый пароль в первой строке стандартного ввода";
        QTest::newRow("nothing on standard input") << QStringList{"-"} << QByteArray() << none
                                                   << QByteArray() << "стандартного ввода";
        QTest::newRow("bad file") << QStringList{"--file", "FILE"} << QByteArray(" 987654321\n")
                                  << none << QByteArray() << "новый пароль в файле «FILE»";
        QTest::newRow("missing file") << QStringList{"--file", "FILE"} << QByteArray() << none
                                      << QByteArray() << "не прочитать файл нового пароля «FILE»";
        QTest::newRow("bad environment") << QStringList() << QByteArray() << "987654321 "
                                         << QByteArray() << "новый пароль в VILT_NEW_PASSWORD";
        QTest::newRow("no source") << QStringList() << QByteArray() << none << QByteArray()
                                   << "нет нового пароля";
        // Two new passwords are refused with a message that names the command.
        QTest::newRow("too many arguments") << QStringList{"7777", "7777"} << QByteArray() << none
                                            << QByteArray() << "password write:";
    }
    void newPasswordSources() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, file);
        QFETCH(QString, variable);
        QFETCH(QByteArray, input);
        QFETCH(QString, err);
        QTemporaryDir folder;
        const QString path = folder.filePath("new-password");
        if (!file.isNull()) {
            QFile made(path);
            QVERIFY(made.open(QIODevice::WriteOnly));
            made.write(file);
        }
        arguments.replaceInStrings("FILE", path);
        // The meter starts with password 4321. Checking it after the run shows whether anything
        // was written.
        test::SimProcess sim(meterArguments());
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        // Factory mode involves no login, so the only password in play is the new one.
        const Run run = runWithInput(QStringList{"--port", sim.slavePath(), "--mode", "factory",
                                                 "--factory", "12345", "password", "write"} +
                                         arguments,
                                     variable, input, "VILT_NEW_PASSWORD");
        QVERIFY2(run.err.contains(err.replace("FILE", path)), qPrintable(run.err));
        // An empty expected message marks the rows that succeed. Every other row is a usage error
        // with exit 2.
        QCOMPARE(run.exitCode, err.isEmpty() ? 0 : 2);
        // The simulator is asked for its password directly: 7777 after a successful write, and
        // still 4321 when the source was bad, which proves nothing reached the meter.
        QCOMPARE(sim.ask("get password"), err.isEmpty() ? "OK 7777" : "OK 4321");
        QVERIFY(!run.err.contains("987654321"));
    }

    // The traffic, decoded, on standard error or into a file; the answer stays on standard
    // output, and the login's password code never shows.
    void trace() {
        test::SimProcess sim(meterArguments());
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        QTemporaryDir folder;
        const QString file = folder.filePath("trace.txt");
        // --trace sends the decoded traffic to standard error and --trace-file copies it to a
        // file, so both destinations are checked in one run.
        const Run run =
            runCli({"--port", sim.slavePath(), "--mode", "password", "--factory", "12345",
                    "--password", "4321", "--trace", "--trace-file", file, "--json", "identify"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(R"({"factory":12345)"));
        const QStringList lines = run.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 6);  // identity, challenge, login: each sent and received
        QVERIFY(lines[0].endsWith("39 30 00 25 6E FC  RxdRdInfo @12345"));
        // In the login as sent, the password code's bytes are shown as asterisks, so the trace
        // never carries the code.
        QVERIFY(lines[4].contains("39 30 00 20 ** ** ** ** ** **  RxdWrPsw @12345"));
        QVERIFY(lines[5].endsWith("RxdWrPsw ok"));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file holds exactly what went to standard error, once both are trimmed.
        QCOMPARE(QString::fromUtf8(written.readAll()).trimmed(), run.err.trimmed());

        // The same meter is reused. A trace file that cannot be created is a usage error (exit 2)
        // whose message mentions the trace file.
        const Run unwritable = runCli({"--port", sim.slavePath(), "--trace-file",
                                       "/nonexistent/folder/trace.txt", "identify"});
        QCOMPARE(unwritable.exitCode, 2);
        QVERIFY(unwritable.err.contains("trace file"));
    }

    // A trace file that opens but takes nothing (a full disk) is told once, by name; the
    // command goes on to its own end.
    void traceOnAFullDisk() {
        test::SimProcess sim(meterArguments());
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        // On Linux, /dev/full opens normally, but every write to it fails with "No space left on
        // device".
        const Run run =
            runCli({"--port", sim.slavePath(), "--trace-file", "/dev/full", "--json", "identify"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(R"({"factory":12345)"));
        // The trimmed standard error must be exactly this one line, so the failure is reported
        // once and not once per failed write, while the answer still reaches standard output.
        QCOMPARE(
            run.err.trimmed(),
            QStringLiteral("cannot write the trace file '/dev/full': No space left on device"));
    }

    // The adapter pulled while the command waits out a long reply wait: the wait ends at once
    // and says the device went away, instead of three whole waits of silence.
    void deviceGoneMidWait() {
        // The meter lives in a unique_ptr so the callback can destroy it mid-run. "all silent"
        // keeps the program waiting out its reply wait.
        auto sim = std::make_unique<test::SimProcess>(meterArguments({"all silent"}));
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
        const QString port = sim->slavePath();
        // The wait is 20 s. The callback sleeps 800 ms and then destroys the meter, which drops
        // its port while the program is still waiting.
        const Run run = runCli({"--port", port, "--timeout", "20000", "identify"}, [&] {
            QThread::msleep(800);
            sim.reset();
        });
        // Exit 1 with the "device disconnected" message, rather than a byte-count failure after
        // the long wait.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Устройство порта отключено")),
                 qPrintable(run.err));
    }

    void portNameThroughTheMap() {
        test::SimProcess sim(meterArguments());
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        QTemporaryDir data;
        // The port map is a folder of links under XDG_DATA_HOME/vilt-service/ports, and each link
        // is named after a port.
        QVERIFY(QDir().mkpath(data.path() + "/vilt-service/ports"));
        QVERIFY(QFile::link(sim.slavePath(), data.path() + "/vilt-service/ports/com1"));
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // "Com1" is given while the link is named com1, so the lookup must match that difference
        // in case.
        const Run run = runCli({"--port", "Com1", "identify"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains("12345"));

        // While the device is in use through its port name, its own path is taken too.
        comm::TComm holder;
        // The holder opens the port through its mapped name and stays open until the end of the
        // slot.
        holder.SetDeviceName("Com1");
        holder.Open();
        QVERIFY(holder.Enabled());
        // Opening the same device by its slave path must now fail as busy (exit 2), which shows
        // that a device held under its name also blocks its path.
        const Run second = runCli({"--port", sim.slavePath(), "identify"});
        QCOMPARE(second.exitCode, 2);
        QCOMPARE(second.err.trimmed(),
                 QStringLiteral("Ошибка открытия порта. Порт %1 занят другой программой: "
                                "закройте её и повторите.")
                     .arg(sim.slavePath()));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
