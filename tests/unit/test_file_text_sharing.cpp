// Sharing where the system has nothing to share to: each text becomes a
// file of its own, never over an earlier one, bounded in size; a folder
// that cannot be written is reported and logged, never thrown.

#include "support/utils/file_text_sharing.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The path a successful share names.
QString pathIn(const TextSharing::Outcome &outcome)
{
    return outcome.message.section(u"Запись сохранена: "_s, 1);
}

} // namespace

class TestFileTextSharing : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        m_dir.reset();
        m_scope.reset();
    }

    void eachShareIsANewFileInAFolderMadeForIt()
    {
        const QString folder = m_dir->filePath(u"new/shared"_s);
        FileTextSharing sharing(folder);
        const QString first = u"2026-06-10 09:00:00.000001 [E] Rabbit: the channel was closed"_s;
        const QString second = u"Запись\nв две строки"_s;
        const TextSharing::Outcome one = sharing.share(u"Запись лога"_s, first, nullptr);
        const TextSharing::Outcome two = sharing.share(u"Запись лога"_s, second, nullptr);

        QVERIFY(one.done);
        QVERIFY(two.done);
        // Both in the folder, under names of the time, and the second
        // (written in the same millisecond or not) beside the first.
        const QRegularExpression name(u"^shared-\\d{8}-\\d{6}-\\d{3}(-\\d+)?\\.txt$"_s);
        for (const QString &path : { pathIn(one), pathIn(two) }) {
            QCOMPARE(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
            QVERIFY2(name.match(QFileInfo(path).fileName()).hasMatch(), qPrintable(path));
        }
        QVERIFY(pathIn(one) != pathIn(two));
        QCOMPARE(contentsOf(pathIn(one)), first);
        QCOMPARE(contentsOf(pathIn(two)), second);
        QCOMPARE(loggedMessages().filter(u"Запись сохранена: "_s).size(), 2);
    }

    void aLongTextIsCutAtTheBound()
    {
        FileTextSharing sharing(m_dir->path());
        const QString text = QString(FileTextSharing::maxCharacters, u'я') + QString(10, u'ж');
        const TextSharing::Outcome outcome = sharing.share(u"Запись лога"_s, text, nullptr);
        QVERIFY(outcome.done);
        QCOMPARE(contentsOf(pathIn(outcome)),
            QString(FileTextSharing::maxCharacters, u'я') + u"…[+20 bytes]"_s);
    }

    void aFolderThatCannotBeWrittenIsReported()
    {
        QFile occupant(m_dir->filePath(u"occupant"_s));
        QVERIFY(occupant.open(QIODevice::WriteOnly));
        occupant.close();
        // A file stands where the folder would be made.
        FileTextSharing sharing(occupant.fileName() + u"/shared"_s);

        const TextSharing::Outcome outcome = sharing.share(u"Запись лога"_s, u"x"_s, nullptr);
        QVERIFY(!outcome.done);
        QCOMPARE(outcome.message,
            u"Не удалось сохранить запись в "_s
                + QDir::toNativeSeparators(occupant.fileName() + u"/shared"_s));
        QCOMPARE(loggedMessages().filter(u"Не удалось сохранить запись в "_s).size(), 1);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { u"occupant"_s });
    }
};

QTEST_GUILESS_MAIN(TestFileTextSharing)
#include "test_file_text_sharing.moc"
