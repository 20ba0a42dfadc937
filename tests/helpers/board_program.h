#pragma once

// The board program itself, for tests and benches that meet it as a
// restaurant does: started on a display with a profile folder of its own
// and the backends at a given address, asked what it shows through its
// --probe socket, and touched through the display (xdotool).
//
//   BoardProgram board(ORVANTA_BIN, profile.path(), display.name());
//   QVERIFY(board.start(simPort));
//   QTRY_VERIFY(board.routes() == QStringList { "ScreenConnect" });
//   QVERIFY(board.tap("key_1"));
//
// The Windows board runs the same way under wine (BoardProgram::underWine):
// its profile is the wine prefix's user's, and its probe a loopback port
// opened with a token, since a Windows local socket is out of reach.

#include "board_environment.h"
#include "child_process.h"
#include "wine_prefix.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointF>
#include <QProcess>
#include <QRandomGenerator>
#include <QRectF>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

class BoardProgram
{
public:
    struct Item
    {
        QRectF rect; // the part of it inside the window and its clipping ancestors
        bool shown = false;
        double opacity = 0; // what it is drawn with, its ancestors' included
        QStringList texts;

        // A card's number: its leading one-character texts (each digit is
        // drawn on its own), before the guest's name.
        QString number() const
        {
            QString number;
            for (const QString &text : texts) {
                if (text.size() != 1)
                    break;
                number += text;
            }
            return number;
        }
    };

    static constexpr int startLimitMs = 60000;

    BoardProgram(QString program, QString profile, QString display)
        : m_program(std::move(program))
        , m_profile(std::move(profile))
        , m_display(std::move(display))
    { }

    // The Windows board at `exe` (orvanta.exe of an installed folder), run by
    // wine in `prefix` on its display; `profile` holds the logs.
    static std::unique_ptr<BoardProgram> underWine(
        QString exe, QString profile, QString display, const WinePrefix &prefix)
    {
        auto board = std::make_unique<BoardProgram>(
            std::move(exe), std::move(profile), std::move(display));
        board->m_wineEnvironment = prefix.variables();
        return board;
    }

    ~BoardProgram() { kill(); }

    BoardProgram(const BoardProgram &) = delete;
    BoardProgram &operator=(const BoardProgram &) = delete;

    // Starts the program against the backends on 127.0.0.1:simPort; true
    // once its probe answers. Its output goes to a log file of this start.
    bool start(quint16 simPort, const QStringList &arguments = {})
    {
        kill();
        const QString probe = probeAddress();
        QProcessEnvironment environment
            = boardEnvironment(QStringLiteral("http://127.0.0.1:%1").arg(simPort), m_profile);
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QString program = m_program;
        QStringList leading;
        if (isUnderWine()) {
            addWineEnvironment(environment);
            program = QStringLiteral("wine");
            leading << m_program;
        }
        m_process = std::make_unique<QProcess>();
        endWithTheTest(*m_process);
        m_process->setProcessEnvironment(environment);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(logPath(++m_starts));
        m_sinceStart.start();
        m_process->start(
            program, leading + QStringList { QStringLiteral("--probe"), probe } + arguments);
        if (!m_process->waitForStarted())
            return false;
        return QTest::qWaitFor([this] { return connectProbe(); }, startLimitMs);
    }

    bool isUnderWine() const { return !m_wineEnvironment.isEmpty(); }

    QProcess &process() { return *m_process; }
    // Milliseconds since the process was started.
    qint64 sinceStart() const { return m_sinceStart.elapsed(); }

    void kill()
    {
        m_probe.reset();
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }

    // This start's whole log.
    QString log() const
    {
        QFile log(logPath(m_starts));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // The end of this start's log, for failure messages.
    QString logTail() const
    {
        QFile log(logPath(m_starts));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(4000))
                                             : QString();
    }

    QJsonObject ask(const QJsonObject &question)
    {
        if (!m_probe)
            return {};
        m_probe->write(QJsonDocument(question).toJson(QJsonDocument::Compact) + '\n');
        QElapsedTimer waited;
        waited.start();
        while (!m_probe->canReadLine() && waited.elapsed() < 10000 && m_probe->isOpen())
            m_probe->waitForReadyRead(100);
        return QJsonDocument::fromJson(m_probe->readLine()).object();
    }

    QStringList routes()
    {
        return ask({ { QStringLiteral("routes"), true } })
            .value(QStringLiteral("routes"))
            .toVariant()
            .toStringList();
    }

    qint64 frames()
    {
        return ask({ { QStringLiteral("frames"), true } })
            .value(QStringLiteral("frames"))
            .toInteger(-1);
    }

    // Items by object name that are drawn now.
    QList<Item> shownNamed(const QString &name)
    {
        QList<Item> shown;
        for (const QJsonValue &entry :
            ask({ { QStringLiteral("items"), name } }).value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = entry.toObject();
            if (!item.value(QStringLiteral("shown")).toBool())
                continue;
            shown << Item { QRectF(item.value(QStringLiteral("x")).toDouble(),
                                item.value(QStringLiteral("y")).toDouble(),
                                item.value(QStringLiteral("width")).toDouble(),
                                item.value(QStringLiteral("height")).toDouble()),
                true, item.value(QStringLiteral("opacity")).toDouble(),
                item.value(QStringLiteral("texts")).toVariant().toStringList() };
        }
        return shown;
    }

    bool isShown(const QString &name) { return !shownNamed(name).isEmpty(); }

    // Shown and no longer fading in: what a person would touch.
    bool isFullyShown(const QString &name)
    {
        const QList<Item> shown = shownNamed(name);
        return !shown.isEmpty() && shown.first().opacity == 1;
    }

    QImage grab(const QString &file)
    {
        // Wine's drive Z: is the root of the file system.
        const QString boardsPath = isUnderWine() ? QStringLiteral("Z:") + file : file;
        if (!ask({ { QStringLiteral("grab"), boardsPath } })
                 .value(QStringLiteral("saved"))
                 .toBool())
            return {};
        return QImage(file);
    }

    // A click where a person sees the item, once it has faded in.
    bool tap(const QString &name)
    {
        return pointAt(name) && xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    }

    // A press held for a second and a half where a person sees the item.
    bool longPress(const QString &name)
    {
        return pointAt(name)
            && xdotool({ QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                QStringLiteral("1.5"), QStringLiteral("mouseup"), QStringLiteral("1") });
    }

    // Text typed on the keyboard, into whatever has the focus.
    bool type(const QString &text)
    {
        return xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
            QStringLiteral("--"), text });
    }

    // Keys pressed together, as xdotool names them ("ctrl+a").
    bool press(const QString &keys)
    {
        return xdotool({ QStringLiteral("key"), QStringLiteral("--"), keys });
    }

private:
    // Moves the pointer over the middle of the item once it has faded in.
    bool pointAt(const QString &name)
    {
        if (!QTest::qWaitFor([&] { return isFullyShown(name); }, startLimitMs))
            return false;
        const QList<Item> shown = shownNamed(name);
        if (shown.isEmpty())
            return false;
        const QJsonObject window = ask({ { QStringLiteral("window"), true } })
                                       .value(QStringLiteral("window"))
                                       .toObject();
        const QPointF centre = shown.first().rect.center()
            + QPointF(window.value(QStringLiteral("x")).toDouble(),
                window.value(QStringLiteral("y")).toDouble());
        // (--sync would wait for ever when the pointer is there already.)
        return xdotool({ QStringLiteral("mousemove"), QString::number(qRound(centre.x())),
            QString::number(qRound(centre.y())), QStringLiteral("sleep"), QStringLiteral("0.1") });
    }

    QString probePath() const { return m_profile + QStringLiteral("/probe.socket"); }

    QString probeAddress()
    {
        if (!isUnderWine())
            return probePath();
        QTcpServer free; // a port nobody listens on now
        free.listen(QHostAddress::LocalHost);
        m_probePort = free.serverPort();
        m_probeToken = QString::number(QRandomGenerator::system()->generate64(), 36)
            + QString::number(QRandomGenerator::system()->generate64(), 36);
        return QStringLiteral("tcp:%1").arg(m_probePort);
    }

    bool connectProbe()
    {
        if (!isUnderWine()) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(probePath());
            if (!socket->waitForConnected(100))
                return false;
            m_probe = std::move(socket);
            return true;
        }
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_probePort);
        if (!socket->waitForConnected(100))
            return false;
        m_probe = std::move(socket);
        const QJsonObject welcome = ask({ { QStringLiteral("token"), m_probeToken } });
        if (welcome.value(QStringLiteral("token")).toBool())
            return true;
        m_probe.reset();
        return false;
    }

    void addWineEnvironment(QProcessEnvironment &environment) const
    {
        environment.insert(m_wineEnvironment);
        // Wine passes no QT_ variables on: WINEQT_ ones arrive without the
        // prefix. Direct3D 11 draws nothing under wine; the software
        // renderer with the basic render loop does.
        environment.insert(QStringLiteral("WINEQT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
        environment.insert(QStringLiteral("ORVANTA_PROBE_TOKEN"), m_probeToken);
    }
    QString logPath(int start) const
    {
        return m_profile + QStringLiteral("/board-%1.log").arg(start);
    }

    bool xdotool(const QStringList &arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    }

    QString m_program;
    QString m_profile;
    QString m_display;
    QProcessEnvironment m_wineEnvironment;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QIODevice> m_probe;
    quint16 m_probePort = 0;
    QString m_probeToken;
    QElapsedTimer m_sinceStart;
    int m_starts = 0;
};
