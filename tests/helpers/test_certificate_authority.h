/*
 * Constructing the authority runs openssl once to make a self-signed root, and issue() then signs
 * server certificates with that root's key. Each issue goes through files in the shared folder: an
 * extensions file and a signing request are written first, and the signing run reads both. Nothing
 * throws: a failed step stores its text in m_error and comes back as false or an empty optional,
 * so isValid() is checked before anything is issued.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

// A certificate authority of its own for a test, made with the openssl tool
// in a folder: its certificate (NAME.pem, what a client trusts) and the
// server certificates it issues. Every run of the tool is bounded by
// toolLimitMs.
//
//   TestCertificateAuthority authority(folder.path());
//   if (!authority.isValid())
//       QSKIP(qPrintable(authority.errorString()));
//   const auto server = authority.issue(u"server"_s, { u"127.0.0.1"_s });
class TestCertificateAuthority
{
public:
    // The limit holds for one run, not one call: issue() makes two runs, so it can take nearly 120
    // seconds and still succeed.
    static constexpr int toolLimitMs = 60000;

    struct Issued
    {
        QString certificateFile;
        QString keyFile;
    };

    explicit TestCertificateAuthority(
        const QString &folder, const QString &name = QStringLiteral("ca"))
        : m_folder(folder)
        , m_name(name)
    {
        m_tool = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (m_tool.isEmpty()) {
            m_error = QStringLiteral("openssl is not installed; scripts/install-deps installs it");
            return;
        }
        if (!QDir().mkpath(folder)) {
            m_error = QStringLiteral("cannot make the folder %1").arg(folder);
            return;
        }
        // -x509 yields a self-signed certificate instead of a request, and -nodes leaves the key
        // unencrypted, so no run stops to ask for a passphrase.
        m_valid = run({ QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
            QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=Orvanta test authority %1").arg(name), QStringLiteral("-keyout"),
            path(QStringLiteral(".key")), QStringLiteral("-out"), certificateFile() });
    }

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    QString certificateFile() const { return path(QStringLiteral(".pem")); }

    // A server certificate for `hostNames`, each a DNS entry (rabbitmq-c
    // compares the host it connects to with those alone) and, for an
    // address, an IP entry too.
    std::optional<Issued> issue(const QString &baseName, const QStringList &hostNames)
    {
        // m_error still holds the constructor's reason here.
        if (!m_valid)
            return std::nullopt;
        // baseName must differ from the authority's own name: "ca" beside the default authority
        // would write over ca.key and ca.pem. Reusing a baseName replaces the earlier files.
        const Issued issued { m_folder.filePath(baseName + QStringLiteral(".pem")),
            m_folder.filePath(baseName + QStringLiteral(".key")) };
        const QString request = m_folder.filePath(baseName + QStringLiteral(".csr"));
        const QString extensions = m_folder.filePath(baseName + QStringLiteral(".ext"));
        if (!writeExtensions(extensions, hostNames))
            return std::nullopt;
        // The order matters, as the second run reads the request the first one wrote; && skips it
        // when the first fails. The alternative names come in through -extfile at signing, since
        // the request carries only the subject.
        const bool made
            = run({ QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                  QStringLiteral("-nodes"), QStringLiteral("-subj"),
                  QStringLiteral("/CN=") + hostNames.value(0), QStringLiteral("-keyout"),
                  issued.keyFile, QStringLiteral("-out"), request })
            && run({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-in"), request, QStringLiteral("-CA"),
                certificateFile(), QStringLiteral("-CAkey"), path(QStringLiteral(".key")),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-extfile"), extensions,
                QStringLiteral("-out"), issued.certificateFile });
        if (!made)
            return std::nullopt;
        return issued;
    }

private:
    QString path(const QString &suffix) const { return m_folder.filePath(m_name + suffix); }

    bool writeExtensions(const QString &fileName, const QStringList &hostNames)
    {
        QStringList names;
        for (const QString &host : hostNames) {
            names << QStringLiteral("DNS:") + host;
            if (!QHostAddress(host).isNull())
                names << QStringLiteral("IP:") + host;
        }
        const QByteArray text = QStringLiteral("subjectAltName=%1\n"
                                               "basicConstraints=CA:FALSE\n"
                                               "extendedKeyUsage=serverAuth\n")
                                    .arg(names.join(QLatin1Char(',')))
                                    .toUtf8();
        // The file is closed on return, which flushes it before openssl reads it.
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            m_error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
            return false;
        }
        return true;
    }

    bool run(const QStringList &arguments)
    {
        QProcess tool;
        // Merging the channels puts openssl's complaints, which go to standard error, into the
        // readAll() below.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(m_tool, arguments);
        // Also false when the tool could not be started, so that case reports "did not finish"
        // too.
        if (!tool.waitForFinished(toolLimitMs)) {
            tool.kill();
            tool.waitForFinished(10000);
            m_error = QStringLiteral("openssl %1 did not finish").arg(arguments.value(0));
            return false;
        }
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            m_error = QStringLiteral("openssl %1 failed: %2")
                          .arg(arguments.value(0), QString::fromLocal8Bit(tool.readAll()));
            return false;
        }
        return true;
    }

    QDir m_folder;
    QString m_name;
    QString m_tool;
    // Holds the latest failure and is not cleared by a later success, so judge a call by its
    // result.
    QString m_error;
    bool m_valid = false;
};
