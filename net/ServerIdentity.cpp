/*
 * Supplies the teacher's computer's TLS identity, a certificate and private key kept as two PEM
 * files in one folder. loadOrMakeIdentity reads both files; if neither exists it makes a
 * self-signed pair and writes it, and if only one exists it stops with an error. Loaded or new,
 * the pair then goes through identityOf, which parses it, checks that the key belongs to the
 * certificate and hands both to Qt. Failures return nothing and leave a Russian text for the user.
 * fingerprint and normalisedPin both yield lowercase hex without separators, so their results can
 * be compared as plain strings.
 */
#include "ServerIdentity.h"

#include "OwnerFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <ctime>
#include <memory>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

namespace net {

namespace {

// The freeing function is part of the type, so the deleter holds no data and the early returns
// below release whatever was built so far.
template <typename T, auto Free> struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Number = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

// A file of PEM text is a few kilobytes; anything much longer is not one of ours.
constexpr qint64 kMaxPemBytes = 64 * 1024;
// A set top bit makes DER put a zero byte in front, so the serial takes at most 17 bytes, within
// the 20 that X.509 allows.
constexpr int kSerialBytes = 16;
constexpr int kValidYears = 20;
// The certificate is valid from a day before it is made, so that a pupil's clock a little
// behind the teacher's still takes it.
constexpr time_t kBackdateSeconds = 24 * 60 * 60;
// The longest common name a certificate may carry, in characters.
constexpr int kMaxCommonName = 64;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// What OpenSSL says of its latest failure; its queue is left empty.
QString opensslReason() {
    const unsigned long code = ERR_peek_last_error();
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    // The queue belongs to the thread: an entry left here could be reported as the cause of a
    // later failure that queued nothing itself.
    ERR_clear_error();
    return code == 0 ? QStringLiteral("неизвестная ошибка OpenSSL") : QString::fromLatin1(text);
}

// The reader of an encrypted key must never ask for a passphrase on the terminal.
int noPassphrase(char*, int, int, void*) {
    // Zero is the length of the passphrase. With a null callback OpenSSL would use its own, which
    // prompts.
    return 0;
}

// The BIO reads the array's bytes in place without copying them, so the array must outlive it and
// stay unchanged.
Bio memoryOf(const QByteArray& bytes) {
    return Bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

// The pointer leads into the BIO's own buffer; the copy made here remains valid after the BIO is
// freed.
QByteArray contentsOf(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, size) : QByteArray();
}

// An empty result means failure, with OpenSSL's error still queued for the caller to report.
QByteArray certificatePem(X509* cert) {
    Bio out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_X509(out.get(), cert) != 1)
        return {};
    return contentsOf(out.get());
}

// The null cipher writes the key unencrypted, which is what lets identityOf read it back without a
// passphrase.
QByteArray keyPem(EVP_PKEY* key) {
    Bio out(BIO_new(BIO_s_mem()));
    if (!out ||
        PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return contentsOf(out.get());
}

// The cut comes before the conversion to UTF-8 because the limit counts characters, not bytes.
// OpenSSL refuses a longer common name, and makePair would then fail on a computer with a long
// host name.
QString commonName() {
    const QString name = QSysInfo::machineHostName().left(kMaxCommonName);
    return name.isEmpty() ? QStringLiteral("qwst-serve") : name;
}

struct PemPair {
    QByteArray certificate;
    QByteArray key;
};

// A new key and its self-signed certificate, or nothing with the reason.
std::optional<PemPair> makePair(QString* reason) {
    const auto failed = [&]() -> std::optional<PemPair> {
        *reason = opensslReason();
        return std::nullopt;
    };
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Cert cert(X509_new());
    // Extensions exist only in version 3 certificates, and one is added below.
    if (!key || !cert || X509_set_version(cert.get(), X509_VERSION_3) != 1)
        return failed();

    unsigned char serial[kSerialBytes] = {};
    if (RAND_bytes(serial, kSerialBytes) != 1)
        return failed();
    // BN_bin2bn takes the most significant byte first, so this bit makes the number odd: sixteen
    // zero bytes would give 1.
    serial[kSerialBytes - 1] |= 1; // never zero, which a serial may not be
    Number number(BN_bin2bn(serial, kSerialBytes, nullptr));
    if (!number || BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get())) == nullptr)
        return failed();

    // One reading of the clock serves both ends: a pair made at noon UTC on 10 March is valid from
    // noon on 9 March to noon on 10 March twenty years later.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (ASN1_TIME_set(X509_getm_notBefore(cert.get()),
                      time_t(now.toSecsSinceEpoch()) - kBackdateSeconds) == nullptr ||
        ASN1_TIME_set(X509_getm_notAfter(cert.get()),
                      time_t(now.addYears(kValidYears).toSecsSinceEpoch())) == nullptr)
        return failed();

    // This name belongs to the certificate and must not be freed. It is filled in before
    // X509_set_issuer_name copies it, so that issuer and subject are equal, as self-signing
    // requires.
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName().toUtf8();
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(cn.constData()),
                                   int(cn.size()), -1, 0) != 1 ||
        X509_set_issuer_name(cert.get(), name) != 1 || X509_set_pubkey(cert.get(), key.get()) != 1)
        return failed();

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    // Marks the certificate as one that may not issue others. X509_add_ext stores a copy, so notCa
    // still frees its own object.
    Extension notCa(
        X509V3_EXT_conf_nid(nullptr, &context, NID_basic_constraints, "critical,CA:FALSE"));
    if (!notCa || X509_add_ext(cert.get(), notCa.get(), -1) != 1)
        return failed();

    // Signing comes after all the fields are set, since the signature covers them; a later change
    // would make it invalid. The result is the signature's size, hence the test for zero or less.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return failed();
    PemPair pair{certificatePem(cert.get()), keyPem(key.get())};
    if (pair.certificate.isEmpty() || pair.key.isEmpty())
        return failed();
    return pair;
}

// The identity in the two files' texts, or nothing with the reason naming the file at fault.
std::optional<ServerIdentity> identityOf(const PemPair& pem, const QString& certPath,
                                         const QString& keyPath, QString* error) {
    Bio certIn = memoryOf(pem.certificate);
    // A BIO that could not be made gives a null certificate too, so both failures share one
    // branch. Only the first certificate in the text is read.
    Cert cert(certIn ? PEM_read_bio_X509(certIn.get(), nullptr, noPassphrase, nullptr) : nullptr);
    if (!cert) {
        ERR_clear_error();
        *error = QStringLiteral("Файл «%1» повреждён: в нём нет сертификата в формате PEM.")
                     .arg(shown(certPath));
        return std::nullopt;
    }
    Bio keyIn = memoryOf(pem.key);
    Key key(keyIn ? PEM_read_bio_PrivateKey(keyIn.get(), nullptr, noPassphrase, nullptr) : nullptr);
    if (!key) {
        ERR_clear_error();
        *error = QStringLiteral("Файл «%1» повреждён: в нём нет закрытого ключа в формате PEM "
                                "(без пароля).")
                     .arg(shown(keyPath));
        return std::nullopt;
    }
    // QSslKey must be told the algorithm, so it is taken from the parsed key. RSA is accepted
    // although makePair makes only EC keys, so a pair made elsewhere can be put in the folder.
    QSsl::KeyAlgorithm algorithm = QSsl::Opaque;
    switch (EVP_PKEY_get_base_id(key.get())) {
    case EVP_PKEY_EC:
        algorithm = QSsl::Ec;
        break;
    case EVP_PKEY_RSA:
        algorithm = QSsl::Rsa;
        break;
    default:
        *error = QStringLiteral("Ключ в файле «%1» — не EC и не RSA: такой ключ не используется.")
                     .arg(shown(keyPath));
        return std::nullopt;
    }
    // Catches a folder where only one of the two files was replaced: each parses by itself, but
    // they do not belong together.
    if (X509_check_private_key(cert.get(), key.get()) != 1) {
        ERR_clear_error();
        *error = QStringLiteral("Ключ в файле «%1» не подходит к сертификату в файле «%2».")
                     .arg(shown(keyPath), shown(certPath));
        return std::nullopt;
    }
    // A null pointer makes i2d_X509 allocate the buffer, which OPENSSL_free must release.
    unsigned char* der = nullptr;
    const int derSize = i2d_X509(cert.get(), &der);
    if (derSize <= 0) {
        *error = QStringLiteral("Сертификат в файле «%1» не читается: %2")
                     .arg(shown(certPath), opensslReason());
        return std::nullopt;
    }
    // The key is written out again, so Qt gets one PEM form whatever form the file used. If that
    // fails, the empty text gives a null key, caught below.
    ServerIdentity identity{
        QSslCertificate(QByteArray(reinterpret_cast<const char*>(der), derSize), QSsl::Der),
        QSslKey(keyPem(key.get()), algorithm, QSsl::Pem, QSsl::PrivateKey)};
    OPENSSL_free(der);
    if (identity.certificate.isNull() || identity.key.isNull()) {
        *error = QStringLiteral("Сертификат из файла «%1» и ключ из файла «%2» не удалось "
                                "передать библиотеке TLS.")
                     .arg(shown(certPath), shown(keyPath));
        return std::nullopt;
    }
    return identity;
}

} // namespace

QString defaultIdentityFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/qwst-serve");
}

std::optional<ServerIdentity> loadOrMakeIdentity(const QString& folder, QString* error) {
    // Lets the code below write through error without checking it when the caller passed null.
    QString ignored;
    if (error == nullptr)
        error = &ignored;
    namespace files = ownerfiles;
    // Drops a trailing slash, so "/a/keys/" and "/a/keys" name the same folder. The two full paths
    // serve only the messages; the files are reached through dir and their bare names.
    const QString clean = QDir::cleanPath(folder);
    const QString certPath = clean + QLatin1Char('/') + QLatin1String(kCertificateFile);
    const QString keyPath = clean + QLatin1Char('/') + QLatin1String(kKeyFile);
    const QByteArray certName(kCertificateFile);
    const QByteArray keyName(kKeyFile);

    files::Folder dir;
    if (const int err = files::openFolder(clean, true, dir); err != 0) {
        *error = err == ELOOP ? QStringLiteral("Папка «%1» для сертификата компьютера учителя — "
                                               "символическая ссылка, а такую папку программа не "
                                               "использует. Укажите другую папку (--keys).")
                                    .arg(shown(clean))
                              : QStringLiteral("Не удалось открыть папку «%1» для сертификата "
                                               "компьютера учителя: %2.")
                                    .arg(shown(clean), files::reason(err));
        return std::nullopt;
    }

    const auto unreadable = [&](const QString& path, int err) -> std::optional<ServerIdentity> {
        *error = err == ELOOP
                     ? QStringLiteral("Файл «%1» — символическая ссылка, а не файл: сертификат "
                                      "компьютера учителя не загружен.")
                           .arg(shown(path))
                     : QStringLiteral("Не удалось прочитать файл «%1»: %2.")
                           .arg(shown(path), files::reason(err));
        return std::nullopt;
    };
    PemPair pem;
    mode_t keyMode = 0;
    // Both files are tried before either result is judged, because what to do depends on which of
    // the two are missing.
    const int certErr = files::readFile(dir, certName, kMaxPemBytes, pem.certificate);
    const int keyErr = files::readFile(dir, keyName, kMaxPemBytes, pem.key, &keyMode);
    // Only ENOENT counts as a missing file. Any other error stops here, so a file that exists but
    // cannot be read does not lead to a new pair.
    if (certErr != 0 && certErr != ENOENT)
        return unreadable(certPath, certErr);
    if (keyErr != 0 && keyErr != ENOENT)
        return unreadable(keyPath, keyErr);

    if (certErr == ENOENT && keyErr == ENOENT) {
        QString reason;
        const std::optional<PemPair> made = makePair(&reason);
        if (!made) {
            *error =
                QStringLiteral("Не удалось создать сертификат компьютера учителя: %1").arg(reason);
            return std::nullopt;
        }
        // The key goes first, so a certificate is not written unless its key already has been.
        if (const int err = files::writeWhole(dir, keyName, made->key, false); err != 0) {
            *error = QStringLiteral("Не удалось записать файл «%1»: %2.")
                         .arg(shown(keyPath), files::reason(err));
            return std::nullopt;
        }
        if (const int err = files::writeWhole(dir, certName, made->certificate, false); err != 0) {
            // The key alone would stop every later start; it was made just now and is of
            // no use without its certificate.
            ::unlinkat(dir.fd(), keyName.constData(), 0);
            *error = QStringLiteral("Не удалось записать файл «%1»: %2.")
                         .arg(shown(certPath), files::reason(err));
            return std::nullopt;
        }
        return identityOf(*made, certPath, keyPath, error);
    }
    // Making a new pair here would change the fingerprint, and a pin noted for the old certificate
    // would no longer match.
    if (certErr == ENOENT || keyErr == ENOENT) {
        const bool certMissing = certErr == ENOENT;
        *error = QStringLiteral("Нет файла «%1», хотя файл «%2» есть: сертификат компьютера "
                                "учителя не загружен. Верните файл или удалите оба, и будет "
                                "создан новый сертификат.")
                     .arg(shown(certMissing ? certPath : keyPath),
                          shown(certMissing ? keyPath : certPath));
        return std::nullopt;
    }
    // The mask picks the permission bits of group and others: 0640 leaves 040 and is tightened,
    // 0600 leaves 0 and is kept. If tightening fails, the key is not used.
    if ((keyMode & 077) != 0)
        if (const int err = files::restrictToOwner(dir, keyName); err != 0) {
            *error = QStringLiteral("Файл ключа «%1» доступен другим пользователям, а закрыть "
                                    "его для них не удалось: %2.")
                         .arg(shown(keyPath), files::reason(err));
            return std::nullopt;
        }
    return identityOf(pem, certPath, keyPath, error);
}

// The hash covers the whole certificate in DER, so a new certificate for the same key has another
// fingerprint. A null one gives an empty string rather than the hash of no bytes.
QString fingerprint(const QSslCertificate& certificate) {
    if (certificate.isNull())
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toHex());
}

// Accepts 64 hex digits in a row or 32 pairs joined by colons, in either letter case and with
// spaces around.
std::optional<QString> normalisedPin(const QString& pin) {
    constexpr int kBytes = 32;
    const QString text = pin.trimmed().toLower();
    QString hex;
    if (text.contains(QLatin1Char(':'))) {
        // Every byte by itself, as tools print fingerprints: "ab:cd:...".
        for (const QString& part : text.split(QLatin1Char(':'))) {
            // Without this check misplaced colons would vanish in the joining: "a:bcd" would
            // become "abcd". A colon at the end leaves an empty part and is refused too.
            if (part.size() != 2)
                return std::nullopt;
            hex += part;
        }
    } else {
        hex = text;
    }
    if (hex.size() != 2 * kBytes)
        return std::nullopt;
    // Explicit ranges are used because QChar's own digit test also takes digits of other scripts.
    for (const QChar c : hex)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return std::nullopt;
    return hex;
}

} // namespace net
