// "数据库设置…": the connection string kept only on OK and never with a password, the
// connection test and the local import telling what happened, the button's place.
#include "DatabaseSettingsDialog.h"
#include "StoreSettings.h"
#include "WindowSession.h"

#include <QLineEdit>
#include <QProcess>
#include <QTimer>

namespace {

const QString PasswordRefused = QStringLiteral("连接字符串中不能包含密码，请使用密码文件。");
const QString NextStart = QStringLiteral("设置将在下次启动程序时生效。");
const QString Unreachable = QStringLiteral("host=/nonexistent-folder dbname=x");

// The dialog over per-user settings of the test's own folder.
struct Settings {
    TestFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<DatabaseSettingsDialog> dialog;

    explicit Settings(const QString& stored = {}) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        StoreSettings::setConnection(stored);
        dialog = std::make_unique<DatabaseSettingsDialog>(folder.file(QStringLiteral("Par.db")),
                                                          dialogs);
        dialog->show();
    }
    QLineEdit* connection() const { return named<QLineEdit>(QStringLiteral("连接字符串")); }
    void type(const QString& text) const {
        connection()->clear();
        QTest::keyClicks(connection(), text);
    }
    // Every text the clerk was shown or asked, details included.
    QString everythingShown() const {
        QString all;
        for (const ScriptedDialogs::Shown& s : dialogs.shown)
            all += s.text + u'\n' + s.title + u'\n' + s.details + u'\n';
        return all;
    }
};

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void settingsStayInTheTestFolder();
    void passwordIsRefused_data();
    void passwordIsRefused();
    void okKeepsTheStringForTheNextStart_data();
    void okKeepsTheStringForTheNextStart();
    void cancelKeepsTheOldString();
    void testConnection_data();
    void testConnection();
    void importAsksFirstAndTellsTheFailure();
    void buttonHasItsOwnPlace_data();
    void buttonHasItsOwnPlace();
};

void SettingsTest::settingsStayInTheTestFolder() {
    Settings s(QStringLiteral("service=here"));
    QVERIFY(QSettings().fileName().startsWith(s.folder.path()));
    QCOMPARE(s.connection()->text(), QStringLiteral("service=here"));
}

void SettingsTest::passwordIsRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("keyword") << "host=db.example user=clerk1 password=secret";
    QTest::newRow("keyword in capitals, spaced") << "host=db.example PassWord = secret";
    QTest::newRow("quoted value") << "host=db.example password='se cr\\'et' user=clerk1";
    QTest::newRow("URI user:password@") << "postgresql://clerk1:secret@db.example/quillmarsh";
    QTest::newRow("URI query") << "postgres://db.example/quillmarsh?user=clerk1&password=secret";
}

// Neither OK nor the buttons that reach the server take a string with a password.
void SettingsTest::passwordIsRefused() {
    QFETCH(QString, typed);
    Settings s(QStringLiteral("service=old"));
    s.type(typed);
    s.dialogs.okCancel.enqueue(true);
    for (const QString& button :
         {QStringLiteral("确   定"), QStringLiteral("测试连接"), QStringLiteral("导入本机记录")})
        click(button);
    QCOMPARE(s.dialogs.allTexts(), QStringList(3, PasswordRefused));
    QVERIFY(s.dialog->isVisible());
    QCOMPARE(StoreSettings::connection(), QStringLiteral("service=old"));
}

void SettingsTest::okKeepsTheStringForTheNextStart_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("told");
    const QString keywords = QStringLiteral(
        "host=db.example port=5432 dbname=quillmarsh user=clerk1 sslmode=verify-full");
    QTest::newRow("keywords") << "" << keywords << keywords << true;
    QTest::newRow("service, outer blanks dropped") << ""
                                                   << "  service=quillmarsh "
                                                   << "service=quillmarsh" << true;
    QTest::newRow("URI with a port, no password")
        << ""
        << "postgresql://clerk1@db.example:5432/quillmarsh"
        << "postgresql://clerk1@db.example:5432/quillmarsh" << true;
    QTest::newRow("back to the local file") << "service=quillmarsh"
                                            << ""
                                            << "" << true;
    QTest::newRow("unchanged") << "service=quillmarsh"
                               << "service=quillmarsh"
                               << "service=quillmarsh" << false;
}

void SettingsTest::okKeepsTheStringForTheNextStart() {
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, told);
    Settings s(before);
    s.type(typed);
    click(QStringLiteral("确   定"));
    QCOMPARE(s.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(StoreSettings::connection(), kept);
    QCOMPARE(s.dialogs.allTexts(), told ? QStringList{NextStart} : QStringList{});
}

void SettingsTest::cancelKeepsTheOldString() {
    Settings s(QStringLiteral("service=old"));
    s.type(QStringLiteral("service=new"));
    click(QStringLiteral("取   消"));
    QCOMPARE(s.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(StoreSettings::connection(), QStringLiteral("service=old"));
    QVERIFY(s.dialogs.shown.isEmpty());
}

void SettingsTest::testConnection_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("inDetails");
    // The password is in the service file, as a clerk keeps it; it must not be shown.
    QTest::newRow("unreachable server") << Unreachable << "连接失败"
                                        << "/nonexistent-folder";
    QTest::newRow("unreachable service with a password") << "service=quillmarsh"
                                                         << "连接失败"
                                                         << "/nonexistent-folder";
    QTest::newRow("empty: the local file") << ""
                                           << "连接字符串为空，程序使用本机数据库文件 Par.db。"
                                           << "";
    QTest::newRow("test server") << qEnvironmentVariable("QUILLMARSH_TEST_PG") << "连接成功："
                                 << "";
}

void SettingsTest::testConnection() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, inDetails);
    if (QByteArrayView(QTest::currentDataTag()) == "test server" && typed.isEmpty()) {
        if (qEnvironmentVariable("QUILLMARSH_REQUIRE_POSTGRES") == u"1")
            QFAIL("QUILLMARSH_TEST_PG is not set but QUILLMARSH_REQUIRE_POSTGRES=1");
        QSKIP("no test PostgreSQL server (set QUILLMARSH_TEST_PG to an admin connection)");
    }
    // The test server's office database, as its setup script makes it.
    const bool onServer = QByteArrayView(QTest::currentDataTag()) == "test server";
    const QString office = QStringLiteral("qm_settings_%1").arg(QCoreApplication::applicationPid());
    if (onServer) {
        QCOMPARE(QProcess::execute(QStringLiteral("bash"),
                                   {qEnvironmentVariable("QUILLMARSH_OFFICE_DB_SCRIPT"), typed,
                                    office, QStringLiteral("clerk1")}),
                 0);
        typed += QStringLiteral(" dbname=%1 user=clerk1").arg(office);
    }
    const auto dropOffice = qScopeGuard([&] {
        if (onServer)
            QProcess::execute(QStringLiteral("psql"),
                              {QStringLiteral("-qX"), qEnvironmentVariable("QUILLMARSH_TEST_PG"),
                               QStringLiteral("-c"),
                               QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(office)});
    });
    Settings s;
    const QString serviceFile = s.folder.file(QStringLiteral("pg_service.conf"));
    QVERIFY(TestFolder::write(serviceFile, "[quillmarsh]\nhost=/nonexistent-folder\n"
                                           "dbname=quillmarsh\nuser=clerk1\npassword=secret\n"));
    qputenv("PGSERVICEFILE", serviceFile.toLocal8Bit());
    s.type(typed);
    click(QStringLiteral("测试连接"));
    qunsetenv("PGSERVICEFILE");

    QCOMPARE(s.dialogs.shown.size(), 1);
    QVERIFY2(s.dialogs.shown[0].text.startsWith(message), qPrintable(s.dialogs.shown[0].text));
    QVERIFY2(s.dialogs.shown[0].details.contains(inDetails), qPrintable(s.everythingShown()));
    QVERIFY2(!s.everythingShown().contains(QStringLiteral("secret")),
             qPrintable(s.everythingShown()));
    QVERIFY(!QGuiApplication::overrideCursor()); // the busy cursor is gone again
    QVERIFY(s.dialog->isVisible());
    QCOMPARE(StoreSettings::connection(), QString()); // testing keeps nothing
}

// Only a typed server can be imported into; the clerk is asked first, and a server that
// cannot be reached is told as a database error naming it.
void SettingsTest::importAsksFirstAndTellsTheFailure() {
    Settings s;
    auto* import = named(QStringLiteral("导入本机记录"));
    QVERIFY(!import->isEnabled());
    s.type(QStringLiteral("   "));
    QVERIFY(!import->isEnabled());
    s.type(Unreachable);
    QVERIFY(import->isEnabled());

    const QString question = QStringLiteral("将本机数据库中的历史记录和格式复制到服务器？");
    s.dialogs.okCancel.enqueue(false);
    click(import);
    QCOMPARE(s.dialogs.allTexts(), QStringList{question});

    s.dialogs.clear();
    s.dialogs.okCancel.enqueue(true);
    click(import);
    QCOMPARE(s.dialogs.allTexts(), (QStringList{question, Messages::databaseOpenError()}));
    QVERIFY2(s.dialogs.shown[1].details.contains(QStringLiteral("/nonexistent-folder")),
             qPrintable(s.dialogs.shown[1].details));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(StoreSettings::connection(), QString());
}

void SettingsTest::buttonHasItsOwnPlace_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("800×600") << QSize(800, 600);
    QTest::newRow("1024×768") << QSize(1024, 768);
    QTest::newRow("1920×1080") << QSize(1920, 1080);
}

// Below "设置底图…", inside the view, over no other control; it opens the dialog modal.
void SettingsTest::buttonHasItsOwnPlace() {
    QFETCH(QSize, screen);
    WindowSession s;
    StoreSettings::setConnection(QStringLiteral("service=office"));
    s.start(screen);
    QAbstractButton* button = named(QStringLiteral("数据库设置…"));
    QVERIFY(button && button->isVisible());
    const QRect place = button->geometry();
    QVERIFY(button->parentWidget()->rect().contains(place));
    for (QWidget* other :
         button->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != button && other->isVisible())
            QVERIFY2(!other->geometry().intersects(place),
                     qPrintable(other->accessibleName() + u' ' + other->metaObject()->className()));
    QVERIFY(place.top() >= named(QStringLiteral("设置底图…"))->geometry().bottom());

    QString opened;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<DatabaseSettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        opened =
            dialog->windowTitle() + u' ' + named<QLineEdit>(QStringLiteral("连接字符串"))->text();
        dialog->reject();
    });
    click(button);
    QCOMPARE(opened, QStringLiteral("数据库设置 service=office"));
}

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
