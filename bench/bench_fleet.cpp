// A chain's fleet on one machine: N headless boards (`orvanta --headless`),
// each paired with its own point of sale, against one private RabbitMQ and
// one orvanta-sim. Run to a steady state; then the broker is stopped for
// 30 s and started again; then the terminals service is stopped for 30 s
// and started again. For each outage it prints how long each board took to
// be back (offline fallback off and a queue applied after the return), the
// connections the broker accepted and the requests and clients the
// terminals service had per second during the recovery, with the seconds
// written out so that waves show; for the steady state the requests per
// board and for the fleet, the broker's memory and connections, the boards'
// resident memory and what the sim itself used.
//
//   bench_fleet [N] [--outage SECONDS] [--steady SECONDS] [--pos-interval SECONDS]
//
// N defaults to 50, the outages to 30 s, the steady state to 60 s, and the
// points of sale publish only when a board asks (--pos-interval 0).
//
// Times come from the boards' own console lines and the broker's log, not
// from when this program read them. Figures: "figure: NAME VALUE UNIT".

#include "headless_board_program.h"
#include "rabbit_broker.h"
#include "sim_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int boardsStartedPerSecond = 25;
constexpr int recoveryLimitSeconds = 240;
constexpr int settleSeconds = 20;
constexpr qint64 firstCode = 100000;

struct Options
{
    int boards = 50;
    int outageSeconds = 30;
    int steadySeconds = 60;
    // How often each point of sale publishes its queue; 0: only when a board
    // asks (at its connect). A board's self-ping waits 5 s after the last
    // queue, so a kitchen publishing more often keeps it silent.
    int posIntervalSeconds = 0;
};

std::optional<Options> readOptions(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        bool number = false;
        const QString &argument = arguments.at(i);
        const std::map<QString, int *> named { { u"--outage"_s, &options.outageSeconds },
            { u"--steady"_s, &options.steadySeconds },
            { u"--pos-interval"_s, &options.posIntervalSeconds } };
        if (named.count(argument) && i + 1 < arguments.size()) {
            *named.at(argument) = arguments.at(++i).toInt(&number);
        } else {
            options.boards = argument.toInt(&number);
        }
        if (!number)
            return std::nullopt;
    }
    if (options.boards < 1 || options.outageSeconds < 1 || options.steadySeconds < 1
        || options.posIntervalSeconds < 0)
        return std::nullopt;
    return options;
}

void figure(const QString &name, double value, const char *unit)
{
    std::printf("figure: %s %.2f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, qsizetype(share * double(values.size()))));
}

// The seed of sim/seed.json with one pairing code per board: 100000 + i,
// each naming a point of sale of its own (its own terminal group, with the
// stored configuration of the seed's first point of sale).
bool writeFleetSeed(int boards, const QString &file)
{
    QFile seedFile(QStringLiteral(SIM_SEED));
    if (!seedFile.open(QIODevice::ReadOnly))
        return false;
    QJsonObject seed = QJsonDocument::fromJson(seedFile.readAll()).object();
    const QJsonObject configTemplate = seed[u"configs"_s].toArray().at(0).toObject();
    QJsonArray payloads;
    QJsonArray configs;
    for (int i = 0; i < boards; ++i) {
        const QString pos = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString group = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject terminalInfo {
            { u"terminal"_s,
                QJsonObject { { u"id"_s, pos }, { u"name"_s, u"Касса %1"_s.arg(i) } } },
            { u"terminal_group"_s,
                QJsonObject { { u"id"_s, group }, { u"name"_s, u"Выдача %1"_s.arg(i) } } },
            { u"restaurant"_s,
                QJsonObject { { u"name"_s, u"Ресторан %1"_s.arg(i) },
                    { u"company_name"_s, u"ООО «Сеть»"_s }, { u"address"_s, u"Москва"_s } } },
        };
        payloads.append(QJsonObject {
            { u"code"_s, QString::number(firstCode + i) },
            { u"seconds_left"_s, 86400 },
            { u"payload"_s,
                QJsonObject { { u"connection"_s,
                                  QJsonObject { { u"terminal_id"_s, pos },
                                      { u"component_name"_s, u"electronic-queue-app"_s } } },
                    { u"terminal_info"_s, terminalInfo } } },
        });
        QJsonObject config = configTemplate;
        config[u"terminal_id"_s] = pos;
        configs.append(config);
    }
    seed[u"payloads"_s] = payloads;
    seed[u"configs"_s] = configs;
    seed.remove(u"boardConfig"_s);
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(seed).toJson()) > 0;
}

// A number of /proc/PID/status ("VmRSS") or smaps_rollup ("Pss"), in KiB.
qint64 procKib(qint64 pid, const char *file, const QByteArray &field)
{
    QFile status(u"/proc/%1/%2"_s.arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// User and system CPU time of a process so far, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong())
        / double(sysconf(_SC_CLK_TCK));
}

// Per second of a window: what the terminals service saw, from the sim.
struct ServiceSecond
{
    qint64 requests = 0;
    qint64 clients = 0;
    qint64 connects = 0;
};

std::map<qint64, ServiceSecond> terminalsRate(SimProcess &sim)
{
    std::map<qint64, ServiceSecond> seconds;
    for (const QJsonValue &entry : sim.send("GET", u"/sim/terminals-service/rate"_s).array())
        seconds[entry[u"second"_s].toInteger()] = { entry[u"requests"_s].toInteger(),
            entry[u"clients"_s].toInteger(), entry[u"connects"_s].toInteger() };
    return seconds;
}

class Fleet
{
public:
    Fleet(const Options &options, QString root)
        : m_options(options)
        , m_root(std::move(root))
    { }

    bool run()
    {
        if (!startBackends() || !startBoards())
            return false;
        QTest::qWait(settleSeconds * 1000);
        measureSteadyState();
        recover(
            u"broker_outage"_s, [this] { return m_broker->stop(); },
            [this] { return m_broker->start(); });
        QTest::qWait(settleSeconds * 1000);
        recover(
            u"terminals_outage"_s, [this] { return switchTerminals(false); },
            [this] { return switchTerminals(true); });
        return true;
    }

    void stop()
    {
        m_boards.clear();
        m_sim.reset();
        m_broker.reset();
    }

private:
    bool startBackends()
    {
        m_broker = std::make_unique<RabbitBroker>();
        if (!m_broker->isReady()) {
            say(u"bench_fleet: "_s + m_broker->errorString());
            return false;
        }
        const QString seed = m_root + u"/fleet-seed.json"_s;
        if (!writeFleetSeed(m_options.boards, seed)) {
            say(u"bench_fleet: cannot write the fleet's seed"_s);
            return false;
        }
        m_sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
            QStringList { u"--seed"_s, seed, u"--pos-interval"_s,
                QString::number(m_options.posIntervalSeconds) }
                + m_broker->simArguments());
        if (!m_sim->isReady()) {
            say(u"bench_fleet: "_s + m_sim->errorString());
            return false;
        }
        return true;
    }

    bool startBoards()
    {
        QElapsedTimer started;
        started.start();
        for (int i = 0; i < m_options.boards; ++i) {
            const QString profile = m_root + u"/board-%1"_s.arg(i);
            QDir().mkpath(profile);
            auto board
                = std::make_unique<HeadlessBoardProgram>(QStringLiteral(ORVANTA_BIN), profile);
            board->start(m_sim->baseUrl(), { u"--pair"_s, QString::number(firstCode + i) });
            m_boards.push_back(std::move(board));
            if ((i + 1) % boardsStartedPerSecond == 0)
                QTest::qWait(1000);
        }
        const bool allUp = QTest::qWaitFor(
            [this] {
                return std::all_of(m_boards.cbegin(), m_boards.cend(), [](const auto &board) {
                    return board->indexOf(u"link: queue applied"_s) >= 0;
                });
            },
            recoveryLimitSeconds * 1000);
        figure(u"fleet_all_up"_s, double(started.elapsed()) / 1000, "s");
        if (!allUp) {
            const int up = int(std::count_if(m_boards.cbegin(), m_boards.cend(),
                [](const auto &board) { return board->indexOf(u"link: queue applied"_s) >= 0; }));
            say(u"bench_fleet: only %1 of %2 boards came up"_s.arg(up).arg(m_boards.size()));
            return false;
        }
        return true;
    }

    void measureSteadyState()
    {
        const qint64 from = QDateTime::currentSecsSinceEpoch() + 1;
        const double simCpuBefore = cpuSeconds(m_sim->processId());
        QTest::qWait(m_options.steadySeconds * 1000 + 1500);
        const double simCpu = cpuSeconds(m_sim->processId()) - simCpuBefore;
        const qint64 to = from + m_options.steadySeconds;
        qint64 requests = 0;
        for (const auto &[second, seen] : terminalsRate(*m_sim)) {
            if (second >= from && second < to)
                requests += seen.requests;
        }
        const double perSecond = double(requests) / m_options.steadySeconds;
        say(u"\nsteady state, %1 boards, %2 s:"_s.arg(m_boards.size())
                .arg(m_options.steadySeconds));
        figure(u"steady_terminals_requests_fleet"_s, perSecond, "req/s");
        figure(
            u"steady_terminals_requests_per_board"_s, perSecond / double(m_boards.size()), "req/s");
        figure(u"sim_cpu"_s, 100 * simCpu / m_options.steadySeconds, "%");
        figure(u"sim_rss"_s, double(procKib(m_sim->processId(), "status", "VmRSS")) / 1024, "MiB");
        if (const auto memory = m_broker->memoryBytes())
            figure(u"broker_memory"_s, double(*memory) / 1024 / 1024, "MiB");
        if (const auto connections = m_broker->connectionCount())
            figure(u"broker_connections"_s, *connections, "connections");

        QList<double> rss;
        double pss = 0;
        for (const auto &board : m_boards) {
            rss << double(procKib(board->pid(), "status", "VmRSS")) / 1024;
            pss += double(procKib(board->pid(), "smaps_rollup", "Pss")) / 1024;
        }
        figure(u"board_rss_p50"_s, percentile(rss, 0.5), "MiB");
        figure(u"board_rss_max"_s, percentile(rss, 1), "MiB");
        figure(u"board_pss_mean"_s, pss / double(m_boards.size()), "MiB");
        figure(u"fleet_pss_total"_s, pss, "MiB");
    }

    bool switchTerminals(bool on)
    {
        const QString path
            = on ? u"/sim/terminals-service/start"_s : u"/sim/terminals-service/stop"_s;
        return m_sim->send("POST", path).status == 204;
    }

    // When the board was back after an outage from `down` to `back`: its
    // offline fallback off again and a queue applied since the return.
    static std::optional<QDateTime> backAt(
        const HeadlessBoardProgram &board, const QDateTime &down, const QDateTime &back)
    {
        std::optional<QDateTime> offline;
        std::optional<QDateTime> online;
        std::optional<QDateTime> queue;
        for (const HeadlessBoardProgram::Line &line : board.lines()) {
            if (line.at < down)
                continue;
            if (line.text.startsWith(u"link: offline"_s))
                offline = line.at, online.reset();
            else if (line.text.startsWith(u"link: online"_s) && offline && !online)
                online = line.at;
            else if (line.text.startsWith(u"link: queue applied"_s) && line.at >= back && !queue)
                queue = line.at;
        }
        if (!queue || (offline && !online))
            return std::nullopt;
        return std::max(*queue, online.value_or(back));
    }

    template<class Stop, class Start> void recover(const QString &name, Stop stopIt, Start startIt)
    {
        say(u"\n%1, %2 s:"_s.arg(name).arg(m_options.outageSeconds));
        const QDateTime down = QDateTime::currentDateTimeUtc();
        if (!stopIt())
            say(u"bench_fleet: %1: did not stop"_s.arg(name));
        const qint64 stopTook = down.msecsTo(QDateTime::currentDateTimeUtc());
        QTest::qWait(int(qMax<qint64>(0, m_options.outageSeconds * 1000 - stopTook)));
        const QDateTime starting = QDateTime::currentDateTimeUtc();
        if (!startIt())
            say(u"bench_fleet: %1: did not start again"_s.arg(name));
        const QDateTime back = QDateTime::currentDateTimeUtc();
        figure(name + u"_restart_took"_s, double(starting.msecsTo(back)) / 1000, "s");

        std::vector<std::optional<QDateTime>> backs(m_boards.size());
        const auto allBack = [&] {
            for (size_t i = 0; i < m_boards.size(); ++i) {
                if (!backs[i])
                    backs[i] = backAt(*m_boards[i], down, back);
            }
            return std::all_of(backs.cbegin(), backs.cend(), [](const auto &at) { return at; });
        };
        (void)QTest::qWaitFor(allBack, recoveryLimitSeconds * 1000);
        QTest::qWait(2000); // the last second's requests counted

        QList<double> seconds;
        QDateTime last = back;
        for (const auto &at : backs) {
            if (!at)
                continue;
            seconds << double(back.msecsTo(*at)) / 1000;
            last = std::max(last, *at);
        }
        figure(name + u"_back_p50"_s, percentile(seconds, 0.5), "s");
        figure(name + u"_back_p95"_s, percentile(seconds, 0.95), "s");
        figure(name + u"_back_max"_s, percentile(seconds, 1), "s");
        figure(name + u"_not_back"_s, double(m_boards.size() - size_t(seconds.size())), "boards");
        reportRecoveryLoad(name, down, starting, last);
    }

    // Per second from the outage's start to the last board back: the
    // connections the broker accepted, the boards and the connects the
    // terminals service saw. Peaks and means of the recovery (from the
    // restart on); the connects' peak of the outage as well.
    void reportRecoveryLoad(
        const QString &name, const QDateTime &down, const QDateTime &restart, const QDateTime &to)
    {
        std::map<qint64, qint64> accepted;
        for (const QDateTime &at : m_broker->acceptedConnections())
            ++accepted[at.toSecsSinceEpoch()];
        const std::map<qint64, ServiceSecond> service = terminalsRate(*m_sim);
        const auto at = [](const auto &map, qint64 second) {
            const auto found = map.find(second);
            return found == map.end() ? typename std::decay_t<decltype(map)>::mapped_type {}
                                      : found->second;
        };

        const qint64 restartSecond = restart.toSecsSinceEpoch();
        QStringList acceptedRow, boardsRow, connectsRow;
        double acceptedPeak = 0, acceptedSum = 0, requestsPeak = 0, requestsSum = 0, boardsPeak = 0,
               connectsPeak = 0, outageConnectsPeak = 0;
        for (qint64 second = down.toSecsSinceEpoch(); second <= to.toSecsSinceEpoch(); ++second) {
            const QString mark = second == restartSecond ? u"| "_s : QString();
            const double connections = double(at(accepted, second));
            const ServiceSecond seen = at(service, second);
            acceptedRow << mark + QString::number(connections);
            boardsRow << mark + QString::number(seen.clients);
            connectsRow << mark + QString::number(seen.connects);
            if (second < restartSecond) {
                outageConnectsPeak = std::max(outageConnectsPeak, double(seen.connects));
                continue;
            }
            acceptedPeak = std::max(acceptedPeak, connections);
            acceptedSum += connections;
            requestsPeak = std::max(requestsPeak, double(seen.requests));
            requestsSum += double(seen.requests);
            boardsPeak = std::max(boardsPeak, double(seen.clients));
            connectsPeak = std::max(connectsPeak, double(seen.connects));
        }
        const double span = double(to.toSecsSinceEpoch() - restartSecond + 1);
        const double fleet = double(m_boards.size());
        figure(name + u"_accepts_peak"_s, acceptedPeak, "conn/s");
        figure(name + u"_accepts_mean"_s, acceptedSum / span, "conn/s");
        figure(name + u"_terminals_requests_peak"_s, requestsPeak, "req/s");
        figure(name + u"_terminals_requests_mean"_s, requestsSum / span, "req/s");
        figure(name + u"_terminals_boards_peak"_s, 100 * boardsPeak / fleet, "%fleet/s");
        figure(name + u"_connects_peak"_s, 100 * connectsPeak / fleet, "%fleet/s");
        figure(
            name + u"_connects_peak_during_outage"_s, 100 * outageConnectsPeak / fleet, "%fleet/s");
        say(u"  per second from the outage's start to the last board back (| the restart):"_s);
        say(u"  broker accepts:    "_s + acceptedRow.join(u' '));
        say(u"  terminals boards:  "_s + boardsRow.join(u' '));
        say(u"  terminals connects: "_s + connectsRow.join(u' '));
    }

    Options m_options;
    QString m_root;
    std::unique_ptr<RabbitBroker> m_broker;
    std::unique_ptr<SimProcess> m_sim;
    std::vector<std::unique_ptr<HeadlessBoardProgram>> m_boards;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const std::optional<Options> options = readOptions(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr,
            "usage: bench_fleet [N] [--outage SECONDS] [--steady SECONDS] "
            "[--pos-interval SECONDS]\n");
        return 2;
    }
    QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "bench_fleet: no temporary folder\n");
        return 1;
    }
    say(u"bench_fleet: %1 boards, outages of %2 s, points of sale publishing every %3 s"_s
            .arg(options->boards)
            .arg(options->outageSeconds)
            .arg(options->posIntervalSeconds));
    Fleet fleet(*options, root.path());
    const bool ran = fleet.run();
    fleet.stop();
    return ran ? 0 : 1;
}
