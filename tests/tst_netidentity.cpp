// The teacher's computer's key and certificate, made on the first start and loaded after, and
// the pupil's record of the servers it trusts.
#include "KnownServers.h"
#include "ServerIdentity.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QSslCertificateExtension>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using net::KnownServers;
using net::Trust;

Q_DECLARE_METATYPE(net::Trust)

namespace {

constexpr int kHandshakeMs = 10000;

// Everything under `root`: kind and permissions, inode and content of each entry. Two
// snapshots are equal only when nothing under the root was written, made or taken away.
QStringList snapshot(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QByteArray hash;
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
        }
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(path)
                   .arg(st.st_mode, 0, 8)
                   .arg(st.st_ino)
                   .arg(QString::fromLatin1(hash));
    }
    out.sort();
    return out;
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString crt(const QString& folder) {
    return folder + QStringLiteral("/server.crt");
}
QString key(const QString& folder) {
    return folder + QStringLiteral("/server.key");
}

const QString kFingerprintA = QStringLiteral("00112233445566778899aabbccddeeff"
                                             "00112233445566778899aabbccddeeff");
const QString kFingerprintB = QStringLiteral("ffeeddccbbaa99887766554433221100"
                                             "ffeeddccbbaa99887766554433221100");

// A fingerprint as people write it: upper case, its bytes parted by colons.
QString withColons(const QString& fingerprint) {
    QStringList bytes;
    for (int i = 0; i < fingerprint.size(); i += 2)
        bytes << fingerprint.mid(i, 2).toUpper();
    return bytes.join(QLatin1Char(':'));
}

} // namespace

class NetIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void madeIdentityLoadsBackEqual();
    void madeCertificateIsAsIntended();
    void readableKeyIsTightened();
    void brokenPairIsRefused_data();
    void brokenPairIsRefused();
    void linkedFolderIsRefused_data();
    void linkedFolderIsRefused();
    void certificateServesTls();
    void pinNormalised_data();
    void pinNormalised();
    void trust_data();
    void trust();
    void firstUseThenKnown();
    void rememberKeepsOtherLines();
    void unwritableRecord_data();
    void unwritableRecord();
    void pupilTexts_data();
    void pupilTexts();
};

void NetIdentityTest::madeIdentityLoadsBackEqual() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("share/qwst-serve"));
    QString error;
    const auto made = net::loadOrMakeIdentity(folder, &error);
    QVERIFY2(made, qPrintable(error));
    QVERIFY(!made->certificate.isNull());
    QVERIFY(!made->key.isNull());

    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(crt(folder)), mode_t(0600));
    QCOMPARE(modeOf(key(folder)), mode_t(0600));
    // The two files and nothing beside them: no scratch copy is left.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("server.crt"), QStringLiteral("server.key")}));
    QVERIFY(readAll(crt(folder)).startsWith("-----BEGIN CERTIFICATE-----"));
    QVERIFY(readAll(key(folder)).startsWith("-----BEGIN PRIVATE KEY-----"));

    const QStringList before = snapshot(tmp.path());
    const auto loaded = net::loadOrMakeIdentity(folder, &error);
    QVERIFY2(loaded, qPrintable(error));
    QCOMPARE(loaded->certificate, made->certificate);
    QCOMPARE(loaded->key, made->key);
    QCOMPARE(net::fingerprint(loaded->certificate), net::fingerprint(made->certificate));
    QCOMPARE(snapshot(tmp.path()), before);
}

void NetIdentityTest::madeCertificateIsAsIntended() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QString error;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const auto one = net::loadOrMakeIdentity(tmp.filePath(QStringLiteral("one")), &error);
    QVERIFY2(one, qPrintable(error));
    const auto two = net::loadOrMakeIdentity(tmp.filePath(QStringLiteral("two")), &error);
    QVERIFY2(two, qPrintable(error));
    const QSslCertificate& cert = one->certificate;

    QCOMPARE(cert.subjectInfo(QSslCertificate::CommonName),
             QStringList{QSysInfo::machineHostName()});
    QVERIFY(cert.isSelfSigned());
    QCOMPARE(cert.version(), QByteArray("3"));
    QCOMPARE(one->key.algorithm(), QSsl::Ec);
    QCOMPARE(one->key.length(), 256);
    QVERIFY(cert.toText().contains(QLatin1String("ecdsa-with-SHA256")));
    QVERIFY(cert.toText().contains(QLatin1String("prime256v1")));
    // A random serial of 16 bytes: two certificates never share it (a leading zero byte may
    // shorten one, never lengthen it).
    QVERIFY(cert.serialNumber() != two->certificate.serialNumber());
    QVERIFY(cert.serialNumber().split(':').size() <= 17);
    QVERIFY(cert.serialNumber().split(':').size() >= 12);

    const qint64 fromStart = start.secsTo(cert.effectiveDate());
    QVERIFY2(fromStart <= -86400 + 5 && fromStart >= -86400 - 60,
             qPrintable(QString::number(fromStart)));
    const qint64 toExpiry = start.addYears(20).secsTo(cert.expiryDate());
    QVERIFY2(qAbs(toExpiry) <= 60, qPrintable(QString::number(toExpiry)));

    bool notCa = false;
    for (const QSslCertificateExtension& e : cert.extensions())
        if (e.name() == QLatin1String("basicConstraints"))
            notCa = e.isCritical() && e.value().toMap().value(QStringLiteral("ca")) == false;
    QVERIFY(notCa);
}

void NetIdentityTest::readableKeyIsTightened() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("keys"));
    QString error;
    const auto made = net::loadOrMakeIdentity(folder, &error);
    QVERIFY2(made, qPrintable(error));
    QVERIFY(::chmod(QFile::encodeName(key(folder)).constData(), 0644) == 0);
    const QByteArray bytes = readAll(key(folder));

    const auto loaded = net::loadOrMakeIdentity(folder, &error);
    QVERIFY2(loaded, qPrintable(error));
    QCOMPARE(loaded->key, made->key);
    QCOMPARE(modeOf(key(folder)), mode_t(0600));
    QCOMPARE(readAll(key(folder)), bytes);
}

void NetIdentityTest::brokenPairIsRefused_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("named"); // the file the message names
    QTest::newRow("damaged key") << QStringLiteral("garble key") << QStringLiteral("server.key");
    QTest::newRow("damaged certificate")
        << QStringLiteral("garble crt") << QStringLiteral("server.crt");
    QTest::newRow("key of another certificate")
        << QStringLiteral("foreign key") << QStringLiteral("server.key");
    QTest::newRow("certificate missing")
        << QStringLiteral("remove crt") << QStringLiteral("server.crt");
    QTest::newRow("key missing") << QStringLiteral("remove key") << QStringLiteral("server.key");
    QTest::newRow("key is a link") << QStringLiteral("link key") << QStringLiteral("server.key");
    QTest::newRow("certificate is a link")
        << QStringLiteral("link crt") << QStringLiteral("server.crt");
}

void NetIdentityTest::brokenPairIsRefused() {
    QFETCH(QString, damage);
    QFETCH(QString, named);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("keys"));
    const QString other = tmp.filePath(QStringLiteral("other"));
    QString error;
    QVERIFY2(net::loadOrMakeIdentity(folder, &error), qPrintable(error));
    QVERIFY2(net::loadOrMakeIdentity(other, &error), qPrintable(error));

    const QString target = damage.endsWith(QLatin1String("key")) ? key(folder) : crt(folder);
    const QString kind = damage.section(QLatin1Char(' '), 0, 0);
    if (kind == QLatin1String("garble")) {
        QByteArray bytes = readAll(target);
        bytes[bytes.size() / 2] = '#';
        bytes.replace("BEGIN", "BEG1N");
        QVERIFY(writeAll(target, bytes));
    } else if (kind == QLatin1String("foreign")) {
        QVERIFY(writeAll(target, readAll(key(other))));
    } else if (kind == QLatin1String("remove")) {
        QVERIFY(QFile::remove(target));
    } else {
        // The link leads to a good copy of the very file.
        const QString copy = tmp.filePath(QStringLiteral("copy"));
        QVERIFY(QFile::rename(target, copy));
        QVERIFY(QFile::link(copy, target));
    }

    const QStringList before = snapshot(tmp.path());
    error.clear();
    QVERIFY(!net::loadOrMakeIdentity(folder, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(folder)), qPrintable(error));
    QCOMPARE(snapshot(tmp.path()), before);
}

void NetIdentityTest::linkedFolderIsRefused_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("link") << QString();
    QTest::newRow("link with a slash at its end") << QStringLiteral("/");
}

void NetIdentityTest::linkedFolderIsRefused() {
    QFETCH(QString, suffix);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString real = tmp.filePath(QStringLiteral("real"));
    const QString link = tmp.filePath(QStringLiteral("keys"));
    QVERIFY(QDir().mkpath(real));
    QVERIFY(QFile::link(real, link));

    const QStringList before = snapshot(tmp.path());
    QString error;
    QVERIFY(!net::loadOrMakeIdentity(link + suffix, &error));
    QVERIFY2(error.contains(QStringLiteral("символическая ссылка")), qPrintable(error));
    QCOMPARE(snapshot(tmp.path()), before);
}

void NetIdentityTest::certificateServesTls() {
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QString error;
    const auto identity = net::loadOrMakeIdentity(tmp.filePath(QStringLiteral("keys")), &error);
    QVERIFY2(identity, qPrintable(error));

    QSslServer server;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(identity->certificate);
    config.setPrivateKey(identity->key);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    server.setSslConfiguration(config);
    QVERIFY(server.listen(QHostAddress::LocalHost));

    QSslSocket client;
    // Only what a self-signed certificate for another name brings; anything else fails.
    client.ignoreSslErrors({QSslError(QSslError::SelfSignedCertificate, identity->certificate),
                            QSslError(QSslError::HostNameMismatch, identity->certificate)});
    QSignalSpy encrypted(&client, &QSslSocket::encrypted);
    QSignalSpy accepted(&server, &QSslServer::pendingConnectionAvailable);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
    QTRY_VERIFY_WITH_TIMEOUT(encrypted.count() == 1 && accepted.count() == 1, kHandshakeMs);

    QCOMPARE(net::fingerprint(client.peerCertificate()), net::fingerprint(identity->certificate));
    QCOMPARE(net::fingerprint(client.peerCertificate()).size(), 64);
    // The same as the SHA-256 of the DER form of what the file holds.
    const QSslCertificate onDisk(readAll(crt(tmp.filePath(QStringLiteral("keys")))), QSsl::Pem);
    QCOMPARE(net::fingerprint(client.peerCertificate()),
             QString::fromLatin1(
                 QCryptographicHash::hash(onDisk.toDer(), QCryptographicHash::Sha256).toHex()));
    QVERIFY(client.sessionProtocol() >= QSsl::TlsV1_2);
}

void NetIdentityTest::pinNormalised_data() {
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("expected"); // empty: not a fingerprint
    QTest::newRow("as printed") << kFingerprintA << kFingerprintA;
    QTest::newRow("upper case") << kFingerprintA.toUpper() << kFingerprintA;
    QTest::newRow("colons, upper case") << withColons(kFingerprintA) << kFingerprintA;
    QTest::newRow("colons, lower case") << withColons(kFingerprintA).toLower() << kFingerprintA;
    QTest::newRow("spaces around") << QStringLiteral("  %1\n").arg(kFingerprintA) << kFingerprintA;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("a byte short") << kFingerprintA.left(62) << QString();
    QTest::newRow("a digit long") << kFingerprintA + QLatin1Char('0') << QString();
    QTest::newRow("not hexadecimal") << kFingerprintA.left(63) + QLatin1Char('g') << QString();
    QTest::newRow("colons out of place")
        << QStringLiteral("0:0") + withColons(kFingerprintA).mid(3) << QString();
    QTest::newRow("colons and a byte short") << withColons(kFingerprintA).mid(3) << QString();
}

void NetIdentityTest::pinNormalised() {
    QFETCH(QString, pin);
    QFETCH(QString, expected);
    const std::optional<QString> got = net::normalisedPin(pin);
    QCOMPARE(got.value_or(QString()), expected);
    QCOMPARE(got.has_value(), !expected.isEmpty());
}

void NetIdentityTest::trust_data() {
    QTest::addColumn<QByteArray>("record"); // empty: no record file
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("pin"); // empty: none
    QTest::addColumn<Trust>("expected");
    const QString fpA = kFingerprintA;
    const QByteArray a = kFingerprintA.toLatin1();
    const QByteArray b = kFingerprintB.toLatin1();
    const QString room = QStringLiteral("Кабинет 12");
    // The server shows fingerprint A in every row.
    QTest::newRow("no record") << QByteArray() << room << QString() << Trust::FirstUse;
    QTest::newRow("recorded the same") << b + " other\n" + a + " Кабинет 12\n"
                                       << room << QString() << Trust::Known;
    QTest::newRow("recorded by hand, colons and upper case")
        << withColons(kFingerprintA).toLatin1() + " Кабинет 12\r\n"
        << room << QString() << Trust::Known;
    QTest::newRow("recorded another") << b + " Кабинет 12\n" << room << QString() << Trust::Changed;
    QTest::newRow("another server recorded") << a + " Кабинет 1\n" + b + " Кабинет 12 \n"
                                             << room << QString() << Trust::FirstUse;
    QTest::newRow("pin equal, record says another") << b + " Кабинет 12\n"
                                                    << room << fpA << Trust::Known;
    QTest::newRow("pin differs, record says the same")
        << a + " Кабинет 12\n"
        << room << kFingerprintB << Trust::PinMismatch;
    QTest::newRow("pin with colons, upper case")
        << QByteArray() << room << withColons(kFingerprintA) << Trust::Known;
    QTest::newRow("pin not a fingerprint")
        << QByteArray() << room << QStringLiteral("abc") << Trust::PinMismatch;
}

void NetIdentityTest::trust() {
    QFETCH(QByteArray, record);
    QFETCH(QString, server);
    QFETCH(QString, pin);
    QFETCH(Trust, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("servers"));
    if (!record.isEmpty())
        QVERIFY(writeAll(path, record));
    const QStringList before = snapshot(tmp.path());

    const KnownServers known(path);
    const Trust got = known.check(server, kFingerprintA,
                                  pin.isEmpty() ? std::nullopt : std::optional<QString>(pin));
    QCOMPARE(int(got), int(expected));
    QCOMPARE(snapshot(tmp.path()), before);
}

void NetIdentityTest::firstUseThenKnown() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("share/knowledge-check"));
    const QString path = folder + QStringLiteral("/servers");
    const KnownServers known(path);
    const QString room = QStringLiteral("Кабинет 12");

    QCOMPARE(int(known.check(room, kFingerprintA, std::nullopt)), int(Trust::FirstUse));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(known.remember(room, kFingerprintA), QString());
    QCOMPARE(readAll(path), kFingerprintA.toLatin1() + QByteArray(" Кабинет 12\n"));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(path), mode_t(0600));

    QCOMPARE(int(known.check(room, kFingerprintA, std::nullopt)), int(Trust::Known));
    const QStringList before = snapshot(tmp.path());
    QCOMPARE(int(known.check(room, kFingerprintB, std::nullopt)), int(Trust::Changed));
    QCOMPARE(snapshot(tmp.path()), before);
}

void NetIdentityTest::rememberKeepsOtherLines() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("servers"));
    const QByteArray a = kFingerprintA.toLatin1();
    const QByteArray b = kFingerprintB.toLatin1();
    QVERIFY(writeAll(path, a + " Кабинет 1\n# записано учителем\n" + b + " Кабинет 12\n"));

    const KnownServers known(path);
    QCOMPARE(known.remember(QStringLiteral("Кабинет 12"), kFingerprintA.toUpper()), QString());
    QCOMPARE(readAll(path),
             a + " Кабинет 1\n# записано учителем\n" + a + QByteArray(" Кабинет 12\n"));
    QCOMPARE(known.remember(QStringLiteral("Кабинет 7"), kFingerprintB), QString());
    QCOMPARE(readAll(path), a + " Кабинет 1\n# записано учителем\n" + a + " Кабинет 12\n" + b +
                                QByteArray(" Кабинет 7\n"));
}

void NetIdentityTest::unwritableRecord_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("its folder is a file") << QStringLiteral("folder is a file");
    QTest::newRow("the record is a folder") << QStringLiteral("record is a folder");
    QTest::newRow("the record is a link") << QStringLiteral("record is a link");
}

void NetIdentityTest::unwritableRecord() {
    QFETCH(QString, form);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QString path = tmp.filePath(QStringLiteral("servers"));
    if (form == QLatin1String("folder is a file")) {
        QVERIFY(writeAll(tmp.filePath(QStringLiteral("file")), "x"));
        path = tmp.filePath(QStringLiteral("file/servers"));
    } else if (form == QLatin1String("record is a folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        const QString real = tmp.filePath(QStringLiteral("real"));
        QVERIFY(writeAll(real, kFingerprintB.toLatin1() + " Кабинет 7\n"));
        QVERIFY(QFile::link(real, path));
    }
    const QStringList before = snapshot(tmp.path());

    const KnownServers known(path);
    const QString room = QStringLiteral("Кабинет 12");
    QCOMPARE(int(known.check(room, kFingerprintA, std::nullopt)), int(Trust::FirstUse));
    const QString error = known.remember(room, kFingerprintA);
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY2(error.contains(room), qPrintable(error));
    QCOMPARE(snapshot(tmp.path()), before);
}

void NetIdentityTest::pupilTexts_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("mismatch");
    QTest::newRow("a room") << QStringLiteral("Кабинет 12")
                            << QStringLiteral(
                                   "Компьютер учителя «Кабинет 12» предъявил не тот сертификат, "
                                   "что при первом подключении. Позовите учителя: соединение не "
                                   "установлено.\n\nДля учителя: если программа на компьютере "
                                   "учителя переустановлена, удалите строку «Кабинет 12» из "
                                   "файла /home/ученик/.local/share/knowledge-check/servers на "
                                   "этом компьютере или задайте в ярлыке --pin ") +
                                   kFingerprintB + QLatin1Char('.')
                            << QStringLiteral("Сертификат компьютера учителя «Кабинет 12» не "
                                              "совпадает с заданным в ярлыке (--pin). Позовите "
                                              "учителя: соединение не установлено.");
    // A name is put in as it is, never read as a place for another value.
    QTest::newRow("a name with a percent sign")
        << QStringLiteral("ПК %2")
        << QStringLiteral("Компьютер учителя «ПК %2» предъявил не тот сертификат, что при первом "
                          "подключении. Позовите учителя: соединение не установлено.\n\nДля "
                          "учителя: если программа на компьютере учителя переустановлена, удалите "
                          "строку «ПК %2» из файла "
                          "/home/ученик/.local/share/knowledge-check/servers на этом компьютере "
                          "или задайте в ярлыке --pin ") +
               kFingerprintB + QLatin1Char('.')
        << QStringLiteral("Сертификат компьютера учителя «ПК %2» не совпадает с заданным в "
                          "ярлыке (--pin). Позовите учителя: соединение не установлено.");
}

void NetIdentityTest::pupilTexts() {
    QFETCH(QString, server);
    QFETCH(QString, changed);
    QFETCH(QString, mismatch);
    const QString path = QStringLiteral("/home/ученик/.local/share/knowledge-check/servers");
    QCOMPARE(KnownServers::changedText(server, path, kFingerprintB), changed);
    QCOMPARE(KnownServers::pinMismatchText(server), mismatch);
}

QTEST_GUILESS_MAIN(NetIdentityTest)
#include "tst_netidentity.moc"
