// The command line: the options read, and the real program ending at once on --help,
// --version and a mistake, with no display.
#include "app/CommandLine.h"

#include <QProcess>
#include <QTextStream>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace
{

struct Outcome {
    std::variant<CommandLine::Options, int> result;
    QString out;
    QString err;
};

Outcome parse(const QStringList &arguments)
{
    Outcome o;
    QTextStream out(&o.out);
    QTextStream err(&o.err);
    o.result = CommandLine::parse(QStringList{u"/usr/bin/orvel"_s} + arguments, out, err);
    return o;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral(ORVEL_VERSION_TEXT));
    }

    void optionsAndFile()
    {
        Outcome o = parse({});
        auto options = std::get<CommandLine::Options>(o.result);
        QVERIFY(options.recordDir.isEmpty() && !options.noRecord && options.file.isEmpty());

        o = parse({u"--record-dir"_s, u"/tmp/r"_s, u"--no-record"_s, u"day.csv"_s});
        options = std::get<CommandLine::Options>(o.result);
        QCOMPARE(options.recordDir, QStringLiteral("/tmp/r"));
        QVERIFY(options.noRecord);
        QCOMPARE(options.file, QStringLiteral("day.csv"));
        QVERIFY(o.out.isEmpty() && o.err.isEmpty());

        o = parse({u"--watch"_s, u"mqtts://broker.example:8884/orvel/site/mast1"_s});
        options = std::get<CommandLine::Options>(o.result);
        QVERIFY(options.watch);
        QCOMPARE(options.watch->broker.host, QStringLiteral("broker.example"));
        QCOMPARE(options.watch->broker.port, 8884);
        QVERIFY(options.watch->broker.tls);
        QCOMPARE(options.watch->topicPrefix, QStringLiteral("orvel/site/mast1"));

        o = parse({u"--mqtt"_s, u"mqtts://broker.example"_s, u"--mqtt-topic"_s, u"site/m1"_s,
                   u"--mqtt-qos"_s, u"1"_s});
        options = std::get<CommandLine::Options>(o.result);
        QCOMPARE(options.mqttUrl, QStringLiteral("mqtts://broker.example"));
        QCOMPARE(options.mqttTopic, QStringLiteral("site/m1"));
        QCOMPARE(options.mqttQos, 1);

        // Qt's own options pass through to QApplication.
        o = parse({u"-platform"_s, u"offscreen"_s, u"-reverse"_s, u"day.csv"_s});
        QCOMPARE(std::get<CommandLine::Options>(o.result).file, QStringLiteral("day.csv"));
    }

    void mistakesEndWithOne_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << QStringList{u"--bogus"_s} << u"Unknown option 'bogus'."_s;
        QTest::newRow("no value") << QStringList{u"--record-dir"_s} << u"Missing value"_s;
        QTest::newRow("two files") << QStringList{u"a.csv"_s, u"b.csv"_s} << u"Only one FILE"_s;
        // Each monitoring value through its parser, the message naming the option.
        QTest::newRow("port 0") << QStringList{u"--port"_s, u"0"_s} << u"--port: "_s;
        QTest::newRow("port word") << QStringList{u"--port"_s, u"one"_s} << u"--port: "_s;
        QTest::newRow("elevation reversed")
            << QStringList{u"--elevation-limits"_s, u"5:-5"_s} << u"--elevation-limits: "_s;
        QTest::newRow("azimuth beyond 360")
            << QStringList{u"--azimuth-limits"_s, u"350:370"_s} << u"--azimuth-limits: "_s;
        QTest::newRow("negative hold")
            << QStringList{u"--alarm-hold"_s, u"-1"_s} << u"--alarm-hold: "_s;
        QTest::newRow("hysteresis word")
            << QStringList{u"--hysteresis"_s, u"half"_s} << u"--hysteresis: "_s;
        QTest::newRow("negative watchdog")
            << QStringList{u"--no-readings-after"_s, u"-3"_s} << u"--no-readings-after: "_s;
        // A remote mast: the broker's address with the prefix, and nothing that ends it at once.
        QTest::newRow("watch without a prefix") << QStringList{u"--watch"_s, u"mqtt://broker"_s}
                                                << u"--watch: \"mqtt://broker\" names no"_s;
        QTest::newRow("watch a wildcard")
            << QStringList{u"--watch"_s, u"mqtt://broker/orvel/+/m1"_s}
            << u"--watch: the topic prefix"_s;
        QTest::newRow("watch over http")
            << QStringList{u"--watch"_s, u"http://broker/orvel/m1"_s} << u"--watch: "_s;
        QTest::newRow("watch with start")
            << QStringList{u"--watch"_s, u"mqtt://broker/orvel/m1"_s, u"--start"_s} << u"--start"_s;
        QTest::newRow("watch with a file")
            << QStringList{u"--watch"_s, u"mqtt://broker/orvel/m1"_s, u"day.csv"_s} << u"FILE"_s;
        QTest::newRow("publish with a password in the url")
            << QStringList{u"--mqtt"_s, u"mqtt://me:secret@broker"_s} << u"--mqtt: "_s;
        QTest::newRow("publish under a wildcard")
            << QStringList{u"--mqtt"_s, u"mqtt://broker"_s, u"--mqtt-topic"_s, u"orvel/+"_s}
            << u"--mqtt-topic: "_s;
        QTest::newRow("publish at qos 2")
            << QStringList{u"--mqtt-qos"_s, u"2"_s} << u"--mqtt-qos: "_s;
    }

    void monitoringOverridesTheSavedForThisRun()
    {
        Outcome o = parse({u"--start"_s, u"--port"_s, u"3"_s, u"--elevation-limits"_s, u"-5:5"_s,
                           u"--azimuth-limits"_s, u"350:10"_s, u"--alarm-hold"_s, u"2.5"_s,
                           u"--hysteresis"_s, u"0.2"_s, u"--no-readings-after"_s, u"30"_s,
                           u"--alarm-command"_s, u"/bin/tell me"_s, u"--no-resume"_s});
        QVERIFY2(o.err.isEmpty(), qPrintable(o.err));
        const auto options = std::get<CommandLine::Options>(o.result);
        QVERIFY(options.start);
        QCOMPARE(options.port, 3);
        MonitoringSettings saved;
        saved.holdSeconds = 9;
        saved.alarmCommand = QStringLiteral("/bin/saved");
        const MonitoringSettings run = options.monitoring(saved);
        QCOMPARE(run.elevation, (LimitBand{true, -5, 5}));
        QCOMPARE(run.azimuth, (LimitBand{true, 350, 10}));
        QCOMPARE(run.holdSeconds, 2.5);
        QCOMPARE(run.hysteresisDegrees, 0.2);
        QCOMPARE(run.noReadingsAfterSeconds, 30);
        QCOMPARE(run.alarmCommand, QStringLiteral("/bin/tell me"));
        QVERIFY(!run.resume);

        // Nothing given: the saved settings as they are, the saved port kept.
        o = parse({});
        const auto plain = std::get<CommandLine::Options>(o.result);
        QVERIFY(!plain.start);
        QCOMPARE(plain.port, 0);
        QCOMPARE(plain.monitoring(saved), saved);
    }

    void mistakesEndWithOne()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Outcome o = parse(arguments);
        QCOMPARE(std::get<int>(o.result), 1);
        QVERIFY2(o.err.startsWith(u"orvel: "_s) && o.err.contains(message), qPrintable(o.err));
        QVERIFY(o.err.contains(u"Try 'orvel --help'"_s));
        QVERIFY(o.out.isEmpty());
    }

    // The installed program, without a display: these end before any window is made.
    void theProgramEndsAtOnce_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"--record-dir <DIR>"_s << u""_s;
        QTest::newRow("version") << QStringList{u"--version"_s} << 0
                                 << QStringLiteral("orvel " ORVEL_VERSION_TEXT "\n") << u""_s;
        QTest::newRow("bogus") << QStringList{u"--bogus"_s} << 1 << u""_s
                               << u"orvel: Unknown option 'bogus'."_s;
    }

    void theProgramEndsAtOnce()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ORVEL_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.contains(out), qPrintable(stdOut));
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.contains(err), qPrintable(stdErr));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
