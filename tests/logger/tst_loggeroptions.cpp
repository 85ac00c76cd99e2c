#include "WriteFile.h"
#include "logger/LoggerOptions.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace Qt::StringLiterals;

// The command line and the config file merged: the file's names, its comma lists and flags, the
// command line winning, and one clear line for each kind of mistake.
class TestLoggerOptions : public QObject
{
    Q_OBJECT

private slots:
    void merged_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("config"); // empty: no --config
        // "port|record-dir|elevation|azimuth|hold|qos|resume|record|topic" or "error: <text>"
        QTest::addColumn<QString>("expected");

        QTest::newRow("command line only")
            << QStringList{u"--port"_s, u"/dev/ttyUSB0"_s, u"--elevation-limits"_s,
                           u"-5,5"_s,   u"--mqtt-qos"_s,   u"1"_s}
            << QByteArray() << u"/dev/ttyUSB0||-5:5|||1|true|true|"_s;
        QTest::newRow("com port number")
            << QStringList{u"--port"_s, u"3"_s} << QByteArray() << u"Com port 3|||||0|true|true|"_s;
        QTest::newRow("file only, comma list and flags")
            << QStringList{}
            << QByteArray("port=/dev/ttyACM1\nrecord-dir=/var/lib/orvel\n"
                          "elevation-limits=-5,5\nazimuth-limits=350:10\nalarm-hold=2.5\n"
                          "no-resume=true\nno-record=false\nmqtt=mqtt://broker\n"
                          "mqtt-topic=site/mast1\nmqtt-user=u\nmqtt-password=p\n")
            << u"/dev/ttyACM1|/var/lib/orvel|-5:5|350:10|2.5|0|false|true|site/mast1"_s;
        QTest::newRow("command line wins over the file")
            << QStringList{u"--port"_s, u"2"_s, u"--alarm-hold"_s, u"1"_s, u"--no-record"_s}
            << QByteArray("[General]\nport=/dev/ttyUSB9\nalarm-hold=7\nhysteresis=0.25\n")
            << u"Com port 2||||1|0|true|false|"_s;
        QTest::newRow("no port anywhere")
            << QStringList{u"--no-record"_s} << QByteArray("alarm-hold=3\n")
            << u"error: --port: the sensor's device or Com Port number is required"_s;
        QTest::newRow("wrong limits in the file named by their option")
            << QStringList{u"--port"_s, u"1"_s} << QByteArray("elevation-limits=5,-5\n")
            << u"error: --elevation-limits: LOW must be below HIGH"_s;
        QTest::newRow("com port out of range")
            << QStringList{u"--port"_s, u"12"_s} << QByteArray()
            << u"error: --port: '12' is not a Com Port from 1 to 9."_s;
        QTest::newRow("qos 2") << QStringList{u"--port"_s, u"1"_s, u"--mqtt-qos"_s, u"2"_s}
                               << QByteArray() << u"error: --mqtt-qos: '2' is not 0 or 1"_s;
        QTest::newRow("password in the url")
            << QStringList{u"--port"_s, u"1"_s, u"--mqtt"_s, u"mqtt://me:secret@host"_s}
            << QByteArray() << u"error: --mqtt: "_s;
        QTest::newRow("wildcard topic")
            << QStringList{u"--port"_s, u"1"_s, u"--mqtt-topic"_s, u"orvel/#"_s} << QByteArray()
            << u"error: --mqtt-topic: "_s;
        QTest::newRow("unknown option") << QStringList{u"--port"_s, u"1"_s, u"--colour"_s}
                                        << QByteArray() << u"error: Unknown option 'colour'."_s;
        // Other users can read a command line.
        QTest::newRow("password on the command line")
            << QStringList{u"--port"_s, u"1"_s, u"--mqtt-password"_s, u"p"_s} << QByteArray()
            << u"error: Unknown option 'mqtt-password'."_s;
    }

    void merged()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, config);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        arguments.prepend(u"orvel-logger"_s);
        if (!config.isEmpty())
            arguments << u"--config"_s << writeFile(dir.filePath(u"mast.conf"_s), config);
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        const auto parsed = LoggerOptions::parse(arguments, out, err);

        if (expected.startsWith(u"error: "_s)) {
            QVERIFY(std::holds_alternative<int>(parsed));
            QCOMPARE(std::get<int>(parsed), 1);
            QCOMPARE(errText.count(u'\n'), 1);
            QVERIFY2(errText.startsWith(u"orvel-logger: "_s + expected.mid(7)),
                     qPrintable(errText));
            return;
        }
        QVERIFY2(std::holds_alternative<LoggerOptions::Options>(parsed), qPrintable(errText));
        const auto &options = std::get<LoggerOptions::Options>(parsed);
        const MonitoringSettings settings = options.monitoring.applyTo(MonitoringSettings{});
        const auto band = [](const LimitBand &b) { return limitsText(b); };
        const QStringList got = {
            options.portName(),
            options.recordDir,
            band(settings.elevation),
            band(settings.azimuth),
            options.monitoring.holdSeconds ? QString::number(*options.monitoring.holdSeconds)
                                           : QString(),
            QString::number(options.mqttQos),
            settings.resume ? u"true"_s : u"false"_s,
            options.noRecord ? u"false"_s : u"true"_s,
            options.mqttTopic,
        };
        QCOMPARE(got.join(u'|'), expected);
    }
};

QTEST_GUILESS_MAIN(TestLoggerOptions)
#include "tst_loggeroptions.moc"
