#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <optional>

// The teacher's computer's identity for TLS: a key and a self-signed certificate, made on the
// server's first start and kept in a folder of its own, which the pupils' programs recognise by
// the certificate's fingerprint.
namespace net {

struct ServerIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

// The folder the key and the certificate are kept in when the command is given none.
QString defaultIdentityFolder();

// The file names inside the folder.
inline constexpr char kCertificateFile[] = "server.crt";
inline constexpr char kKeyFile[] = "server.key";

// Loads the key and certificate from `folder`, or makes them there when neither is there yet
// (an EC P-256 key and a certificate signed with it, for the machine's name, valid for twenty
// years). The folder is made for its owner alone; a folder or file that is a symbolic link is
// refused. A pair that does not load, or whose key is not the certificate's, is an error and
// nothing is written. A key readable by others is made its owner's alone. On failure returns
// nothing and puts the reason, in Russian, into `error`.
std::optional<ServerIdentity> loadOrMakeIdentity(const QString& folder, QString* error);

// The SHA-256 of the certificate's DER form in lowercase hexadecimal: 64 characters.
QString fingerprint(const QSslCertificate& certificate);

// A fingerprint as a person may write it (upper case, the bytes parted by colons, spaces
// around) in the form fingerprint() gives, or nothing when it is not one.
std::optional<QString> normalisedPin(const QString& pin);

} // namespace net
