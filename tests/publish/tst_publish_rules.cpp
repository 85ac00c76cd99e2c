#include "publish/BrokerAddress.h"
#include "publish/BrokerLogin.h"
#include "publish/MessagePayload.h"
#include "publish/OutgoingQueue.h"
#include "publish/ReadingPayload.h"
#include "publish/ReconnectDelay.h"
#include "publish/TopicPrefix.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// 2026-12-07 14:05:09.123 at UTC+01:00.
constexpr qint64 SampleMsecs = 1796648709123;

using Kind = OutgoingMessage::Kind;

QList<QByteArray> payloadsOf(const std::vector<OutgoingMessage> &messages)
{
    QList<QByteArray> payloads;
    for (const auto &message : messages)
        payloads.append(message.payload);
    return payloads;
}

} // namespace

class TestPublishRules : public QObject
{
    Q_OBJECT

private slots:
    void brokerAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("errorHas");

        QTest::newRow("plain, default port") << u"mqtt://broker.local"_s << u"broker.local"_s
                                             << 1883 << false << QString() << QString();
        QTest::newRow("TLS, default port") << u"mqtts://broker.local"_s << u"broker.local"_s << 8883
                                           << true << QString() << QString();
        QTest::newRow("scheme in capitals") << u"MQTT://10.0.0.5:1884"_s << u"10.0.0.5"_s << 1884
                                            << false << QString() << QString();
        QTest::newRow("IPv6 with port")
            << u"mqtts://[::1]:18883"_s << u"::1"_s << 18883 << true << QString() << QString();
        QTest::newRow("topic path kept") << u"mqtt://host/orvel/site/mast1/"_s << u"host"_s << 1883
                                         << false << u"orvel/site/mast1"_s << QString();
        QTest::newRow("other scheme")
            << u"http://host"_s << QString() << 0 << false << QString() << u"mqtt://"_s;
        QTest::newRow("no host") << u"mqtt://"_s << QString() << 0 << false << QString()
                                 << u"mqtt://"_s;
        QTest::newRow("password on the command line")
            << u"mqtt://user:secret@host"_s << QString() << 0 << false << QString()
            << u"config file"_s;
        QTest::newRow("port zero")
            << u"mqtt://host:0"_s << QString() << 0 << false << QString() << u"port"_s;
        QTest::newRow("port too large")
            << u"mqtt://host:70000"_s << QString() << 0 << false << QString() << u"mqtt://"_s;
        QTest::newRow("query") << u"mqtt://host?x=1"_s << QString() << 0 << false << QString()
                               << u"query"_s;
    }

    void brokerAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, tls);
        QFETCH(QString, path);
        QFETCH(QString, errorHas);

        QString error;
        const auto address = BrokerAddress::parse(url, error);
        if (host.isEmpty()) {
            QVERIFY(!address);
            QVERIFY2(error.contains(errorHas), qPrintable(error));
            return;
        }
        QVERIFY2(address, qPrintable(error));
        QCOMPARE(address->host, host);
        QCOMPARE(address->port, port);
        QCOMPARE(address->tls, tls);
        QCOMPARE(address->path, path);
    }

    void topicPrefixFallbackIsOneLevelPerPart_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("prefix");

        QTest::newRow("device path")
            << u"mast-1"_s << u"/dev/ttyUSB0"_s << u"orvel/mast-1/ttyUSB0"_s;
        QTest::newRow("by-id link")
            << u"box"_s << u"/dev/serial/by-id/usb-X_Y-if00"_s << u"orvel/box/usb-X_Y-if00"_s;
        QTest::newRow("wildcards and spaces")
            << u"a+b#c"_s << u"Com port 1"_s << u"orvel/a_b_c/Com_port_1"_s;
        QTest::newRow("nothing known") << QString() << QString() << u"orvel/unknown/unknown"_s;
    }

    void topicPrefixFallbackIsOneLevelPerPart()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, prefix);
        QCOMPARE(TopicPrefix::fallback(host, port), prefix);
        QVERIFY(TopicPrefix::problem(prefix).isEmpty());
    }

    void topicPrefixProblems_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("usable");

        QTest::newRow("plain") << u"orvel/site/mast1"_s << true;
        QTest::newRow("one level") << u"mast"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("plus") << u"orvel/+/mast"_s << false;
        QTest::newRow("hash") << u"orvel/#"_s << false;
        QTest::newRow("broker's own") << u"$SYS/x"_s << false;
        QTest::newRow("trailing slash") << u"orvel/"_s << false;
        QTest::newRow("empty level") << u"orvel//mast"_s << false;
        QTest::newRow("too long") << QString(2000, u'a') << false;
    }

    void topicPrefixProblems()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, usable);
        QCOMPARE(TopicPrefix::problem(prefix).isEmpty(), usable);
    }

    void loginFromEnvironmentOverConfig()
    {
        QTemporaryDir dir;
        QSettings config(dir.filePath(u"mast.conf"_s), QSettings::IniFormat);
        config.setValue(u"mqtt-user"_s, u"file-user"_s);
        config.setValue(u"mqtt-password"_s, u"file-secret"_s);

        QProcessEnvironment environment;
        BrokerLogin login = BrokerLogin::from(environment, &config);
        QCOMPARE(login.user, u"file-user"_s);
        QCOMPARE(login.password, u"file-secret"_s);

        environment.insert(u"ORVEL_MQTT_PASSWORD"_s, u"env-secret"_s);
        login = BrokerLogin::from(environment, &config);
        QCOMPARE(login.user, u"file-user"_s);
        QCOMPARE(login.password, u"env-secret"_s);

        environment.insert(u"ORVEL_MQTT_USER"_s, u"env-user"_s);
        login = BrokerLogin::from(environment, nullptr);
        QCOMPARE(login.user, u"env-user"_s);
        QCOMPARE(login.password, u"env-secret"_s);
    }

    void readingPayload_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<int>("offset");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("both values") << SampleMsecs << 3600 << 12.5 << -3.25
                                     << QByteArray(R"({"time":"2026-12-07T14:05:09.123+01:00",)"
                                                   R"("elevation":12.5,"azimuth":-3.25})");
        QTest::newRow("azimuth missing") << SampleMsecs << 3600 << 0.1 << NaN
                                         << QByteArray(R"({"time":"2026-12-07T14:05:09.123+01:00",)"
                                                       R"("elevation":0.1,"azimuth":null})");
        QTest::newRow("both unusable, west of Greenwich")
            << SampleMsecs << -(3 * 3600 + 30 * 60) << NaN
            << std::numeric_limits<double>::infinity()
            << QByteArray(R"({"time":"2026-12-07T09:35:09.123-03:30",)"
                          R"("elevation":null,"azimuth":null})");
        QTest::newRow("whole and huge numbers")
            << SampleMsecs << 0 << 5.0 << 1e300
            << QByteArray(R"({"time":"2026-12-07T13:05:09.123+00:00",)"
                          R"("elevation":5,"azimuth":1e+300})");
    }

    void readingPayload()
    {
        QFETCH(qint64, msecs);
        QFETCH(int, offset);
        QFETCH(double, elevation);
        QFETCH(double, azimuth);
        QFETCH(QByteArray, json);

        const QByteArray payload = MessagePayload::reading({msecs, offset, elevation, azimuth});
        QCOMPARE(payload, json);
        QJsonParseError error;
        QJsonDocument::fromJson(payload, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);

        // And read back to the same reading; an unusable value comes back as missing.
        const auto back = ReadingPayload::parse(payload);
        const Reading *read = std::get_if<Reading>(&back);
        QVERIFY(read);
        QCOMPARE(read->msecsSinceEpoch, msecs);
        QCOMPARE(read->utcOffsetSeconds, offset);
        const auto same = [](double got, double sent) {
            return std::isfinite(sent) ? got == sent : std::isnan(got);
        };
        QVERIFY(same(read->elevation, elevation));
        QVERIFY(same(read->azimuth, azimuth));
    }

    // What arrives from the network: the forms another publisher may write are read, anything
    // else is refused with its reason.
    void readingPayloadFromTheNetwork_data()
    {
        using Problem = ReadingPayload::Problem;
        QTest::addColumn<QByteArray>("payload");
        // -1: read, as 12.5 / -3.25 (or missing) at SampleMsecs.
        QTest::addColumn<int>("problem");
        QTest::addColumn<bool>("azimuthMissing");

        const QByteArray time = "\"time\":\"2026-12-07T14:05:09.123+01:00\"";
        QTest::newRow("keys in another order, spaces, a key of later days")
            << QByteArray(" { \"azimuth\" : -3.25, \"mast\":\"m1\", \"elevation\": 12.5, " + time +
                          "}\n")
            << -1 << false;
        QTest::newRow("time in UTC with Z")
            << QByteArray(
                   "{\"time\":\"2026-12-07T13:05:09.123Z\",\"elevation\":12.5,\"azimuth\":-3.25}")
            << -1 << false;
        QTest::newRow("azimuth absent")
            << QByteArray("{" + time + ",\"elevation\":12.5}") << -1 << true;
        QTest::newRow("too large") << QByteArray("{" + time + ",\"elevation\":12.5,\"pad\":\"" +
                                                 QByteArray(ReadingPayload::MaxBytes, 'x') + "\"}")
                                   << int(Problem::TooLarge) << false;
        QTest::newRow("empty") << QByteArray() << int(Problem::NotAnObject) << false;
        QTest::newRow("not JSON") << QByteArray("2026-12-07T14:05:09.123+01:00,12.5,-3.25")
                                  << int(Problem::NotAnObject) << false;
        QTest::newRow("cut short")
            << QByteArray("{" + time + ",\"elevation\":12.") << int(Problem::NotAnObject) << false;
        QTest::newRow("an array") << QByteArray("[1,2,3]") << int(Problem::NotAnObject) << false;
        QTest::newRow("no time") << QByteArray("{\"elevation\":12.5,\"azimuth\":-3.25}")
                                 << int(Problem::BadTime) << false;
        QTest::newRow("time as a number")
            << QByteArray("{\"time\":1796648709123,\"elevation\":12.5}") << int(Problem::BadTime)
            << false;
        QTest::newRow("time without an offset")
            << QByteArray("{\"time\":\"2026-12-07T14:05:09.123\",\"elevation\":12.5}")
            << int(Problem::BadTime) << false;
        QTest::newRow("month 13")
            << QByteArray("{\"time\":\"2026-13-07T14:05:09.123+01:00\",\"elevation\":12.5}")
            << int(Problem::BadTime) << false;
        QTest::newRow("a comma in the time")
            << QByteArray("{\"time\":\"2026-12-07T14:05,09.123+01:00\",\"elevation\":12.5}")
            << int(Problem::BadTime) << false;
        QTest::newRow("value as text") << QByteArray("{" + time + ",\"elevation\":\"12.5\"}")
                                       << int(Problem::BadValue) << false;
        QTest::newRow("value true")
            << QByteArray("{" + time + ",\"azimuth\":true}") << int(Problem::BadValue) << false;
        // Qt's JSON reader stops at a number beyond a double's range.
        QTest::newRow("value beyond a double") << QByteArray("{" + time + ",\"elevation\":1e999}")
                                               << int(Problem::NotAnObject) << false;
        QTest::newRow("value an object")
            << QByteArray("{" + time + ",\"elevation\":{}}") << int(Problem::BadValue) << false;
    }

    void readingPayloadFromTheNetwork()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, problem);
        QFETCH(bool, azimuthMissing);

        const auto parsed = ReadingPayload::parse(payload);
        if (problem >= 0) {
            const auto *refused = std::get_if<ReadingPayload::Problem>(&parsed);
            QVERIFY2(refused, "taken for a reading");
            QCOMPARE(int(*refused), problem);
            return;
        }
        const Reading *reading = std::get_if<Reading>(&parsed);
        QVERIFY2(reading, "refused");
        QCOMPARE(reading->msecsSinceEpoch, SampleMsecs);
        QCOMPARE(reading->elevation, 12.5);
        if (azimuthMissing)
            QVERIFY(std::isnan(reading->azimuth));
        else
            QCOMPARE(reading->azimuth, -3.25);
    }

    void eventPayloadHasTheEventsColumnsAndEscapesText()
    {
        PublishedEvent event;
        event.msecsSinceEpoch = SampleMsecs;
        event.utcOffsetSeconds = 3600;
        event.event = u"alarm-command-failed"_s;
        event.quantity = u"elevation"_s;
        event.value = 6.2;
        event.detail = u"said \"no\"\\\nline\ttab \u00b0 \x01"_s;

        const QByteArray payload = MessagePayload::event(event);
        QVERIFY2(payload.startsWith(R"({"time":"2026-12-07T14:05:09.123+01:00","event":)"),
                 payload.constData());
        QVERIFY2(payload.contains(R"("value":6.2,"limit":null,)"), payload.constData());
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(payload, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object.keys(), (QStringList{u"detail"_s, u"event"_s, u"limit"_s, u"quantity"_s,
                                             u"time"_s, u"value"_s}));
        QCOMPARE(object.value(u"event"_s).toString(), event.event);
        QCOMPARE(object.value(u"quantity"_s).toString(), event.quantity);
        QCOMPARE(object.value(u"detail"_s).toString(), event.detail);
        QVERIFY(object.value(u"limit"_s).isNull());

        // A flood of output is cut, between characters, not inside one.
        event.detail =
            u"x"_s + QString(3000, u'\u00e9') + QString::fromUcs4(U"\U0001F600").repeated(1000);
        const QJsonObject cut = QJsonDocument::fromJson(MessagePayload::event(event)).object();
        QCOMPARE(cut.value(u"detail"_s).toString(), event.detail.first(3999));
    }

    void reconnectWaitsGrowToTheLongest_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("shortest");
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("seconds");

        QTest::newRow("after a connection that worked") << 0 << 1 << 30 << 1;
        QTest::newRow("first failure") << 1 << 1 << 30 << 1;
        QTest::newRow("fifth failure") << 5 << 1 << 30 << 16;
        QTest::newRow("capped") << 6 << 1 << 30 << 30;
        QTest::newRow("many failures, no overflow") << 100000 << 1 << 30 << 30;
        QTest::newRow("shortest above longest") << 3 << 10 << 5 << 5;
        QTest::newRow("zero means one") << 1 << 0 << 0 << 1;
    }

    void reconnectWaitsGrowToTheLongest()
    {
        QFETCH(int, failures);
        QFETCH(int, shortest);
        QFETCH(int, longest);
        QFETCH(int, seconds);
        QCOMPARE(ReconnectDelay::seconds(failures, shortest, longest), seconds);
    }

    void queueKeepsEachKindsRoomAndCountsWhatDoesNotFit()
    {
        OutgoingQueue queue(3, 2);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(queue.push(Kind::Reading, "r" + QByteArray::number(i)), i < 3);
        // Full of readings, the queue still takes events.
        QVERIFY(queue.push(Kind::Event, "e0"));
        QVERIFY(queue.push(Kind::Event, "e1"));
        QVERIFY(!queue.push(Kind::Event, "e2"));
        QCOMPARE(queue.size(), 5);

        const OutgoingQueue::Dropped dropped = queue.takeDropped();
        QCOMPARE(dropped.readings, 2u);
        QCOMPARE(dropped.events, 1u);
        QVERIFY(!queue.takeDropped().any());

        // Room again once taken.
        QCOMPARE(payloadsOf(queue.take(1)), (QList<QByteArray>{"r0"}));
        QVERIFY(queue.push(Kind::Reading, "r5"));
    }

    void queueHandsOutInArrivalOrderAndTakesBackToTheFront()
    {
        OutgoingQueue queue(10, 10);
        queue.push(Kind::Reading, "r0");
        queue.push(Kind::Event, "e1");
        queue.push(Kind::Reading, "r2");
        queue.push(Kind::Reading, "r3");
        queue.push(Kind::Event, "e4");

        auto first = queue.take(3);
        QCOMPARE(payloadsOf(first), (QList<QByteArray>{"r0", "e1", "r2"}));
        queue.push(Kind::Reading, "r5");
        // Undelivered messages go back before everything that came after them.
        std::vector<OutgoingMessage> undelivered;
        undelivered.push_back(std::move(first[2]));
        undelivered.push_back(std::move(first[0]));
        queue.putBack(std::move(undelivered));
        QCOMPARE(payloadsOf(queue.take(100)), (QList<QByteArray>{"r0", "r2", "r3", "e4", "r5"}));
        QCOMPARE(queue.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPublishRules)
#include "tst_publish_rules.moc"
