// The configuration editor's logic: the draft it opens with, what its check
// refuses and why, re-indenting in key order, and what saving tells.

#include "configs/app_config.h"
#include "setup_di.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"
#include "views/service/eq_config_draft.h"
#include "views/service/eq_config_editor_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestConfigEditor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;

private slots:
    // Runs before each test, and the order matters: the scope comes first so that the
    // registrations fall within it, then a default AppConfig, then the wiring by setupDI(), and
    // last the storage, which is injected from that wiring.
    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        ServiceRegistry::instance().registerSingleton<AppConfig>(std::make_shared<AppConfig>());
        setupDI();
        inject<ToolsStorage>()->init();
    }
    void cleanup() { m_scope.reset(); }

    void withoutAStoredConfigurationTheEditorOpensOnOneQueueScreen()
    {
        EqConfigEditorController editor;
        // The text is compared exactly, so the indent of two spaces and the order of the keys are
        // part of what is expected.
        QCOMPARE(editor.text(), uR"({
  "PluginEnabled": true,
  "electronicQueue": {
    "screens": [
      {
        "number": 1,
        "dynamicEnabled": true
      }
    ]
  }
})"_s);
        // validate() returns the reason for a refusal, so an empty optional means that the text
        // was accepted.
        QVERIFY(!EqConfigEditorController::validate(editor.text()));
    }

    void theCheckGivesTheReason_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason"); // the start of it; empty: accepted

        QTest::newRow("a configuration")
            << uR"({"electronicQueue": {"screens": [{"number": 2}]}})"_s << QString();
        QTest::newRow("an array") << u"[1, 2]"_s << u"Ожидался JSON-объект"_s;
        QTest::newRow("a bare number") << u"42"_s << u"Ожидался JSON-объект"_s;
        // The column counts from 1 and points to the closing brace, the ninth character, where
        // another key should have come.
        QTest::newRow("a trailing comma")
            << u"{\"a\": 1,}"_s << u"Некорректный JSON: строка 1, столбец 9"_s;
        // The unexpected token is "b" with its quotes, in columns 3 to 5 of the third line, and
        // its last column is reported. The Cyrillic text of the line above does not shift it.
        QTest::newRow("a missing comma, lines down, after Cyrillic")
            << u"{\n  \"имя\": \"Ёж\"\n  \"b\": 2\n}"_s
            << u"Некорректный JSON: строка 3, столбец 5"_s;
        // The text has five characters, so the error lies one past its end.
        QTest::newRow("cut short") << u"{\"a\":"_s << u"Некорректный JSON: строка 1, столбец 6"_s;
        // This is well-formed JSON; the configuration parser refuses it and names the field at
        // fault.
        QTest::newRow("refused by the parser")
            << uR"({"electronicQueue": {"bannerItems": [{"url": 1}]}})"_s
            << u"Конфиг не прошёл валидацию: bannerItems[0].url: expected a string"_s;
    }

    void theCheckGivesTheReason()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const std::optional<QString> error = EqConfigEditorController::validate(text);
        if (reason.isEmpty()) {
            QVERIFY2(!error, qPrintable(error.value_or(QString())));
            return;
        }
        QVERIFY(error);
        // Only the beginning is compared, so further detail may follow the position.
        QVERIFY2(error->startsWith(reason), qPrintable(*error));
    }

    void formattingReindentsInKeyOrder()
    {
        EqConfigEditorController editor;
        // The keys are deliberately out of alphabetical order. QJsonObject sorts its keys, so
        // going through it would put alpha before zeta.
        editor.setText(uR"({"zeta": 1, "alpha": {"b": [1, 2], "a": null}})"_s);
        editor.format();
        QCOMPARE(editor.text(), uR"({
  "zeta": 1,
  "alpha": {
    "b": [
      1,
      2
    ],
    "a": null
  }
})"_s);
        QVERIFY(editor.errorText().isEmpty());
    }

    void aRefusedTextShowsItsReasonUntilTheNextEdit()
    {
        EqConfigEditorController editor;
        QSignalSpy alerts(&editor, &EqConfigEditorController::alertRequested);
        editor.setText(u"[]"_s);
        editor.format();
        QCOMPARE(editor.errorText(), u"Ожидался JSON-объект"_s);
        QCOMPARE(alerts.size(), 1);
        // The alert carries a title, the reason and a flag. The refused text itself must stay as
        // it was typed.
        QCOMPARE(alerts[0], QVariantList({ u"Ошибка JSON"_s, u"Ожидался JSON-объект"_s, true }));
        QCOMPARE(editor.text(), u"[]"_s);

        // save() checks the same text again and stops there under a title of its own, so
        // isSaving() must not remain set.
        editor.save();
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(alerts[1][0].toString(), u"Ошибка валидации"_s);
        QVERIFY(!editor.isSaving());

        // The new text is just as invalid, yet the error goes away: an edit clears it without
        // running the check.
        editor.setText(u"[1]"_s);
        QVERIFY(editor.errorText().isEmpty());
    }

    void savingWithoutAPairedTerminalTellsWhy()
    {
        EqConfigEditorController editor;
        QSignalSpy alerts(&editor, &EqConfigEditorController::alertRequested);
        // The text the editor opens with passes the check, so saving gets as far as asking for the
        // terminal.
        editor.save();
        // The alert may arrive from the event loop after save() has returned, so the count is
        // polled.
        QTRY_COMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0],
            QVariantList(
                { u"Ошибка сохранения"_s, u"Нет terminalId — сохранение невозможно"_s, true }));
        QVERIFY(!editor.isSaving());
    }
};

QTEST_GUILESS_MAIN(TestConfigEditor)
#include "test_config_editor.moc"
