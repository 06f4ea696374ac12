#pragma once

#include <QString>
#include <optional>

// The pupil's record of the teachers' computers it has met, trusted on first use: the first
// connection to a server records its certificate's fingerprint under the server's name, and a
// later connection to that name is refused when the server shows another certificate.
namespace net {

enum class Trust {
    Known,       // the recorded fingerprint
    FirstUse,    // nothing recorded for this server: record it (remember)
    Changed,     // another fingerprint is recorded for this server
    PinMismatch, // not the fingerprint the command line fixed (--pin)
};

class KnownServers {
public:
    // The record file: lines "<fingerprint> <server name>" in UTF-8.
    explicit KnownServers(const QString& path = defaultPath());

    static QString defaultPath();
    const QString& path() const { return path_; }

    // How far the server, by the name the pupil's program knows it under (the name it was
    // found under, or the host it was told), may be trusted with this certificate fingerprint.
    // With a pin only the pin counts and the record is not looked at. Writes nothing.
    Trust check(const QString& server, const QString& fingerprint,
                const std::optional<QString>& pin) const;

    // Records the server's fingerprint in place of any it had. Returns the reason, in Russian,
    // when the record could not be written (the lesson goes on), or an empty text.
    QString remember(const QString& server, const QString& fingerprint) const;

    // The pupil's message box for a refused server.
    static QString changedText(const QString& server, const QString& recordPath,
                               const QString& fingerprint);
    static QString pinMismatchText(const QString& server);

private:
    QString path_;
};

} // namespace net
