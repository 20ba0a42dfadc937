#pragma once

// The board program run headless (`orvanta --headless`), for tests and
// benches that need boards without screens: its own profile folder, the
// backends at a given address, its console lines on standard output read
// as they come, its log (standard error) in a file of the profile.
//
//   HeadlessBoardProgram board(ORVANTA_BIN, profile.path());
//   board.start(sim.baseUrl(), { "--pair", "654321" });
//   QVERIFY(board.waitForLine("link: connected"));

#include "board_environment.h"
#include "child_process.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <memory>

class HeadlessBoardProgram
{
public:
    struct Line
    {
        QDateTime at; // as the board stamped it
        QString text; // after the stamp
    };

    static constexpr int lineLimitMs = 120000;

    HeadlessBoardProgram(QString program, QString profile)
        : m_program(std::move(program))
        , m_profile(std::move(profile))
    { }

    ~HeadlessBoardProgram() { kill(); }

    HeadlessBoardProgram(const HeadlessBoardProgram &) = delete;
    HeadlessBoardProgram &operator=(const HeadlessBoardProgram &) = delete;

    // Starts the board against the backends at `backends` (every service at
    // one address, as the sim serves them). Nothing waits for it.
    void start(const QUrl &backends, const QStringList &arguments = {})
    {
        kill();
        m_process = std::make_unique<QProcess>();
        endWithTheTest(*m_process);
        m_process->setProcessEnvironment(boardEnvironment(backends.toString(), m_profile));
        m_process->setStandardErrorFile(logPath(++m_starts));
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(),
            [this] { readLines(); });
        m_process->start(m_program, QStringList { QStringLiteral("--headless") } + arguments);
    }

    void kill()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }

    QProcess &process() { return *m_process; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }

    // Every console line of every start so far.
    const QList<Line> &lines() const { return m_lines; }

    // The index of the first line from `from` on that contains `part`,
    // waiting for it; -1 when none came in time.
    int waitForLine(const QString &part, int from = 0, int limitMs = lineLimitMs)
    {
        int found = -1;
        (void)QTest::qWaitFor(
            [&] {
                readLines();
                found = indexOf(part, from);
                return found >= 0 || m_process->state() == QProcess::NotRunning;
            },
            limitMs);
        return found;
    }

    int indexOf(const QString &part, int from = 0) const
    {
        for (int i = qMax(0, from); i < m_lines.size(); ++i) {
            if (m_lines.at(i).text.contains(part))
                return i;
        }
        return -1;
    }

    // This start's log, for failure messages.
    QString logTail() const
    {
        QFile log(logPath(m_starts));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(4000))
                                             : QString();
    }

    QString logPath(int start) const
    {
        return m_profile + QStringLiteral("/board-%1.log").arg(start);
    }

private:
    void readLines()
    {
        while (m_process && m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
            const qsizetype blank = line.indexOf(QLatin1Char(' '));
            const QDateTime at = QDateTime::fromString(line.left(blank), Qt::ISODateWithMs);
            m_lines.append(at.isValid() ? Line { at, line.mid(blank + 1) } : Line { {}, line });
        }
    }

    QString m_program;
    QString m_profile;
    std::unique_ptr<QProcess> m_process;
    QList<Line> m_lines;
    int m_starts = 0;
};
